#!/usr/bin/env python3
"""Writes the item panels' art (run from anywhere: python3 assets/art/panel/make_panel_art.py).

  board.svg   boardFace, boardDress: the candy board behind the tabs and pages of the face-care
              (one line of five tabs) and dress-up (two lines) panels, in the panel's own space
              (origin where the root scene places wp_mc)
  tabs.svg    tabOff, tabOn: a tab's round button, not chosen and chosen (centred, radius 32);
              icon1 .. icon15: the category icons (centred, within -22..22)
  parts.svg   slot: the frame a thumbnail sits in (the thumbnail tile spans -38..38);
              arrowPrev, arrowNext: the page arrows (centred, radius 25); dotOn, dotOff: the
              page dots
"""
import math
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'art', 'panel')


def f(v):
    s = '%.2f' % v
    s = s.rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def rrect(x, y, w, h, r, extra=''):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>' % (f(x), f(y), f(w), f(h), f(r), extra)


def circle(cx, cy, r, extra=''):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), extra)


def ellipse(cx, cy, rx, ry, extra=''):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), extra)


def path(d, extra=''):
    return '<path d="%s" %s/>' % (d, extra)


def star(cx, cy, r, inner=0.45, points=5, rot=-90):
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + i * 180.0 / points)
        pts.append('%s,%s' % (f(cx + rr * math.cos(a)), f(cy + rr * math.sin(a))))
    return 'M' + ' L'.join(pts) + 'Z'


def heart(cx, cy, s):
    return ('M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z' %
            (f(cx), f(cy + s * 0.9), f(cx - s * 1.3), f(cy + s * 0.1), f(cx - s * 0.7), f(cy - s * 0.9),
             f(cx), f(cy - s * 0.35), f(cx + s * 0.7), f(cy - s * 0.9), f(cx + s * 1.3), f(cy + s * 0.1),
             f(cx), f(cy + s * 0.9)))


def sparkle(cx, cy, r, color='#FFFFFF', opacity=1):
    k = r * 0.22
    d = ('M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z' %
         (f(cx), f(cy - r), f(cx + k), f(cy - k), f(cx + r), f(cy), f(cx + k), f(cy + k), f(cx), f(cy + r),
          f(cx - k), f(cy + k), f(cx - r), f(cy), f(cx - k), f(cy - k), f(cx), f(cy - r)))
    return path(d, 'fill="%s" opacity="%s"' % (color, f(opacity)))


def write(name, defs, body, viewbox):
    x, y, w, h = viewbox
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           'width="%s" height="%s" viewBox="%s %s %s %s" overflow="visible">\n<defs>%s</defs>\n%s\n</svg>\n'
           % (f(w), f(h), f(x), f(y), f(w), f(h), defs, body))
    with open(os.path.join(HERE, name), 'w') as out:
        out.write(svg)


def lgrad(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = ''.join('<stop offset="%s" stop-color="%s"%s/>' % (f(o), c, '' if a == 1 else ' stop-opacity="%s"' % f(a))
                for o, c, a in stops)
    return '<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>' % (gid, f(x1), f(y1), f(x2), f(y2), s)


def rgrad(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = ''.join('<stop offset="%s" stop-color="%s"%s/>' % (f(o), c, '' if a == 1 else ' stop-opacity="%s"' % f(a))
                for o, c, a in stops)
    return '<radialGradient id="%s" cx="%s" cy="%s" r="%s">%s</radialGradient>' % (gid, f(cx), f(cy), f(r), s)


# ---------------------------------------------------------------------------- the boards

# Must match the grids of src/library/PanelSymbols.cpp.
BOARD = (-194, -282, 388, 534)
FACE = dict(x0=-172, y0=-180, cell=86, cols=4, lines=4, tabs=[(-150 + 75 * i, -228) for i in range(5)], tab_r=32,
            arrows_y=212)
DRESS = dict(x0=-156, y0=-134, cell=78, cols=4, lines=4,
             tabs=[(-150 + 75 * (i % 5), -232 + 60 * (i // 5)) for i in range(10)], tab_r=27, arrows_y=218)

SPRINKLE_COLOURS = ['#FF6FA8', '#7BD3F7', '#FFD23F', '#8FE3B0', '#B388EB', '#FF9F6B']


def sprinkles(grid, seed):
    """Little candy sprinkles on the board's rim, away from the tabs, the page well and the arrows."""
    out = ''
    bx, by, bw, bh = BOARD
    well = (grid['x0'] - 12, grid['y0'] - 12, grid['cols'] * grid['cell'] + 24, grid['lines'] * grid['cell'] + 24)
    rnd = seed
    placed = 0
    tries = 0
    while placed < 34 and tries < 4000:
        tries += 1
        rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
        x = bx + 14 + (rnd % 1000) / 1000.0 * (bw - 28)
        rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
        y = by + 14 + (rnd % 1000) / 1000.0 * (bh - 28)
        if well[0] - 4 < x < well[0] + well[2] + 4 and well[1] - 4 < y < well[1] + well[3] + 4:
            continue
        if any((x - tx) ** 2 + (y - ty) ** 2 < (grid['tab_r'] + 12) ** 2 for tx, ty in grid['tabs']):
            continue
        ay = grid['arrows_y']
        if abs(y - ay) < 34 and (abs(x - 128) < 36 or abs(x + 128) < 36 or abs(x) < 56):
            continue
        # inside the rounded board, off its white edge
        cx, cy = min(max(x, bx + 40), bx + bw - 40), min(max(y, by + 40), by + bh - 40)
        if (x - cx) ** 2 + (y - cy) ** 2 > 24 ** 2:
            continue
        rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
        colour = SPRINKLE_COLOURS[rnd % len(SPRINKLE_COLOURS)]
        angle = rnd % 180
        kind = placed % 5
        if kind == 4:
            out += path(heart(x, y, 4.2), 'fill="%s" opacity=".75"' % colour)
        elif kind == 3:
            out += circle(x, y, 2.6, 'fill="%s" opacity=".8"' % colour)
        else:
            out += rrect(-5.5, -1.7, 11, 3.4, 1.7, 'fill="%s" opacity=".85" transform="translate(%s %s) rotate(%d)"'
                         % (colour, f(x), f(y), angle))
        placed += 1
    return out


def board(gid, grid, seed):
    bx, by, bw, bh = BOARD
    out = '<g id="%s">' % gid
    out += rrect(bx + 2, by + 10, bw, bh, 42, 'fill="#C2306F" opacity=".22"')
    out += rrect(bx, by, bw, bh, 42, 'fill="url(#boardFill)" stroke="#FFFFFF" stroke-width="7"')
    out += rrect(bx + 11, by + 11, bw - 22, bh - 22, 32,
                 'fill="none" stroke="#FF8CC6" stroke-width="2.5" stroke-dasharray="7 6" opacity=".9"')
    # a glossy top
    out += path('M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z' % (
        f(bx + 30), f(by + 16), f(bx + bw / 2), f(by + 4), f(bx + bw - 30), f(by + 16),
        f(bx + bw - 40), f(by + 40), f(bx + bw / 2), f(by + 30), f(bx + 40), f(by + 40)),
        'fill="#FFFFFF" opacity=".35"')
    out += sprinkles(grid, seed)
    # the page well
    x0, y0, cell = grid['x0'], grid['y0'], grid['cell']
    w, h = grid['cols'] * cell, grid['lines'] * cell
    out += rrect(x0 - 10, y0 - 6, w + 20, h + 20, 26, 'fill="#E77BB5" opacity=".35"')
    out += rrect(x0 - 10, y0 - 10, w + 20, h + 20, 26, 'fill="url(#wellFill)" stroke="#FFFFFF" stroke-width="4"')
    out += rrect(x0 - 4, y0 - 4, w + 8, h + 8, 21, 'fill="none" stroke="#FFC4E1" stroke-width="2" stroke-dasharray="3 5"')
    # the arrow rail at the bottom
    ay = grid['arrows_y']
    out += rrect(-150, ay - 17, 300, 34, 17, 'fill="#FFFFFF" opacity=".55"')
    out += '</g>'
    return out


def write_boards():
    defs = lgrad('boardFill', [(0, '#FFD6EC', 1), (0.5, '#FFC2E2', 1), (1, '#F5B3F0', 1)])
    defs += lgrad('wellFill', [(0, '#FFFDFE', 1), (1, '#FFF0F8', 1)])
    body = board('boardFace', FACE, 7) + board('boardDress', DRESS, 11)
    write('board.svg', defs, body, BOARD)


# ---------------------------------------------------------------------------- the tabs

INK = '#6E2D5C'
LINE = 'stroke="%s" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"' % INK


def icon_hair():
    o = path('M-17,4 C-20,-14 -8,-21 0,-21 C8,-21 20,-14 17,4 C18,12 15,18 12,19 L-12,19 C-15,18 -18,12 -17,4 Z',
             'fill="#F7B52C" ' + LINE)
    o += circle(0, 0, 11, 'fill="#FFE0CC" ' + LINE)
    o += path('M-12,-3 C-9,-13 6,-15 12,-4 C6,-8 -2,-9 -12,-3 Z', 'fill="#F7B52C" ' + LINE)
    o += circle(-4, 1.5, 1.4, 'fill="%s"' % INK) + circle(4, 1.5, 1.4, 'fill="%s"' % INK)
    o += path('M-3,6 Q0,8.5 3,6', 'fill="none" ' + LINE)
    o += circle(-7, 5, 2, 'fill="#FF9AB8" opacity=".7"') + circle(7, 5, 2, 'fill="#FF9AB8" opacity=".7"')
    o += path('M9,-17 L15,-21 L15,-13 Z M9,-17 L3,-21 L3,-13 Z', 'fill="#FF5E9C" ' + LINE)
    return o


def icon_dress():
    o = path('M-6,-20 L-5,-12 C-8,-8 -8,-4 -7,-1 L-19,19 C-8,22 8,22 19,19 L7,-1 C8,-4 8,-8 5,-12 L6,-20 '
             'Q0,-15 -6,-20 Z', 'fill="#FF6FA8" ' + LINE)
    o += path('M-7,-1 Q0,2 7,-1', 'fill="none" ' + LINE)
    o += path('M-14,14 Q-10,17 -6,14 Q-2,17 2,14 Q6,17 10,14 Q13,16 15,14', 'fill="none" stroke="#FFFFFF" '
              'stroke-width="1.6" stroke-linecap="round"')
    o += circle(0, -7, 2, 'fill="#FFE066"')
    return o


def icon_top():
    o = path('M-8,-18 Q0,-12 8,-18 L19,-11 L15,-2 L10,-5 L10,18 L-10,18 L-10,-5 L-15,-2 L-19,-11 Z',
             'fill="#3EC1D3" ' + LINE)
    o += path('M-8,-18 Q0,-9 8,-18', 'fill="none" ' + LINE)
    o += path(star(0, 5, 6.5), 'fill="#FFE066" stroke="#FFFFFF" stroke-width="1"')
    return o


def icon_skirt():
    o = path('M-11,-14 L11,-14 L19,15 Q0,20 -19,15 Z', 'fill="#A26BF0" ' + LINE)
    o += rrect(-12, -19, 24, 6, 2, 'fill="#D2B3FF" ' + LINE)
    o += path('M-4,-13 L-8,17 M4,-13 L8,17 M0,-13 L0,18', 'fill="none" stroke="#7F4BD6" stroke-width="1.4"')
    return o


def icon_shoes():
    # a Mary-Jane shoe, toe to the right
    o = rrect(-19, 10, 8, 9, 2, 'fill="#C2185B" ' + LINE)
    o += path('M-18,3 C-18,-7 -12,-10 -7,-8 C-3,-5 5,-5 10,-5 C17,-5 20,1 20,8 L-18,8 Z', 'fill="#F25F5C" ' + LINE)
    o += ellipse(-9, -6.5, 5.5, 2.2, 'fill="#9E1C4A"')
    o += path('M-5,-6 Q0,-13 6,-9', 'fill="none" stroke="%s" stroke-width="4.4" stroke-linecap="round"' % INK)
    o += path('M-5,-6 Q0,-13 6,-9', 'fill="none" stroke="#FF8FB3" stroke-width="2.2" stroke-linecap="round"')
    o += circle(6, -9, 2.3, 'fill="#FFD23F" ' + LINE)
    o += rrect(-20, 7, 41, 5, 2.5, 'fill="#C2185B" ' + LINE)
    o += path(heart(12, 1, 3.4), 'fill="#FFFFFF"')
    return o


def icon_socks():
    o = path('M-8,-19 L6,-19 L6,5 C6,9 9,10 14,11 C19,12 19,20 13,20 L-1,20 C-7,20 -8,15 -8,10 Z',
             'fill="#FFFFFF" ' + LINE)
    for y in (-13, -5, 3):
        o += path('M-8,%s L6,%s L6,%s L-8,%s Z' % (y, y, y + 4, y + 4), 'fill="#FF6FA8"')
    o += rrect(-9, -21, 16, 5, 2, 'fill="#7BD389" ' + LINE)
    o += path('M-8,-19 L6,-19 L6,5 C6,9 9,10 14,11 C19,12 19,20 13,20 L-1,20 C-7,20 -8,15 -8,10 Z',
              'fill="none" ' + LINE)
    return o


def icon_jacket():
    o = path('M-7,-19 L7,-19 L18,-13 L20,18 L-20,18 L-18,-13 Z', 'fill="#5B8DEF" ' + LINE)
    o += path('M-7,-19 L0,-6 L7,-19', 'fill="#FFFFFF" ' + LINE)
    o += path('M-7,-19 L-10,-8 L-3,-8 L0,-6 M7,-19 L10,-8 L3,-8 L0,-6', 'fill="#3F6FD0" ' + LINE)
    o += path('M0,-6 L0,18', 'fill="none" ' + LINE)
    o += circle(-3, 2, 1.6, 'fill="#FFE066" ' + LINE) + circle(-3, 10, 1.6, 'fill="#FFE066" ' + LINE)
    o += rrect(7, 4, 8, 5, 1.5, 'fill="#3F6FD0" ' + LINE)
    return o


def icon_necklace():
    o = ''
    for i in range(11):
        a = math.radians(200 + i * 14)
        x, y = 17 * math.cos(a), -6 - 17 * math.sin(a) * 0.95
        o += circle(x, y, 2.6, 'fill="%s" stroke="%s" stroke-width="1"' % ('#FFFFFF' if i % 2 else '#FFC2E2', INK))
    o += path(heart(0, 13, 6.5), 'fill="#FF4F79" ' + LINE)
    o += ellipse(-2, 10, 1.8, 1.2, 'fill="#FFFFFF" opacity=".8"')
    return o


def icon_bag():
    o = path('M-9,-6 C-9,-20 9,-20 9,-6', 'fill="none" stroke="%s" stroke-width="4.5" stroke-linecap="round"' % INK)
    o += path('M-9,-6 C-9,-20 9,-20 9,-6', 'fill="none" stroke="#FFD23F" stroke-width="2.2" stroke-linecap="round"')
    o += path('M-18,-6 L18,-6 L15,18 Q0,21 -15,18 Z', 'fill="#FF8C42" ' + LINE)
    o += path('M-18,-6 L18,-6 L16,3 Q0,8 -16,3 Z', 'fill="#FFB347" ' + LINE)
    o += circle(0, 4, 2.6, 'fill="#FFD23F" ' + LINE)
    return o


def icon_crown():
    o = path('M-18,14 L-20,-10 L-10,0 L0,-17 L10,0 L20,-10 L18,14 Z', 'fill="#FFD23F" ' + LINE)
    o += rrect(-18, 10, 36, 7, 3, 'fill="#F7B52C" ' + LINE)
    o += circle(0, 4, 3.4, 'fill="#FF4F79" ' + LINE)
    o += circle(-10, 7, 2.4, 'fill="#3EC1D3" ' + LINE) + circle(10, 7, 2.4, 'fill="#7BD389" ' + LINE)
    for x, y in ((-20, -10), (0, -17), (20, -10)):
        o += circle(x, y, 2.6, 'fill="#FFFFFF" ' + LINE)
    return o


def icon_palette():
    o = rrect(-20, -15, 40, 30, 8, 'fill="#FFFFFF" ' + LINE)
    for (x, y, c) in ((-10, -6, '#FF8FC4'), (0, -6, '#C18CF2'), (10, -6, '#7AB8FF'),
                      (-10, 6, '#6FD6B0'), (0, 6, '#FFC46B'), (10, 6, '#F5A3A3')):
        o += circle(x, y, 4.3, 'fill="%s" stroke="%s" stroke-width="1.1"' % (c, INK))
        o += circle(x - 1.4, y - 1.4, 1.2, 'fill="#FFFFFF" opacity=".75"')
    return o


def icon_eye():
    o = path('M-20,0 Q0,-19 20,0 Q0,19 -20,0 Z', 'fill="#FFFFFF" ' + LINE)
    o += circle(0, 0, 8.5, 'fill="url(#iris)" stroke="%s" stroke-width="1.4"' % INK)
    o += circle(0, 0, 3.6, 'fill="%s"' % INK)
    o += circle(-2.8, -3, 2, 'fill="#FFFFFF"')
    for x in (-12, -6, 0, 6, 12):
        o += path('M%s,%s L%s,%s' % (f(x), f(-9.5 + abs(x) * 0.28), f(x * 1.15), f(-14.5 + abs(x) * 0.2)),
                  'fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round"' % INK)
    return o


def icon_blush():
    o = circle(0, 2, 17, 'fill="#FFE3EE" ' + LINE)
    o += circle(0, 2, 12, 'fill="url(#blush)" stroke="%s" stroke-width="1.2"' % INK)
    o += path(heart(0, 2, 5), 'fill="#FFFFFF" opacity=".55"')
    o += ellipse(0, -14, 9, 3, 'fill="#F7A1C4" ' + LINE)
    return o


def icon_sticker():
    o = path(star(-2, 1, 17, 0.48), 'fill="#FFD23F" stroke="%s" stroke-width="1.8" stroke-linejoin="round"' % INK)
    o += circle(-7, 0, 1.5, 'fill="%s"' % INK) + circle(3, 0, 1.5, 'fill="%s"' % INK)
    o += path('M-5,5 Q-2,8 1,5', 'fill="none" ' + LINE)
    o += sparkle(14, -13, 6, '#FF6FA8') + sparkle(15, 11, 4, '#3EC1D3')
    return o


def icon_lipstick():
    o = path('M-6,-4 L-6,-13 Q-4,-21 6,-20 L6,-4 Z', 'fill="#FF4F79" ' + LINE)
    o += path('M-2,-17 L-2,-7', 'fill="none" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round" opacity=".7"')
    o += rrect(-8, -5, 16, 7, 1.5, 'fill="#FFD23F" ' + LINE)
    o += rrect(-9, 2, 18, 19, 3, 'fill="#A26BF0" ' + LINE)
    o += path(heart(0, 11, 3.5), 'fill="#FFFFFF" opacity=".85"')
    return o


ICONS = [icon_hair, icon_dress, icon_top, icon_skirt, icon_shoes, icon_socks, icon_jacket, icon_necklace, icon_bag,
         icon_crown, icon_palette, icon_eye, icon_blush, icon_sticker, icon_lipstick]


def write_tabs():
    defs = rgrad('tabOffFill', [(0, '#FFFFFF', 1), (0.75, '#FFF2F9', 1), (1, '#FFDDEE', 1)], 0.4, 0.35, 0.7)
    defs += lgrad('tabOnFill', [(0, '#FF9ACB', 1), (0.6, '#F0509A', 1), (1, '#E8388A', 1)])
    defs += lgrad('gloss', [(0, '#FFFFFF', 0.8), (1, '#FFFFFF', 0.05)])
    defs += rgrad('iris', [(0, '#9AD1FF', 1), (0.7, '#3F7FD8', 1), (1, '#2A5CA8', 1)])
    defs += rgrad('blush', [(0, '#FF8FB8', 1), (1, '#FFB3C9', 1)], 0.45, 0.4, 0.6)
    body = '<g id="tabOff">' + circle(0, 4, 32, 'fill="#E98BBE" opacity=".55"')
    body += circle(0, 0, 32, 'fill="url(#tabOffFill)" stroke="#FFA6D2" stroke-width="3.5"') + '</g>'
    body += '<g id="tabOn">' + circle(0, 0, 38, 'fill="#FFF27A" opacity=".45"')
    body += circle(0, 5, 33, 'fill="#B5176A"')
    body += circle(0, 0, 33, 'fill="url(#tabOnFill)" stroke="#FFFFFF" stroke-width="4"')
    body += ellipse(0, -17, 20, 9, 'fill="url(#gloss)"')
    body += sparkle(22, -22, 7, '#FFFFFF') + '</g>'
    for i, fn in enumerate(ICONS, 1):
        body += '<g id="icon%d">%s</g>' % (i, fn())
    write('tabs.svg', defs, body, (-40, -40, 80, 80))


# ---------------------------------------------------------------------------- parts

def chevron(direction):
    s = 1 if direction > 0 else -1
    return path('M%s,-9 L%s,0 L%s,9' % (f(-4 * s), f(6 * s), f(-4 * s)),
                'fill="none" stroke="#FFFFFF" stroke-width="5.5" stroke-linecap="round" stroke-linejoin="round"')


def arrow(gid, direction):
    o = '<g id="%s">' % gid
    o += circle(0, 4, 25, 'fill="#B5176A"')
    o += circle(0, 0, 25, 'fill="url(#arrowFill)" stroke="#FFFFFF" stroke-width="4"')
    o += ellipse(0, -12, 15, 7, 'fill="url(#gloss)"')
    o += chevron(direction) + '</g>'
    return o


def write_parts():
    defs = lgrad('arrowFill', [(0, '#FF8CC6', 1), (0.55, '#E8388A', 1), (1, '#D0267A', 1)])
    defs += lgrad('gloss', [(0, '#FFFFFF', 0.75), (1, '#FFFFFF', 0.05)])
    defs += lgrad('slotFill', [(0, '#FFE3F1', 1), (1, '#FBD0E6', 1)])
    body = '<g id="slot">' + rrect(-41, -38, 82, 82, 19, 'fill="#F2A9CF" opacity=".55"')
    body += rrect(-41, -41, 82, 82, 19, 'fill="url(#slotFill)" stroke="#FFFFFF" stroke-width="2.5"') + '</g>'
    body += arrow('arrowPrev', -1) + arrow('arrowNext', 1)
    body += '<g id="dotOn">' + circle(0, 0, 6.5, 'fill="#E8388A" stroke="#FFFFFF" stroke-width="2"') + '</g>'
    body += '<g id="dotOff">' + circle(0, 0, 4.5, 'fill="#FFB0D6" stroke="#FFFFFF" stroke-width="1.5"') + '</g>'
    write('parts.svg', defs, body, (-45, -45, 90, 90))


if __name__ == '__main__':
    write_boards()
    write_tabs()
    write_parts()
