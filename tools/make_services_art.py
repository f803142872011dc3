#!/usr/bin/env python3
"""Writes the cross-promotion service's catalogue and art for the services stand-in.

  assets/services/talvorn/catalogue.json   the maker's twelve games (ids, titles, game keys,
                                           store ids, icon names and dates)
  assets/services/talvorn/campaigns.json   the more-games list, the banner sets, the house
                                           interstitial campaigns and their frame template
  assets/services/images/uploads/          the pictures, drawn here as SVG and rendered to PNG:
      icon_<game>.png                256 x 256, one per game
      banner_bg_h.png, banner_bg_v.png   the banner backgrounds, 780 x 300 and 300 x 780
      creative_<game>_<ratio>.png    house-interstitial creatives for the screen ratios 100
                                     (4:3), 133 (16:9) and 177 (very wide), 432 pixels high
      frame_candy_<ratio>.png        the creative's frame, transparent inside
      close_candy_133.png            the close button, 96 x 96
      sticker_new.png                the "NEW!" sticker of the frame, 160 x 160

The SVG is rendered by tardimo-svg-to-png (a build target). The output is deterministic.
    cmake --build build --target tardimo-svg-to-png
    python3 tools/make_services_art.py build/tardimo-svg-to-png [--keep-svg DIR]
"""
import hashlib
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, '..', 'assets', 'services'))
UPLOADS = os.path.join(DATA, 'images', 'uploads')
FONT = "font-family='DejaVu Sans' font-weight='bold'"

# slug, title, motif, background colours (top, bottom), accent
GAMES = [
    ('bubble_bakery', 'Bubble Bakery', 'cupcake', ('#FFB3D9', '#FF6FAE'), '#FFE066'),
    ('puppy_pals_salon', 'Puppy Pals Salon', 'puppy', ('#9EE6FF', '#3BB6F2'), '#FF8FB1'),
    ('rainbow_pony_ranch', 'Rainbow Pony Ranch', 'rainbow', ('#C9B8FF', '#8A6CF0'), '#FFF07A'),
    ('mermaid_lagoon', 'Mermaid Lagoon', 'shell', ('#7FF0E0', '#1FB5B0'), '#FFC2E2'),
    ('tiny_tailor_boutique', 'Tiny Tailor Boutique', 'dress', ('#FFD6A8', '#FF9F5A'), '#B57BFF'),
    ('starlight_ballet', 'Starlight Ballet', 'star', ('#5D5FEF', '#2E2A9E'), '#FFD93D'),
    ('candy_castle', 'Candy Castle', 'castle', ('#B9F3B0', '#5ACB6A'), '#FF7AC8'),
    ('kitty_cafe', 'Kitty Caf\u00e9', 'kitty', ('#FFE7A3', '#FFC23D'), '#FF7F7F'),
    ('fairy_garden_friends', 'Fairy Garden Friends', 'flower', ('#D7F59A', '#8DD44A'), '#FF9ED8'),
    ('snowflake_skaters', 'Snowflake Skaters', 'snowflake', ('#CFEFFF', '#7CC4F5'), '#FFFFFF'),
    ('balloon_birthday', 'Balloon Birthday', 'balloons', ('#FFC4C4', '#FF7B9C'), '#7AD3FF'),
    ('little_ocean_vet', 'Little Ocean Vet', 'fish', ('#8FD8FF', '#2F8FE0'), '#FF9A3C'),
]
FEATURED = {'bubble_bakery', 'tiny_tailor_boutique', 'balloon_birthday'}
INTERSTITIAL_GAMES = ['bubble_bakery', 'mermaid_lagoon', 'candy_castle']
RATIOS = [100, 133, 177]
CREATIVE_H = 432


def f(v):
    s = '%.2f' % v
    s = s.rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def digest(text):
    return hashlib.md5(text.encode('utf-8')).hexdigest()


# ---------------------------------------------------------------------------- small pieces

def eyes(dx, y, r, look=0):
    """Two friendly eyes at (+-dx, y) with highlights."""
    out = ''
    for sx in (-1, 1):
        x = sx * dx
        out += "<circle cx='%s' cy='%s' r='%s' fill='#2B2140'/>" % (f(x), f(y), f(r))
        out += "<circle cx='%s' cy='%s' r='%s' fill='#FFFFFF'/>" % (f(x - r * 0.35 + look), f(y - r * 0.35), f(r * 0.38))
    return out


def smile(y, w, stroke='#2B2140', width=4):
    return ("<path d='M %s %s Q 0 %s %s %s' fill='none' stroke='%s' stroke-width='%s' "
            "stroke-linecap='round'/>") % (f(-w), f(y), f(y + w * 0.9), f(w), f(y), stroke, f(width))


def cheeks(dx, y, r, colour='#FF7FA8'):
    return ''.join("<ellipse cx='%s' cy='%s' rx='%s' ry='%s' fill='%s' opacity='0.55'/>"
                   % (f(sx * dx), f(y), f(r), f(r * 0.65), colour) for sx in (-1, 1))


def sparkle(x, y, r, colour='#FFFFFF', opacity=1.0):
    """A four-pointed twinkle."""
    k = r * 0.28
    d = 'M %s %s Q %s %s %s %s Q %s %s %s %s Q %s %s %s %s Q %s %s %s %s Z' % (
        f(x), f(y - r), f(x + k), f(y - k), f(x + r), f(y), f(x + k), f(y + k), f(x), f(y + r),
        f(x - k), f(y + k), f(x - r), f(y), f(x - k), f(y - k), f(x), f(y - r))
    return "<path d='%s' fill='%s' opacity='%s'/>" % (d, colour, f(opacity))


def star_path(cx, cy, r_out, r_in, points=5, rot=-90):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / points)
        pts.append('%s,%s' % (f(cx + r * math.cos(a)), f(cy + r * math.sin(a))))
    return 'M ' + ' L '.join(pts) + ' Z'


def rounded_star(cx, cy, r, fill, stroke, width):
    return ("<path d='%s' fill='%s' stroke='%s' stroke-width='%s' stroke-linejoin='round'/>"
            % (star_path(cx, cy, r, r * 0.5), fill, stroke, f(width)))


# ---------------------------------------------------------------------------- motifs
# Each motif is drawn around (0, 0) inside a box of about 170 x 170.

def motif_cupcake(accent):
    s = "<ellipse cx='0' cy='78' rx='62' ry='9' fill='#000000' opacity='0.15'/>"
    # wrapper
    s += "<path d='M -55 10 L 55 10 L 42 75 L -42 75 Z' fill='#FF5C9A' stroke='#C2336F' stroke-width='4' stroke-linejoin='round'/>"
    for x in (-33, -11, 11, 33):
        s += "<path d='M %s 12 L %s 73' stroke='#FF9CC3' stroke-width='7' stroke-linecap='round'/>" % (f(x), f(x * 0.78))
    # frosting
    s += "<path d='M -62 14 C -80 -10 -50 -30 -35 -24 C -40 -50 -5 -62 5 -44 C 20 -66 58 -48 45 -22 C 70 -25 78 5 62 14 Z' fill='#FFF4FA' stroke='#F1B5D0' stroke-width='4' stroke-linejoin='round'/>"
    s += "<path d='M -30 -8 C -10 2 20 2 40 -10' fill='none' stroke='#F7C9DD' stroke-width='5' stroke-linecap='round'/>"
    # sprinkles
    for x, y, a, c in ((-38, -2, 30, '#5BC0FF'), (-12, -30, -20, '#FFD23F'), (18, -14, 60, '#7DDC6F'),
                       (36, -30, -40, '#B57BFF'), (-2, -6, 10, '#FF6B6B'), (48, 0, 20, '#FFD23F')):
        s += "<rect x='%s' y='%s' width='14' height='5' rx='2.5' fill='%s' transform='rotate(%s %s %s)'/>" % (
            f(x - 7), f(y - 2.5), c, f(a), f(x), f(y))
    # cherry
    s += "<path d='M 4 -58 Q 10 -80 24 -84' fill='none' stroke='#3E8E41' stroke-width='4' stroke-linecap='round'/>"
    s += "<circle cx='2' cy='-56' r='13' fill='#FF3355' stroke='#C21F3A' stroke-width='3'/>"
    s += "<circle cx='-3' cy='-61' r='4' fill='#FFFFFF' opacity='0.8'/>"
    # face on the wrapper
    s += eyes(17, 36, 6) + smile(50, 10, width=3.5) + cheeks(30, 48, 7)
    return s


def motif_puppy(accent):
    s = "<ellipse cx='0' cy='80' rx='60' ry='8' fill='#000000' opacity='0.15'/>"
    for sx in (-1, 1):
        s += ("<ellipse cx='%s' cy='-10' rx='24' ry='46' fill='#A0643C' stroke='#6E3F22' stroke-width='4' "
              "transform='rotate(%s %s -10)'/>") % (f(sx * 62), f(sx * 18), f(sx * 62))
    s += "<circle cx='0' cy='5' r='66' fill='#E8B07A' stroke='#B97B47' stroke-width='4'/>"
    s += "<ellipse cx='22' cy='-20' rx='22' ry='18' fill='#FFFFFF' opacity='0.9'/>"  # a white patch
    s += "<ellipse cx='0' cy='34' rx='34' ry='25' fill='#FFF1E0'/>"
    s += eyes(24, -6, 9)
    s += "<ellipse cx='0' cy='20' rx='12' ry='9' fill='#2B2140'/>"
    s += "<path d='M 0 28 L 0 38 M -14 38 Q 0 48 14 38' fill='none' stroke='#2B2140' stroke-width='4' stroke-linecap='round'/>"
    s += "<path d='M -7 44 Q 0 62 7 44 Z' fill='#FF6F91'/>"
    s += cheeks(40, 22, 9)
    # a bow
    s += "<path d='M -10 -58 L -36 -72 L -34 -46 Z M 10 -58 L 36 -72 L 34 -46 Z' fill='%s' stroke='#D44E7C' stroke-width='3' stroke-linejoin='round'/>" % accent
    s += "<circle cx='0' cy='-58' r='9' fill='%s' stroke='#D44E7C' stroke-width='3'/>" % accent
    return s


def motif_rainbow(accent):
    s = ''
    colours = ['#FF5E5E', '#FFA43B', '#FFE03B', '#6BDB6B', '#4FB3FF', '#A77BFF']
    for i, c in enumerate(colours):
        r = 78 - i * 11
        s += "<path d='M %s 30 A %s %s 0 0 1 %s 30' fill='none' stroke='%s' stroke-width='11'/>" % (f(-r), f(r), f(r), f(r), c)
    for cx in (-62, 62):
        s += "<g fill='#FFFFFF' stroke='#D7E3F5' stroke-width='3'>"
        s += "<circle cx='%s' cy='36' r='20'/><circle cx='%s' cy='26' r='18'/><circle cx='%s' cy='40' r='16'/>" % (
            f(cx - 14), f(cx + 6), f(cx + 22))
        s += "</g><rect x='%s' y='36' width='50' height='20' rx='10' fill='#FFFFFF'/>" % f(cx - 26)
    s += sparkle(0, -40, 14, accent) + sparkle(40, -70, 8) + sparkle(-46, -62, 9)
    # a little pony's head peeking over the clouds
    s += "<g transform='translate(0 58)'>"
    s += "<ellipse cx='0' cy='0' rx='30' ry='26' fill='#FFFFFF' stroke='#CBB8F5' stroke-width='4'/>"
    s += "<path d='M -16 -22 L -10 -44 L -2 -24 Z M 16 -22 L 10 -44 L 2 -24 Z' fill='#FFFFFF' stroke='#CBB8F5' stroke-width='3' stroke-linejoin='round'/>"
    s += "<path d='M -4 -26 Q 10 -44 24 -20 Q 14 -30 4 -22 Z' fill='#FF7FC8'/>"
    s += eyes(12, -2, 5) + cheeks(20, 8, 5) + smile(10, 6, width=3)
    s += "</g>"
    return s


def motif_shell(accent):
    s = "<ellipse cx='0' cy='78' rx='64' ry='8' fill='#000000' opacity='0.15'/>"
    s += "<path d='M 0 70 C -40 70 -78 40 -74 -6 C -70 -50 -34 -74 0 -74 C 34 -74 70 -50 74 -6 C 78 40 40 70 0 70 Z' fill='#FFB8DD' stroke='#E2679F' stroke-width='5'/>"
    for a in (-60, -36, -12, 12, 36, 60):
        x = 70 * math.sin(math.radians(a))
        y = -70 * math.cos(math.radians(a))
        s += "<path d='M 0 62 Q %s %s %s %s' fill='none' stroke='#F38CBF' stroke-width='5' stroke-linecap='round'/>" % (
            f(x * 0.4), f(y * 0.2), f(x), f(y))
    s += "<path d='M -24 62 Q 0 90 24 62 Z' fill='#FF8FC0' stroke='#E2679F' stroke-width='4' stroke-linejoin='round'/>"
    s += "<circle cx='0' cy='8' r='16' fill='#FFFFFF' stroke='#E9E4F5' stroke-width='3'/>"
    s += "<circle cx='-5' cy='3' r='5' fill='#FFFFFF' opacity='0.9'/>"
    for x, y, r in ((56, -70, 8), (72, -48, 5), (-64, -68, 6)):
        s += "<circle cx='%s' cy='%s' r='%s' fill='none' stroke='#FFFFFF' stroke-width='3' opacity='0.9'/>" % (f(x), f(y), f(r))
    s += eyes(26, 30, 6) + cheeks(40, 42, 7, '#FF5E9C') + smile(40, 8, width=3)
    return s


def motif_dress(accent):
    s = "<ellipse cx='0' cy='82' rx='62' ry='8' fill='#000000' opacity='0.15'/>"
    s += "<path d='M 0 -78 L 0 -66 M -40 -48 Q 0 -74 40 -48' fill='none' stroke='#8C6B4F' stroke-width='5' stroke-linecap='round'/>"
    s += "<circle cx='0' cy='-82' r='6' fill='none' stroke='#8C6B4F' stroke-width='4'/>"
    s += "<path d='M -24 -50 L -30 -10 L -66 70 Q 0 88 66 70 L 30 -10 L 24 -50 Q 0 -38 -24 -50 Z' fill='%s' stroke='#7E4FD0' stroke-width='4' stroke-linejoin='round'/>" % accent
    s += "<path d='M -62 66 Q -46 78 -31 69 Q -16 80 0 70 Q 16 80 31 69 Q 46 78 62 66' fill='none' stroke='#FFFFFF' stroke-width='5' stroke-linecap='round'/>"
    s += "<rect x='-32' y='-16' width='64' height='12' rx='6' fill='#FF6FAE'/>"
    s += "<path d='M 0 -10 L -20 -22 L -20 2 Z M 0 -10 L 20 -22 L 20 2 Z' fill='#FF6FAE' stroke='#D44E7C' stroke-width='3' stroke-linejoin='round'/>"
    s += "<circle cx='0' cy='-10' r='6' fill='#FFD23F'/>"
    for x, y in ((-30, 30), (0, 44), (28, 24), (-12, 12), (14, 52), (-40, 56), (42, 52)):
        s += "<circle cx='%s' cy='%s' r='4.5' fill='#FFFFFF' opacity='0.85'/>" % (f(x), f(y))
    s += sparkle(58, -40, 12, '#FFFFFF') + sparkle(-60, -20, 8, '#FFFFFF')
    return s


def motif_star(accent):
    s = "<ellipse cx='0' cy='80' rx='58' ry='8' fill='#000000' opacity='0.2'/>"
    s += rounded_star(0, 0, 82, '#FFD93D', '#F2A007', 8)
    s += eyes(20, -4, 8) + smile(14, 12) + cheeks(34, 14, 8)
    # a tutu
    s += "<path d='M -44 44 Q -22 30 0 40 Q 22 30 44 44 Q 30 62 0 56 Q -30 62 -44 44 Z' fill='#FF9ED8' stroke='#E067A8' stroke-width='3' stroke-linejoin='round'/>"
    s += sparkle(64, -62, 12) + sparkle(-66, -50, 9) + sparkle(70, 40, 7)
    return s


def motif_castle(accent):
    s = "<ellipse cx='0' cy='80' rx='74' ry='9' fill='#000000' opacity='0.15'/>"
    s += "<rect x='-48' y='-14' width='96' height='90' fill='#FFE3F1' stroke='#E07AB0' stroke-width='4'/>"
    for x in (-70, 46):
        s += "<rect x='%s' y='-30' width='24' height='106' fill='#FFF4FA' stroke='#E07AB0' stroke-width='4'/>" % f(x)
        s += "<path d='M %s -30 L %s -70 L %s -30 Z' fill='%s' stroke='#D04E96' stroke-width='4' stroke-linejoin='round'/>" % (
            f(x - 6), f(x + 12), f(x + 30), accent)
        s += "<path d='M %s -70 L %s -86 L %s -80 L %s -74' fill='#FFD23F' stroke='#8C6B4F' stroke-width='2'/>" % (
            f(x + 12), f(x + 12), f(x + 26), f(x + 12))
    s += "<rect x='-16' y='-50' width='32' height='40' fill='#FFF4FA' stroke='#E07AB0' stroke-width='4'/>"
    s += "<path d='M -22 -50 L 0 -88 L 22 -50 Z' fill='#A77BFF' stroke='#7E4FD0' stroke-width='4' stroke-linejoin='round'/>"
    s += "<path d='M -18 76 L -18 44 A 18 18 0 0 1 18 44 L 18 76 Z' fill='#B57BFF' stroke='#7E4FD0' stroke-width='4'/>"
    for x, y in ((-34, 10), (22, 10), (-62, 0), (54, 0)):
        s += "<rect x='%s' y='%s' width='12' height='16' rx='6' fill='#5BC0FF'/>" % (f(x), f(y))
    # candy stripes on the towers and lollipops
    for x in (-70, 46):
        for y in (-10, 14, 38, 62):
            s += "<rect x='%s' y='%s' width='24' height='7' fill='#FF9CC8' opacity='0.7'/>" % (f(x), f(y))
    for x in (-86, 86):
        s += "<path d='M %s 76 L %s 30' stroke='#FFFFFF' stroke-width='4'/>" % (f(x), f(x))
        s += "<circle cx='%s' cy='24' r='13' fill='#FF6B6B' stroke='#FFFFFF' stroke-width='4'/>" % f(x)
    return s


def motif_kitty(accent):
    s = "<ellipse cx='0' cy='80' rx='60' ry='8' fill='#000000' opacity='0.15'/>"
    for sx in (-1, 1):
        s += "<path d='M %s -30 L %s -82 L %s -52 Z' fill='#FFA64D' stroke='#D97A1F' stroke-width='4' stroke-linejoin='round'/>" % (
            f(sx * 62), f(sx * 50), f(sx * 16))
        s += "<path d='M %s -40 L %s -70 L %s -52 Z' fill='#FFC2D6'/>" % (f(sx * 52), f(sx * 47), f(sx * 28))
    s += "<ellipse cx='0' cy='4' rx='72' ry='62' fill='#FFB366' stroke='#D97A1F' stroke-width='4'/>"
    for y in (-46, -36):
        s += "<path d='M -10 %s L 0 %s L 10 %s' fill='none' stroke='#E08A35' stroke-width='4' stroke-linecap='round'/>" % (
            f(y), f(y + 8), f(y))
    s += "<ellipse cx='0' cy='32' rx='36' ry='24' fill='#FFF1E0'/>"
    s += eyes(28, -4, 10)
    s += "<path d='M -8 16 L 8 16 L 0 25 Z' fill='#FF6F91' stroke='#D94C72' stroke-width='2' stroke-linejoin='round'/>"
    s += "<path d='M 0 25 Q -6 36 -14 32 M 0 25 Q 6 36 14 32' fill='none' stroke='#2B2140' stroke-width='3.5' stroke-linecap='round'/>"
    for sx in (-1, 1):
        for dy in (-6, 6):
            s += "<path d='M %s %s L %s %s' stroke='#8C5A2B' stroke-width='2.5' stroke-linecap='round'/>" % (
                f(sx * 30), f(24 + dy * 0.3), f(sx * 66), f(20 + dy))
    s += cheeks(44, 20, 8)
    # a cup of cocoa
    s += "<g transform='translate(52 60)'><rect x='-16' y='-14' width='32' height='28' rx='6' fill='#FFFFFF' stroke='#7AB8E8' stroke-width='3'/>"
    s += "<path d='M 16 -6 Q 28 -6 26 4 Q 24 10 16 8' fill='none' stroke='#7AB8E8' stroke-width='3'/>"
    s += "<path d='M -6 -20 Q -2 -28 -6 -34 M 4 -20 Q 8 -28 4 -34' fill='none' stroke='#FFFFFF' stroke-width='3' stroke-linecap='round'/></g>"
    return s


def motif_flower(accent):
    s = "<ellipse cx='0' cy='82' rx='50' ry='7' fill='#000000' opacity='0.15'/>"
    s += "<path d='M 0 20 Q -6 50 0 80' fill='none' stroke='#3E9E41' stroke-width='7' stroke-linecap='round'/>"
    s += "<path d='M -2 58 Q -36 40 -50 62 Q -24 76 -2 58 Z M 2 50 Q 36 30 50 50 Q 26 66 2 50 Z' fill='#6BCB5A' stroke='#3E9E41' stroke-width='3'/>"
    for i in range(6):
        a = i * 60
        s += "<ellipse cx='0' cy='-34' rx='20' ry='30' fill='%s' stroke='#E067A8' stroke-width='3' transform='rotate(%s 0 -4) translate(0 0)'/>" % (
            accent if i % 2 else '#FFC2E8', f(a))
    s += "<circle cx='0' cy='-4' r='28' fill='#FFD93D' stroke='#F2A007' stroke-width='4'/>"
    s += eyes(10, -8, 5) + smile(4, 8, width=3) + cheeks(17, 2, 5)
    # a butterfly
    s += "<g transform='translate(60 -58) rotate(15)'>"
    s += "<ellipse cx='-10' cy='-6' rx='12' ry='9' fill='#7AD3FF' stroke='#3A9BD9' stroke-width='2'/><ellipse cx='10' cy='-6' rx='12' ry='9' fill='#7AD3FF' stroke='#3A9BD9' stroke-width='2'/>"
    s += "<ellipse cx='-8' cy='7' rx='8' ry='6' fill='#B57BFF'/><ellipse cx='8' cy='7' rx='8' ry='6' fill='#B57BFF'/>"
    s += "<rect x='-2.5' y='-12' width='5' height='26' rx='2.5' fill='#2B2140'/></g>"
    s += sparkle(-62, -60, 10) + sparkle(-50, 20, 7)
    return s


def motif_snowflake(accent):
    s = "<circle cx='0' cy='0' r='78' fill='#FFFFFF' opacity='0.35'/>"
    arm = ("<g stroke='#FFFFFF' stroke-width='10' stroke-linecap='round' fill='none'>"
           "<path d='M 0 0 L 0 -72'/><path d='M 0 -40 L -18 -58 M 0 -40 L 18 -58'/>"
           "<path d='M 0 -60 L -10 -70 M 0 -60 L 10 -70'/></g>")
    arm_shadow = arm.replace("#FFFFFF", "#4FA3E0").replace("stroke-width='10'", "stroke-width='16'")
    for layer in (arm_shadow, arm):
        for i in range(6):
            s += "<g transform='rotate(%s)'>%s</g>" % (f(i * 60), layer)
    s += "<circle cx='0' cy='0' r='24' fill='#FFFFFF' stroke='#4FA3E0' stroke-width='4'/>"
    s += eyes(9, -3, 4.5) + smile(5, 7, width=3) + cheeks(15, 5, 4.5)
    s += sparkle(64, -64, 10) + sparkle(-70, 54, 8) + sparkle(70, 50, 6)
    return s


def motif_balloons(accent):
    s = ''
    for x, y, c, dark, a in ((-38, -18, '#FF5E7E', '#D63B5C', -12), (36, -26, '#5BC0FF', '#2F8FD0', 10),
                             (0, -44, '#FFD23F', '#E0A800', 0)):
        s += "<path d='M %s %s Q %s %s %s 82' fill='none' stroke='#FFFFFF' stroke-width='3'/>" % (
            f(x), f(y + 46), f(x * 0.3 + 8), f(y + 80), f(x * 0.2))
        s += "<g transform='rotate(%s %s %s)'>" % (f(a), f(x), f(y))
        s += "<ellipse cx='%s' cy='%s' rx='34' ry='42' fill='%s' stroke='%s' stroke-width='4'/>" % (f(x), f(y), c, dark)
        s += "<path d='M %s %s L %s %s L %s %s Z' fill='%s'/>" % (f(x - 6), f(y + 48), f(x), f(y + 40), f(x + 6), f(y + 48), dark)
        s += "<ellipse cx='%s' cy='%s' rx='8' ry='13' fill='#FFFFFF' opacity='0.6' transform='rotate(20 %s %s)'/>" % (
            f(x - 13), f(y - 16), f(x - 13), f(y - 16))
        s += "</g>"
    s += "<g transform='translate(0 -44)'>" + eyes(11, -4, 5) + smile(6, 8, width=3) + cheeks(20, 4, 5) + "</g>"
    for x, y, c in ((-70, 40, '#B57BFF'), (66, 30, '#7DDC6F'), (-60, -70, '#FFFFFF'), (70, -70, '#FF9ED8')):
        s += "<rect x='%s' y='%s' width='12' height='6' rx='3' fill='%s' transform='rotate(35 %s %s)'/>" % (
            f(x - 6), f(y - 3), c, f(x), f(y))
    return s


def motif_fish(accent):
    s = "<path d='M 44 0 L 84 -34 Q 74 0 84 34 Z' fill='#FF9A3C' stroke='#D96A10' stroke-width='4' stroke-linejoin='round'/>"
    s += "<ellipse cx='-6' cy='0' rx='60' ry='44' fill='#FF9A3C' stroke='#D96A10' stroke-width='4'/>"
    for x in (-26, 12):
        s += "<path d='M %s -40 Q %s 0 %s 40' fill='none' stroke='#FFFFFF' stroke-width='11'/>" % (f(x), f(x - 10), f(x))
        s += "<path d='M %s -40 Q %s 0 %s 40' fill='none' stroke='#2B2140' stroke-width='2' opacity='0.25'/>" % (f(x - 6), f(x - 16), f(x - 6))
    s += "<path d='M -10 -40 Q 6 -66 30 -38 Z' fill='#FFB870' stroke='#D96A10' stroke-width='3' stroke-linejoin='round'/>"
    s += "<circle cx='-38' cy='-8' r='11' fill='#2B2140'/><circle cx='-42' cy='-12' r='4' fill='#FFFFFF'/>"
    s += "<path d='M -60 14 Q -50 24 -40 16' fill='none' stroke='#2B2140' stroke-width='4' stroke-linecap='round'/>"
    s += "<ellipse cx='-22' cy='16' rx='8' ry='5' fill='#FF6F91' opacity='0.6'/>"
    # a plaster: the vet has been here
    s += "<g transform='rotate(-25 4 22)'><rect x='-10' y='14' width='28' height='12' rx='6' fill='#FFE3C2' stroke='#E0B088' stroke-width='2'/>"
    s += "<rect x='0' y='14' width='8' height='12' fill='#F5CDA0'/></g>"
    for x, y, r in ((-64, -50, 8), (-50, -70, 5), (-72, -78, 4)):
        s += "<circle cx='%s' cy='%s' r='%s' fill='none' stroke='#FFFFFF' stroke-width='3'/>" % (f(x), f(y), f(r))
    return s


MOTIFS = {name[len('motif_'):]: fn for name, fn in globals().items() if name.startswith('motif_')}


# ---------------------------------------------------------------------------- backgrounds

def dots(w, h, seed, n, colour='#FFFFFF', opacity=0.25, rmin=4, rmax=14):
    """Bokeh dots placed by a small deterministic generator."""
    s = ''
    x = int(digest(seed)[:8], 16)
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        px = x % 10000 / 10000.0 * w
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        py = x % 10000 / 10000.0 * h
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        r = rmin + x % 1000 / 1000.0 * (rmax - rmin)
        s += "<circle cx='%s' cy='%s' r='%s' fill='%s' opacity='%s'/>" % (f(px), f(py), f(r), colour, f(opacity))
    return s


def gradient(gid, top, bottom, vertical=True):
    if vertical:
        return ("<linearGradient id='%s' x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='%s'/>"
                "<stop offset='1' stop-color='%s'/></linearGradient>") % (gid, top, bottom)
    return ("<linearGradient id='%s' x1='0' y1='0' x2='1' y2='0'><stop offset='0' stop-color='%s'/>"
            "<stop offset='1' stop-color='%s'/></linearGradient>") % (gid, top, bottom)


def svg(w, h, body, defs=''):
    return ("<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %d %d'>"
            "<defs>%s</defs>%s</svg>\n") % (w, h, w, h, defs, body)


def icon_svg(game):
    slug, title, motif, (top, bottom), accent = game
    body = "<g clip-path='url(#tile)'><rect x='4' y='4' width='248' height='248' fill='url(#bg)'/>"
    body += "<circle cx='128' cy='110' r='104' fill='#FFFFFF' opacity='0.18'/>"
    body += dots(256, 256, slug, 9, opacity=0.3)
    body += "<path d='M 30 40 Q 128 0 226 40' fill='none' stroke='#FFFFFF' stroke-width='8' stroke-linecap='round' opacity='0.35'/>"
    body += "<g transform='translate(128 134) scale(1.05)'>%s</g></g>" % MOTIFS[motif](accent)
    body += "<rect x='4' y='4' width='248' height='248' rx='54' fill='none' stroke='#FFFFFF' stroke-width='6' opacity='0.8'/>"
    tile = "<clipPath id='tile'><rect x='4' y='4' width='248' height='248' rx='54'/></clipPath>"
    return svg(256, 256, body, gradient('bg', top, bottom) + tile)


def split_title(title, longest=12):
    """One or two lines, broken at the blank nearest the middle."""
    if len(title) <= longest or ' ' not in title:
        return [title]
    best = min((i for i, c in enumerate(title) if c == ' '), key=lambda i: abs(i - len(title) / 2))
    return [title[:best], title[best + 1:]]


def title_text(lines, x, y, size, anchor='middle', colour='#FFFFFF', outline='#C2336F'):
    out = ''
    for i, line in enumerate(lines):
        ly = y + i * size * 1.12
        for stroke, fill, width in ((outline, outline, size * 0.22), ('none', colour, 0)):
            out += ("<text x='%s' y='%s' %s font-size='%s' text-anchor='%s' fill='%s' stroke='%s' "
                    "stroke-width='%s' stroke-linejoin='round'>%s</text>") % (
                f(x), f(ly), FONT, f(size), anchor, fill, stroke, f(width), line.replace('&', '&amp;'))
    return out


def play_button(cx, cy, w, h, label='PLAY FREE!'):
    s = "<rect x='%s' y='%s' width='%s' height='%s' rx='%s' fill='#2FB84E' stroke='#FFFFFF' stroke-width='6'/>" % (
        f(cx - w / 2), f(cy - h / 2 + 6), f(w), f(h), f(h / 2))
    s += "<rect x='%s' y='%s' width='%s' height='%s' rx='%s' fill='#5BE07A' stroke='#FFFFFF' stroke-width='6'/>" % (
        f(cx - w / 2), f(cy - h / 2), f(w), f(h - 6), f(h / 2))
    s += "<text x='%s' y='%s' %s font-size='%s' text-anchor='middle' fill='#FFFFFF'>%s</text>" % (
        f(cx), f(cy + h * 0.16), FONT, f(h * 0.42), label)
    return s


def creative_svg(game, ratio):
    slug, title, motif, (top, bottom), accent = game
    h = CREATIVE_H
    w = int(round(h * 4 / 3 * ratio / 100))
    body = "<rect width='%d' height='%d' fill='url(#bg)'/>" % (w, h)
    # sun rays from the motif
    cx = w * 0.27 if ratio > 100 else w * 0.5
    cy = h * 0.52 if ratio > 100 else h * 0.33
    for i in range(12):
        a0, a1 = math.radians(i * 30), math.radians(i * 30 + 14)
        r = w * 1.2
        body += "<path d='M %s %s L %s %s L %s %s Z' fill='#FFFFFF' opacity='0.12'/>" % (
            f(cx), f(cy), f(cx + r * math.cos(a0)), f(cy + r * math.sin(a0)), f(cx + r * math.cos(a1)), f(cy + r * math.sin(a1)))
    body += dots(w, h, slug + str(ratio), 18, opacity=0.22, rmin=6, rmax=22)
    # rolling hills
    body += "<path d='M 0 %s Q %s %s %s %s T %s %s L %s %s L 0 %s Z' fill='#FFFFFF' opacity='0.35'/>" % (
        f(h * 0.86), f(w * 0.25), f(h * 0.74), f(w * 0.5), f(h * 0.84), f(w), f(h * 0.8), f(w), f(h), f(h))
    body += "<path d='M 0 %s Q %s %s %s %s T %s %s L %s %s L 0 %s Z' fill='#FFFFFF' opacity='0.55'/>" % (
        f(h * 0.93), f(w * 0.3), f(h * 0.84), f(w * 0.6), f(h * 0.92), f(w), f(h * 0.9), f(w), f(h), f(h))
    lines = split_title(title, 12 if ratio == 100 else 0)
    if ratio > 100:
        scale = h / 230.0
        body += "<g transform='translate(%s %s) scale(%s)'>%s</g>" % (f(cx), f(cy), f(scale), MOTIFS[motif](accent))
        tx = w * 0.66 if ratio < 150 else w * 0.64
        size = min(58.0, (w - tx) * 2 * 0.95 / (0.68 * max(len(l) for l in lines)))
        ty = h * 0.3 if len(lines) == 2 else h * 0.38
        body += title_text(lines, tx, ty, size, outline=bottom)
        body += play_button(tx, h * 0.72, min(300.0, w * 0.3), 78)
        for x, y, r in ((tx - w * 0.2, h * 0.12, 14), (tx + w * 0.22, h * 0.2, 10), (w * 0.06, h * 0.12, 12)):
            body += sparkle(x, y, r)
    else:
        scale = h / 380.0
        body += "<g transform='translate(%s %s) scale(%s)'>%s</g>" % (f(cx), f(cy), f(scale), MOTIFS[motif](accent))
        size = min(46.0, w * 0.92 / (0.68 * max(len(l) for l in lines)))
        ty = h * 0.7 if len(lines) == 1 else h * 0.66
        body += title_text(lines, w / 2, ty, size, outline=bottom)
        body += play_button(w / 2, h * 0.89, 240, 62)
        body += sparkle(w * 0.1, h * 0.1, 12) + sparkle(w * 0.88, h * 0.16, 10)
    return svg(w, h, body, gradient('bg', top, bottom))


def frame_svg(ratio):
    """A candy frame around a transparent window, with little lights."""
    h = CREATIVE_H
    w = int(round(h * 4 / 3 * ratio / 100))
    t = 16
    body = ("<path d='M 0 0 H %d V %d H 0 Z M %d %d V %d H %d V %d Z' fill='url(#stripes)' fill-rule='evenodd'/>"
            % (w, h, t, t, h - t, w - t, t))
    body += "<rect x='%s' y='%s' width='%s' height='%s' fill='none' stroke='#FFFFFF' stroke-width='3'/>" % (
        f(t - 1.5), f(t - 1.5), f(w - 2 * t + 3), f(h - 2 * t + 3))
    body += "<rect x='1.5' y='1.5' width='%s' height='%s' fill='none' stroke='#C2336F' stroke-width='3'/>" % (f(w - 3), f(h - 3))
    step = 40.0
    colours = ['#FFE066', '#FFFFFF', '#7AD3FF']
    i = 0
    for x in [t / 2 + k * step for k in range(int((w - t) / step) + 1)]:
        for y in (t / 2, h - t / 2):
            body += "<circle cx='%s' cy='%s' r='4.5' fill='%s'/>" % (f(x), f(y), colours[i % 3])
            i += 1
    for y in [t / 2 + k * step for k in range(1, int((h - t) / step))]:
        for x in (t / 2, w - t / 2):
            body += "<circle cx='%s' cy='%s' r='4.5' fill='%s'/>" % (f(x), f(y), colours[i % 3])
            i += 1
    defs = ("<pattern id='stripes' width='24' height='24' patternUnits='userSpaceOnUse' patternTransform='rotate(45)'>"
            "<rect width='24' height='24' fill='#FF6FAE'/><rect width='12' height='24' fill='#FFB3D9'/></pattern>")
    return svg(w, h, body, defs), w, h


def close_svg():
    body = "<circle cx='48' cy='51' r='40' fill='#C2336F'/>"
    body += "<circle cx='48' cy='47' r='40' fill='#FF5C9A' stroke='#FFFFFF' stroke-width='6'/>"
    body += "<path d='M 32 31 L 64 63 M 64 31 L 32 63' stroke='#FFFFFF' stroke-width='11' stroke-linecap='round'/>"
    body += "<ellipse cx='34' cy='24' rx='10' ry='6' fill='#FFFFFF' opacity='0.45' transform='rotate(-30 34 24)'/>"
    return svg(96, 96, body)


def sticker_svg():
    body = "<path d='%s' fill='#FFD23F' stroke='#FF8A00' stroke-width='6' stroke-linejoin='round'/>" % star_path(80, 80, 74, 58, 12)
    body += "<circle cx='80' cy='80' r='50' fill='#FFE680'/>"
    body += "<text x='80' y='94' %s font-size='38' text-anchor='middle' fill='#FF3D7F' stroke='#FFFFFF' stroke-width='2' transform='rotate(-12 80 80)'>NEW!</text>" % FONT
    return svg(160, 160, body)


def banner_bg_svg(horizontal):
    w, h = (780, 300) if horizontal else (300, 780)
    body = "<g clip-path='url(#tile)'><rect x='0' y='0' width='%d' height='%d' fill='url(#bg)'/>" % (w, h)
    body += dots(w, h, 'banner%d' % horizontal, 22, opacity=0.3, rmin=5, rmax=18)
    # clouds along the long edge
    for k in range(6):
        if horizontal:
            x, y = 60 + k * 135, h - 22 + (k % 2) * 8
        else:
            x, y = w - 22 + (k % 2) * 8, 60 + k * 135
        body += "<g fill='#FFFFFF' opacity='0.8'><circle cx='%s' cy='%s' r='30'/><circle cx='%s' cy='%s' r='22'/><circle cx='%s' cy='%s' r='24'/></g>" % (
            f(x), f(y), f(x + (28 if horizontal else -8)), f(y - (8 if horizontal else -26)), f(x - (28 if horizontal else 6)), f(y + (4 if horizontal else -28)))
    for x, y, r in ((0.08, 0.15, 14), (0.92, 0.2, 12), (0.5, 0.08, 10), (0.85, 0.85, 9), (0.12, 0.8, 11)):
        body += sparkle(x * w, y * h, r)
    body += "</g><rect x='5' y='5' width='%d' height='%d' rx='32' fill='none' stroke='#FFFFFF' stroke-width='8'/>" % (w - 10, h - 10)
    defs = gradient('bg', '#FFB8E0', '#9EC9FF', vertical=not horizontal)
    defs += "<clipPath id='tile'><rect x='0' y='0' width='%d' height='%d' rx='36'/></clipPath>" % (w, h)
    return svg(w, h, body, defs), w, h


# ---------------------------------------------------------------------------- data

def catalogue():
    games = []
    for i, (slug, title, motif, _, _) in enumerate(GAMES):
        h = digest('talvorn:' + slug)
        games.append({
            'id_game': 101 + i,
            'title': title,
            'key': h,
            'android_package': 'com.talvorn.' + slug.replace('_', ''),
            'ios_store_id': str(1500000000 + int(h[:8], 16) % 400000000),
            'icon': 'icon_%s.png' % slug,
            'icon_last_update': str(1709251200 + i * 86400),
            'featured': 1 if slug in FEATURED else 0,
            'priority': len(GAMES) - i,
        })
    return {'games': games}


def campaigns():
    ids = [101 + i for i in range(len(GAMES))]
    slugs = [g[0] for g in GAMES]
    inter = []
    for k, slug in enumerate(INTERSTITIAL_GAMES):
        inter.append({
            'campaign_id': 63 + k,
            'game_id': 101 + slugs.index(slug),
            'interstitial_creative_id': 9001 + k,
            'creatives': [{'ratio': r, 'picture': 'creative_%s_%d.png' % (slug, r)} for r in RATIOS],
        })
    frame = {
        'fill_width': 90, 'fill_height': 90, 'x_offset': 0, 'y_offset': 0,
        'x_align': 'center', 'y_align': 'center',
        'btn_close_x': 97, 'btn_close_y': 5, 'btn_close_scale': 100,
        'bg_color': 0x3B1F5C, 'bg_alpha': 80,
        'pic_frame': ['frame_candy_%d.png' % r for r in RATIOS],
        'pic_btn_close': ['close_candy_133.png'],
        'additional_elements': [{
            'type': 'bmp', 'bmd': 'sticker_new.png', 'xi': 6, 'yi': 9, 'x': -70, 'y': -70,
            'width': 140, 'height': 140,
            'filtersArr': [{'type': 'shadow', 'distance': 4, 'angle': 60, 'color': 0, 'alpha': 0.35,
                            'blurX': 6, 'blurY': 6}],
        }],
    }
    # Banner sets go round the games in an order that mixes the colours.
    banner_order = ids[0::2] + ids[1::2]
    return {
        'moreapps': {'campaign_id': 41, 'games': ids},
        'banners': {'campaign_id': 52, 'per_set': 3, 'games': banner_order},
        'interstitials': inter,
        'frame_template': frame,
    }


def write_json(path, data):
    with open(path, 'w', encoding='utf-8') as out:
        json.dump(data, out, indent=2, ensure_ascii=False)
        out.write('\n')


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    renderer = argv[1]
    keep = argv[argv.index('--keep-svg') + 1] if '--keep-svg' in argv else None
    os.makedirs(os.path.join(DATA, 'talvorn'), exist_ok=True)
    os.makedirs(UPLOADS, exist_ok=True)
    write_json(os.path.join(DATA, 'talvorn', 'catalogue.json'), catalogue())
    write_json(os.path.join(DATA, 'talvorn', 'campaigns.json'), campaigns())

    jobs = []  # (width, height, name, svg text)
    for game in GAMES:
        jobs.append((256, 256, 'icon_%s' % game[0], icon_svg(game)))
    for slug in INTERSTITIAL_GAMES:
        game = next(g for g in GAMES if g[0] == slug)
        for r in RATIOS:
            text = creative_svg(game, r)
            w = int(round(CREATIVE_H * 4 / 3 * r / 100))
            jobs.append((w, CREATIVE_H, 'creative_%s_%d' % (slug, r), text))
    for r in RATIOS:
        text, w, h = frame_svg(r)
        jobs.append((w, h, 'frame_candy_%d' % r, text))
    jobs.append((96, 96, 'close_candy_133', close_svg()))
    jobs.append((160, 160, 'sticker_new', sticker_svg()))
    for horizontal, name in ((True, 'banner_bg_h'), (False, 'banner_bg_v')):
        text, w, h = banner_bg_svg(horizontal)
        jobs.append((w, h, name, text))

    with tempfile.TemporaryDirectory() as tmp:
        folder = keep or tmp
        os.makedirs(folder, exist_ok=True)
        args = [renderer]
        for w, h, name, text in jobs:
            src = os.path.join(folder, name + '.svg')
            with open(src, 'w', encoding='utf-8') as out:
                out.write(text)
            args += [str(w), str(h), src, os.path.join(UPLOADS, name + '.png')]
        subprocess.run(args, check=True)
    total = sum(os.path.getsize(os.path.join(UPLOADS, n + '.png')) for _, _, n, _ in jobs)
    print('wrote %d pictures, %d bytes' % (len(jobs), total))


if __name__ == '__main__':
    main(sys.argv)
