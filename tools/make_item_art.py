#!/usr/bin/env python3
"""Writes the doll's art and the art of every outfit item.

  assets/art/doll/doll.svg     the doll: body, face, the paint guides and the paint area
  assets/art/items/catK.svg    category K (1-15): for item i
      look_i        the look on the doll layer pK (doll coordinates)
      look2_i       the look on the second layer (p1n, p4n, p7n), where the item has one
      look_i_1/_2   the two paint areas of a painted makeup item (categories 11, 13, 15)
      con_i_1/_2    the two looks of a two-look item (category 5 item 17, category 6
                    items 18, 20, 22)
      thumb_i       the panel thumbnail: centred on (0, 0), a 76 x 76 tile
      pan_i         (11, 13, 15) the eyeshadow pan, blush compact or lipstick of a thumbnail
    and the frames of the clips that follow the outfit:
      hem_1, hem_2  (cat3.svg)     the hem of top 1, loose or tucked in
      gem11_k, gem13_k (cat10.svg) a gem coloured like eyeshadow k or blush k

Doll coordinates: the figure stands on x = 100; the face is centred on (100, -120), the
soles are at y = 302. With the doll's holder at (575, 252) the dress-up framing (x -295,
y 42, scale 1.33) shows her whole and the face-care framing (x -856, y 953, scale 6.66)
fills the screen left of the item panel with her face.
The output is deterministic. Run from anywhere: python3 tools/make_item_art.py
"""
import math
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.normpath(os.path.join(HERE, '..', 'assets', 'art'))

VIEWBOX = (-100, -300, 400, 700)  # holds the doll space and the thumbnails around (0, 0)
CX = 100  # the figure's axis


# ---------------------------------------------------------------------------- numbers, paths

def f(v):
    s = '%.2f' % v
    s = s.rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def pt(p):
    return f(p[0]) + ',' + f(p[1])


def poly(pts, closed=True):
    d = 'M' + ' L'.join(pt(p) for p in pts)
    return d + ('Z' if closed else '')


def smooth(pts, closed=True, k=1.0 / 6):
    """Catmull-Rom through the points; a point with a third item True is a corner."""
    n = len(pts)
    if n < 3:
        return poly(pts, closed)

    def P(i):
        if closed:
            return pts[i % n]
        return pts[max(0, min(n - 1, i))]

    def sharp(p):
        return len(p) > 2 and p[2]

    d = 'M' + pt(pts[0])
    last = n if closed else n - 1
    for i in range(last):
        p0, p1, p2, p3 = P(i - 1), P(i), P(i + 1), P(i + 2)
        if sharp(p1):
            c1 = p1
        else:
            c1 = (p1[0] + (p2[0] - p0[0]) * k, p1[1] + (p2[1] - p0[1]) * k)
        if sharp(p2):
            c2 = p2
        else:
            c2 = (p2[0] - (p3[0] - p1[0]) * k, p2[1] - (p3[1] - p1[1]) * k)
        d += ' C' + pt(c1) + ' ' + pt(c2) + ' ' + pt(p2)
    return d + ('Z' if closed else '')


def mirror(pts):
    return [(2 * CX - p[0], p[1]) + tuple(p[2:]) for p in pts]


def mirror_rev(pts):
    return list(reversed(mirror(pts)))


def ellipse_pts(cx, cy, rx, ry, n=16, a0=0.0):
    return [(cx + rx * math.cos(a0 + 2 * math.pi * i / n), cy + ry * math.sin(a0 + 2 * math.pi * i / n)) for i in range(n)]


def star_d(cx, cy, r, inner=0.45, points=5, rot=-90):
    out = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + 180.0 * i / points)
        out.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return poly(out)


def heart_d(cx, cy, s):
    # a heart of width about 2s, centred on (cx, cy)
    return ('M%s C%s %s %s C%s %s %s C%s %s %s C%s %s %s Z' % (
        pt((cx, cy + 0.9 * s)),
        pt((cx - 0.2 * s, cy + 0.7 * s)), pt((cx - 1.0 * s, cy + 0.25 * s)), pt((cx - 1.0 * s, cy - 0.3 * s)),
        pt((cx - 1.0 * s, cy - 0.85 * s)), pt((cx - 0.25 * s, cy - 0.95 * s)), pt((cx, cy - 0.45 * s)),
        pt((cx + 0.25 * s, cy - 0.95 * s)), pt((cx + 1.0 * s, cy - 0.85 * s)), pt((cx + 1.0 * s, cy - 0.3 * s)),
        pt((cx + 1.0 * s, cy + 0.25 * s)), pt((cx + 0.2 * s, cy + 0.7 * s)), pt((cx, cy + 0.9 * s))))


def flower_d(cx, cy, r, petals=5):
    d = ''
    for i in range(petals):
        a = 2 * math.pi * i / petals - math.pi / 2
        px, py = cx + r * 0.55 * math.cos(a), cy + r * 0.55 * math.sin(a)
        d += circle_d(px, py, r * 0.45)
    return d


def circle_d(cx, cy, r):
    return ellipse_d(cx, cy, r, r)


def ellipse_d(cx, cy, rx, ry):
    k = 0.5523
    return 'M%s C%s %s %s C%s %s %s C%s %s %s C%s %s %s Z' % (
        pt((cx + rx, cy)),
        pt((cx + rx, cy + ry * k)), pt((cx + rx * k, cy + ry)), pt((cx, cy + ry)),
        pt((cx - rx * k, cy + ry)), pt((cx - rx, cy + ry * k)), pt((cx - rx, cy)),
        pt((cx - rx, cy - ry * k)), pt((cx - rx * k, cy - ry)), pt((cx, cy - ry)),
        pt((cx + rx * k, cy - ry)), pt((cx + rx, cy - ry * k)), pt((cx + rx, cy)))


def rect_d(x, y, w, h):
    return poly([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])


# ---------------------------------------------------------------------------- colours

def rgb(h):
    h = h.lstrip('#')
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def hexc(c):
    return '#%02x%02x%02x' % tuple(max(0, min(255, int(round(v * 255)))) for v in c)


def mix(a, b, t):
    ca, cb = rgb(a), rgb(b)
    return hexc(tuple(x + (y - x) * t for x, y in zip(ca, cb)))


def dark(c, t=0.35):
    return mix(c, '#3a1f3d', t)


def light(c, t=0.45):
    return mix(c, '#ffffff', t)


# A bright palette used by most categories; each entry is a main colour.
PALETTE = [
    '#ff6fa8', '#ff8c42', '#ffd23f', '#7bd389', '#3ec1d3', '#5b8def', '#a26bf0', '#f25f5c',
    '#ffa5c9', '#9ad1ff', '#c3f584', '#ffe0a3', '#b388eb', '#ff7aa2', '#4ecdc4', '#ffffff',
    '#2f3e8f', '#e84a8a', '#ffb347', '#86e3ce', '#d0a9f5', '#ff4f79', '#f7d774', '#6ec6ff',
    '#9b5de5', '#00bbf9', '#f15bb5', '#fee440', '#00f5d4', '#ff99c8', '#a9def9', '#e4c1f9',
    '#d4a373', '#ef476f', '#06d6a0', '#118ab2', '#ffd6a5', '#caffbf',
]


# ---------------------------------------------------------------------------- the document

class Doc:
    def __init__(self):
        self.defs = []
        self.body = []
        self.keys = {}
        self.count = 0

    def _id(self, prefix):
        self.count += 1
        return '%s%d' % (prefix, self.count)

    def lgrad(self, stops, x1=0, y1=0, x2=0, y2=1):
        key = ('l', tuple(stops), x1, y1, x2, y2)
        if key in self.keys:
            return 'url(#%s)' % self.keys[key]
        gid = self._id('g')
        st = ''.join('<stop offset="%s" stop-color="%s"%s/>' % (
            f(o), c, '' if a == 1 else ' stop-opacity="%s"' % f(a)) for o, c, a in norm_stops(stops))
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>' % (
            gid, f(x1), f(y1), f(x2), f(y2), st))
        self.keys[key] = gid
        return 'url(#%s)' % gid

    def rgrad(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
        key = ('r', tuple(stops), cx, cy, r, fx, fy)
        if key in self.keys:
            return 'url(#%s)' % self.keys[key]
        gid = self._id('g')
        st = ''.join('<stop offset="%s" stop-color="%s"%s/>' % (
            f(o), c, '' if a == 1 else ' stop-opacity="%s"' % f(a)) for o, c, a in norm_stops(stops))
        extra = ''
        if fx is not None:
            extra = ' fx="%s" fy="%s"' % (f(fx), f(fy))
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>' % (
            gid, f(cx), f(cy), f(r), extra, st))
        self.keys[key] = gid
        return 'url(#%s)' % gid

    def pattern(self, kind, color, size=9.0, opacity=0.85):
        """A tiling motif in user space: dots, stripes, checks, stars, hearts, flowers."""
        key = ('p', kind, color, size, opacity)
        if key in self.keys:
            return 'url(#%s)' % self.keys[key]
        pid = self._id('p')
        s = size
        if kind == 'dots':
            inner = '<circle cx="%s" cy="%s" r="%s"/><circle cx="0" cy="0" r="%s"/><circle cx="%s" cy="0" r="%s"/>' \
                    '<circle cx="0" cy="%s" r="%s"/><circle cx="%s" cy="%s" r="%s"/>' % (
                        f(s / 2), f(s / 2), f(s * 0.18), f(s * 0.18), f(s), f(s * 0.18), f(s), f(s * 0.18), f(s), f(s),
                        f(s * 0.18))
        elif kind == 'stripes':
            inner = '<rect x="0" y="0" width="%s" height="%s"/>' % (f(s), f(s * 0.42))
        elif kind == 'vstripes':
            inner = '<rect x="0" y="0" width="%s" height="%s"/>' % (f(s * 0.42), f(s))
        elif kind == 'checks':
            inner = '<rect x="0" y="0" width="%s" height="%s" fill-opacity=".5"/><rect x="0" y="0" width="%s" height="%s" fill-opacity=".5"/>' % (
                f(s / 2), f(s), f(s), f(s / 2))
        elif kind == 'stars':
            inner = '<path d="%s"/><path d="%s"/>' % (star_d(s * 0.3, s * 0.3, s * 0.22), star_d(s * 0.8, s * 0.8, s * 0.16))
        elif kind == 'hearts':
            inner = '<path d="%s"/><path d="%s"/>' % (heart_d(s * 0.28, s * 0.3, s * 0.16), heart_d(s * 0.78, s * 0.8, s * 0.13))
        elif kind == 'flowers':
            inner = '<path d="%s"/><circle cx="%s" cy="%s" r="%s" fill="#ffe66d"/>' % (
                flower_d(s * 0.5, s * 0.5, s * 0.34), f(s * 0.5), f(s * 0.5), f(s * 0.1))
        elif kind == 'zigzag':
            inner = '<path d="M0,%s L%s,%s L%s,%s" fill="none" stroke="%s" stroke-width="%s"/>' % (
                f(s * 0.6), f(s / 2), f(s * 0.25), f(s), f(s * 0.6), color, f(s * 0.16))
        else:
            raise ValueError(kind)
        self.defs.append('<pattern id="%s" width="%s" height="%s" patternUnits="userSpaceOnUse">'
                         '<g fill="%s" fill-opacity="%s" stroke-opacity="%s">%s</g></pattern>' % (pid, f(s), f(s), color, f(opacity), f(opacity), inner))
        self.keys[key] = pid
        return 'url(#%s)' % pid

    def add(self, eid, content):
        self.body.append('<g id="%s">%s</g>' % (eid, content))

    def write(self, path):
        vb = VIEWBOX
        text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                'width="%s" height="%s" viewBox="%s %s %s %s">\n'
                '<!-- written by tools/make_item_art.py -->\n<defs>\n%s\n</defs>\n%s\n</svg>\n') % (
            f(vb[2]), f(vb[3]), f(vb[0]), f(vb[1]), f(vb[2]), f(vb[3]), '\n'.join(self.defs), '\n'.join(self.body))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as fh:
            fh.write(text)


def norm_stops(stops):
    out = []
    for s in stops:
        if len(s) == 2:
            out.append((s[0], s[1], 1))
        else:
            out.append(s)
    return out


_OPACITY = re.compile(r' opacity="([^"]+)"')
_PAIRS = re.compile(r'(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)')


def centred(d):
    """The path moved so that its own origin lies at the centre of its points, and that centre.
    librsvg sometimes measures a stroked path as if it reached its coordinate origin; with the
    origin inside the path the measure is right."""
    xs, ys = [], []
    for a, b in _PAIRS.findall(d):
        xs.append(float(a))
        ys.append(float(b))
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    moved = _PAIRS.sub(lambda m: pt((float(m.group(1)) - cx, float(m.group(2)) - cy)), d)
    return moved, cx, cy


def path(d, fill='none', stroke=None, sw=1.2, extra=''):
    # Group opacity would make librsvg measure the element in the wrong place: the same
    # look comes from fill and stroke opacity.
    extra = _OPACITY.sub(r' fill-opacity="\1" stroke-opacity="\1"', extra)
    wrap = None
    if stroke:
        d, cx, cy = centred(d)
        wrap = (cx, cy)
    s = '<path d="%s" fill="%s"' % (d, fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (stroke, f(sw))
    s += extra + '/>'
    if wrap:
        s = '<g transform="translate(%s %s)">%s</g>' % (f(wrap[0]), f(wrap[1]), s)
    return s


def piece(doc, d, color, pattern=None, pcolor=None, stroke=True, shine=True, grad=None):
    """A garment piece: gradient fill, optional motif, outline."""
    fill = grad or doc.lgrad([(0, light(color, 0.35)), (1, color)])
    out = path(d, fill)
    if pattern:
        out += path(d, doc.pattern(pattern, pcolor or motif_colour(color)))
    if stroke:
        out += path(d, 'none', dark(color, 0.45), 1.1)
    return out


def motif_colour(c):
    r, g, b = rgb(c)
    lum = 0.3 * r + 0.59 * g + 0.11 * b
    return '#ffffff' if lum < 0.72 else dark(c, 0.5)


# ---------------------------------------------------------------------------- the figure

SKIN = '#ffe4d2'
SKIN_SHADE = '#f9c9b0'
SKIN_LINE = '#dd9c84'
CAP_HAIR = '#6d4030'

ARM_S = (74.0, -38.0)  # left shoulder joint (the right arm mirrors it)
ARM_W = (53.0, 48.0)   # left wrist


def arm_at(t, side=-1, widen=0.0):
    """Centre, outer and inner point of the arm at t (0 shoulder .. 1 wrist); side -1 left."""
    dx, dy = ARM_W[0] - ARM_S[0], ARM_W[1] - ARM_S[1]
    length = math.hypot(dx, dy)
    d = (dx / length, dy / length)
    n = (-d[1], d[0])  # points away from the body on the left arm
    w = 9.4 - 3.6 * t + widen
    c = (ARM_S[0] + dx * t, ARM_S[1] + dy * t)
    outer = (c[0] + n[0] * w, c[1] + n[1] * w)
    inner = (c[0] - n[0] * w, c[1] - n[1] * w)
    if side > 0:
        c, outer, inner = (2 * CX - c[0], c[1]), (2 * CX - outer[0], outer[1]), (2 * CX - inner[0], inner[1])
    return c, outer, inner


def arm_outline(side=-1):
    ts = [0.0, 0.3, 0.65, 1.0]
    outer = [arm_at(t, side)[1] for t in ts]
    inner = [arm_at(t, side)[2] for t in ts]
    return outer + list(reversed(inner))


def sleeve_outline(t0, t1, side=-1, widen=1.6, flare=0.0, puff=0.0):
    """A sleeve over the arm from t0 to t1; flare widens the cuff, puff rounds the top."""
    pts = []
    n = 4
    for i in range(n + 1):
        t = t0 + (t1 - t0) * i / n
        extra = widen + flare * (i / n) ** 2 + puff * math.sin(math.pi * i / n)
        pts.append(arm_at(t, side, extra)[1])
    inner = []
    for i in range(n + 1):
        t = t0 + (t1 - t0) * i / n
        extra = widen + flare * (i / n) ** 2 + puff * math.sin(math.pi * i / n) * 0.4
        inner.append(arm_at(t, side, extra)[2])
    # the cuff is a corner on both sides
    pts[-1] = pts[-1] + (True,)
    inner[-1] = inner[-1] + (True,)
    return pts + list(reversed(inner))


def sym(left_half):
    """A closed outline symmetric about the axis, from its left half (points on the axis are
    taken once)."""
    right = [p for p in mirror_rev(left_half) if abs(p[0] - CX) > 1e-6]
    return left_half + right


TORSO_L = [(91, -55, True), (80, -54), (70.5, -50.5), (65.5, -43), (66.5, -35), (74.5, -27), (79, -5), (80.5, 12),
           (77, 32), (74, 48), (80, 62), (100, 67)]
LEG_L = [(73.5, 42), (73.5, 100), (76.5, 170), (78.5, 205), (83, 255), (84.5, 280, True), (96, 281, True),
         (97, 250), (97.5, 205), (97.8, 170), (99, 100), (100, 67), (100, 42)]
FOOT_L = [(83, 277), (96.5, 277), (100, 292), (97, 302), (80, 302.5), (76.5, 294)]
KNEE_Y = 170
ANKLE_Y = 280
SOLE_Y = 302
WAIST_Y = 12
HIP_Y = 48
CROTCH_Y = 71
SHOULDER_Y = -54
HEAD = [(100, -171), (131, -164), (146, -136), (144.5, -105), (131, -80), (100, -68.5), (69, -80), (55.5, -105),
        (54, -136), (69, -164)]

EYE_L = (80.0, -117.0)
EYE_R = (120.0, -117.0)
EYE_RX, EYE_RY = 11.5, 13.0
IRIS_R = 9.2


def eye_top_arc(cx, cy, from_left=True):
    """The upper half of the eye outline as a path segment (no M), outer to inner or back."""
    k = 0.5523
    a = (cx - EYE_RX, cy)
    b = (cx + EYE_RX, cy)
    top = (cx, cy - EYE_RY)
    if from_left:
        return 'C%s %s %s C%s %s %s' % (pt((a[0], a[1] - EYE_RY * k)), pt((cx - EYE_RX * k, top[1])), pt(top),
                                        pt((cx + EYE_RX * k, top[1])), pt((b[0], b[1] - EYE_RY * k)), pt(b))
    return 'C%s %s %s C%s %s %s' % (pt((b[0], b[1] - EYE_RY * k)), pt((cx + EYE_RX * k, top[1])), pt(top),
                                    pt((cx - EYE_RX * k, top[1])), pt((a[0], a[1] - EYE_RY * k)), pt(a))


def eyeshadow_d(side):
    """The lid above one eye, from the eye's upper edge to under the brow."""
    cx, cy = EYE_L if side < 0 else EYE_R
    s = -1 if side < 0 else 1  # the outer corner lies towards s
    outer = cx + s * EYE_RX
    inner = cx - s * EYE_RX
    # start at the outer corner, along the eye's top to the inner corner, back along the brow side
    arc = eye_top_arc(cx, cy, from_left=(side < 0))
    back = 'C%s %s %s C%s %s %s' % (pt((inner - s * 0.5, cy - 13)), pt((cx - s * 5, cy - 24.5)), pt((cx + s * 1, cy - 24.5)),
                                    pt((cx + s * 9, cy - 24.5)), pt((outer + s * 4, cy - 15)), pt((outer + s * 3, cy - 3)))
    return 'M%s %s %s Z' % (pt((outer, cy)), arc, back)


def blush_d(side):
    cx = 72.5 if side < 0 else 127.5
    return ellipse_d(cx, -95.5, 10, 6.5)


MOUTH_Y = -88.5


def upper_lip_d():
    return ('M88,-88.5 C91.5,-90.5 94.5,-93.2 97.2,-92.8 C98.6,-92.6 99.4,-91.6 100,-91.2 '
            'C100.6,-91.6 101.4,-92.6 102.8,-92.8 C105.5,-93.2 108.5,-90.5 112,-88.5 Q100,-84.6 88,-88.5 Z')


def lower_lip_d():
    return 'M88,-88.5 Q100,-84.6 112,-88.5 C110.5,-82.6 105.5,-79.6 100,-79.6 C94.5,-79.6 89.5,-82.6 88,-88.5 Z'


def hair_cap_d():
    return ('M53.5,-128 C51,-160 74,-183.5 100,-183.5 C126,-183.5 149,-160 146.5,-128 '
            'C143,-143 134,-152 121,-154 C112,-155.5 105,-152 101,-157 C96,-151 86,-154.5 78,-153 '
            'C66,-151 57,-142 53.5,-128 Z')


def arc_pts(cx, cy, rx, ry, a0, a1, n=8):
    """Points on an ellipse from angle a0 to a1 (degrees; y grows downwards)."""
    out = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


def lash_d(cx, cy):
    """The upper lash line of one eye: thick over the top, flicked at the outer corner."""
    s = -1 if cx < CX else 1
    # along the eye's top from the inner corner to the outer corner
    if s < 0:
        top = arc_pts(cx, cy, EYE_RX, EYE_RY, 360, 180, 10)
    else:
        top = arc_pts(cx, cy, EYE_RX, EYE_RY, 180, 360, 10)
    top = top[1:]
    oc = (cx + s * EYE_RX, cy)
    flick = (oc[0] + s * 5.5, cy - 8.5, True)
    if s < 0:
        back = arc_pts(cx, cy - 0.6, EYE_RX + 1.6, EYE_RY + 2.6, 195, 345, 8)
    else:
        back = list(reversed(arc_pts(cx, cy - 0.6, EYE_RX + 1.6, EYE_RY + 2.6, 195, 345, 8)))
    inner = (cx - s * EYE_RX, cy - 1.0, True)
    pts = [inner] + top[:-1] + [(oc[0] + s * 0.5, cy - 1.5), flick] + back + [(cx - s * (EYE_RX - 0.3), cy - 5.5)]
    return smooth(pts)


def write_doll():
    doc = Doc()
    skin = doc.lgrad([(0, SKIN), (1, SKIN_SHADE)], 0, 0, 1, 0)
    skin_v = doc.lgrad([(0, SKIN), (1, SKIN_SHADE)])
    body = []
    # legs and feet
    for side in (-1, 1):
        leg = LEG_L if side < 0 else mirror(LEG_L)
        body.append(path(smooth(leg), skin_v, SKIN_LINE, 1.1))
        foot = FOOT_L if side < 0 else mirror(FOOT_L)
        body.append(path(smooth(foot), skin_v, SKIN_LINE, 1.1))
        kx = 87 if side < 0 else 113
        body.append(path('M%s Q%s %s' % (pt((kx - 4, KNEE_Y + 2)), pt((kx, KNEE_Y + 5)), pt((kx + 4, KNEE_Y + 2))),
                         'none', SKIN_LINE, 0.8))
    # arms and hands
    for side in (-1, 1):
        body.append(path(smooth(arm_outline(side)), skin, SKIN_LINE, 1.1))
        c, _, _ = arm_at(1.1, side)
        body.append(path(smooth(ellipse_pts(c[0], c[1] + 2, 6.6, 8.2, 12)), skin, SKIN_LINE, 1.1))
    # torso, neck
    body.append(path(smooth(sym(TORSO_L)), skin, SKIN_LINE, 1.1))
    body.append(path(rect_d(91, -84, 18, 34), skin_v))
    body.append(path('M91,-80 L91,-54.5 M109,-80 L109,-54.5', 'none', SKIN_LINE, 1.0))
    body.append(path(ellipse_d(100, -72, 9, 4), SKIN_SHADE))
    # the base clothes: a white vest and pink shorts
    vest = sym([(86.5, -52.5, True), (84, -51), (78.5, -33), (79.5, -5), (80.8, 24, True), (100, 26)])
    body.append(path(smooth(vest), doc.lgrad([(0, '#ffffff'), (1, '#efe9ff')]), '#c9b8e8', 1.0))
    body.append(path('M88.5,-51.5 Q100,-33 111.5,-51.5', 'none', '#c9b8e8', 1.0))
    body.append(path(heart_d(100, -20, 3.2), '#ff8fb8'))
    shorts = sym([(80.6, 18, True), (77, 34), (73.6, 56, True), (98.5, 67, True), (100, 64)])
    body.append(path(smooth(shorts), doc.lgrad([(0, '#ffc4dc'), (1, '#ff9cc5')]), '#e173a2', 1.0))
    body.append(path('M80.4,23 Q100,26 119.6,23', 'none', '#e173a2', 0.8))
    # ears and head
    for side in (-1, 1):
        ex = 54.5 if side < 0 else 145.5
        body.append(path(ellipse_d(ex, -116, 6.5, 9.5), skin, SKIN_LINE, 1.0))
        body.append(path(ellipse_d(ex - side * 0.5, -116, 3, 5), SKIN_SHADE))
    face = doc.rgrad([(0, '#fff1e8'), (0.7, SKIN), (1, SKIN_SHADE)], 0.5, 0.45, 0.6)
    body.append(path(smooth(HEAD), face, SKIN_LINE, 1.1))
    # a faint natural blush
    for bx in (72.5, 127.5):
        body.append(path(ellipse_d(bx, -95.5, 9, 5.5), doc.rgrad([(0, '#ffabb5', 0.6), (1, '#ffabb5', 0)])))
    # the hair, pulled back under a soft spa headband with a bow
    body.append(path(hair_cap_d(), doc.lgrad([(0, '#9a6048'), (1, CAP_HAIR)]), '#5c3527', 1.0))
    body.append(path('M74,-172 Q88,-179 102,-179', 'none', '#b57d64', 2.2, ' opacity=".8"'))
    band = 'M52.5,-138 C56,-172 78,-170.5 100,-170.5 C122,-170.5 144,-172 147.5,-138 C141,-160 124,-163 100,-163 C76,-163 59,-160 52.5,-138 Z'
    body.append(path(band, doc.lgrad([(0, '#ffb8d6'), (1, '#ff86bb')]), '#e0609a', 0.9))
    body.append(path(band, doc.pattern('dots', '#ffffff', 5.0, 0.9)))
    body.append(bow(doc, 128, -170, 9, '#ff86bb'))
    doc.add('body', ''.join(body))

    # eyes: whites, the natural iris, the lips under any lipstick
    eyes = []
    for (cx, cy) in (EYE_L, EYE_R):
        eyes.append(path(ellipse_d(cx, cy, EYE_RX, EYE_RY), doc.lgrad([(0, '#e3e6f3'), (0.45, '#ffffff')]), '#caa9a6', 0.6))
        ix = cx + (0.5 if cx < CX else -0.5)
        eyes.append(path(circle_d(ix, cy + 2, IRIS_R), iris_fill(doc, '#8b5a3c'), '#5a3424', 0.7))
    eyes.append(path(upper_lip_d(), doc.lgrad([(0, '#f7aab4'), (1, '#ee8f9d')])))
    eyes.append(path(lower_lip_d(), doc.lgrad([(0, '#f39aa6'), (1, '#f7b4bd')])))
    doc.add('eyes', ''.join(eyes))

    # lines over all makeup: pupils, highlights, lashes, brows, nose, mouth
    lines = []
    for (cx, cy) in (EYE_L, EYE_R):
        s = -1 if cx < CX else 1  # towards the outer corner
        ix = cx - s * 0.5
        lines.append(path(circle_d(ix, cy + 2, 4.4), '#2b1a2e'))
        lines.append(path(ellipse_d(ix - s * 3.2, cy - 2.5, 3.1, 3.6), '#ffffff'))
        lines.append(path(circle_d(ix + s * 3.0, cy + 6, 1.5), '#ffffff'))
        lines.append(path(circle_d(ix - s * 0.5, cy + 7.2, 0.8), '#ffffff', extra=' opacity=".8"'))
        lines.append(path(lash_d(cx, cy), '#3a2430'))
        oc = cx + s * EYE_RX
        for (dx, dy, ex, ey) in ((-3.5, -11.8, -1.5, -16.5), (0.2, -8.6, 3.8, -12.2)):
            lines.append(path('M%s Q%s %s' % (pt((oc + s * dx, cy + dy)), pt((oc + s * (dx + 1.5), cy + ey + 1)), pt((oc + s * ex, cy + ey))),
                              'none', '#3a2430', 1.3))
        lines.append(path('M%s Q%s %s' % (pt((oc - s * 1, cy + 5)), pt((oc - s * 4, cy + 10.5)), pt((cx + s * 2, cy + 12.6))),
                          'none', '#c48a86', 0.7))
        bx0, bx1 = cx - s * 9, cx + s * 10
        lines.append(path('M%s Q%s %s' % (pt((bx0, -143.5)), pt((cx + s * 1, -150.5)), pt((bx1, -146))), 'none', '#8e5a45', 2.3))
    lines.append(path('M97.6,-101 Q100,-98.8 102.4,-101', 'none', '#d08e7c', 1.3))
    lines.append(path(ellipse_d(100.8, -104.5, 1.4, 2.2), '#ffffff', extra=' opacity=".55"'))
    lines.append(path('M88,-88.5 Q100,-84.6 112,-88.5', 'none', '#b8566a', 1.1))
    lines.append(path('M86.8,-89.6 Q87.6,-88.4 88.4,-87.6 M113.2,-89.6 Q112.4,-88.4 111.6,-87.6', 'none', '#b8566a', 0.9))
    lines.append(path(ellipse_d(97.5, -90.8, 2.2, 0.8), '#ffffff', extra=' opacity=".45"'))
    doc.add('lines', ''.join(lines))

    # paint guides: dashed outlines of the areas of the painted makeup
    def guide(d):
        return (path(d, '#ffffff', extra=' fill-opacity=".22"') +
                path(d, 'none', '#ffffff', 1.6, ' stroke-dasharray="2.6 2" opacity=".95"') +
                path(d, 'none', '#ff4f9a', 0.7, ' stroke-dasharray="2.6 2"'))
    doc.add('guide11_1', guide(eyeshadow_d(-1)))
    doc.add('guide11_2', guide(eyeshadow_d(1)))
    doc.add('guide13_1', guide(blush_d(-1)))
    doc.add('guide13_2', guide(blush_d(1)))
    doc.add('guide15_1', guide(upper_lip_d()))
    doc.add('guide15_2', guide(lower_lip_d()))
    doc.write(os.path.join(ART, 'doll', 'doll.svg'))


def bow(doc, cx, cy, s, color, angle=0):
    """A ribbon bow of half-width s."""
    g = doc.lgrad([(0, light(color, 0.35)), (1, color)])
    line = dark(color, 0.4)
    left = smooth([(cx, cy), (cx - s * 0.55, cy - s * 0.55), (cx - s, cy - s * 0.45), (cx - s * 1.02, cy + s * 0.1),
                   (cx - s * 0.8, cy + s * 0.55), (cx - s * 0.4, cy + s * 0.35)])
    right = smooth(mirror_about(cx, [(cx, cy), (cx - s * 0.55, cy - s * 0.55), (cx - s, cy - s * 0.45), (cx - s * 1.02, cy + s * 0.1),
                                     (cx - s * 0.8, cy + s * 0.55), (cx - s * 0.4, cy + s * 0.35)]))
    tails = poly([(cx - s * 0.15, cy + s * 0.1), (cx - s * 0.55, cy + s * 1.05), (cx - s * 0.3, cy + s * 0.95),
                  (cx, cy + s * 0.3), (cx + s * 0.3, cy + s * 0.95), (cx + s * 0.55, cy + s * 1.05), (cx + s * 0.15, cy + s * 0.1)])
    knot = ellipse_d(cx, cy + s * 0.02, s * 0.24, s * 0.28)
    if angle:
        tails, left, right, knot = (rotated(d, angle, cx, cy) for d in (tails, left, right, knot))
    out = path(tails, g, line, 0.8) + path(left, g, line, 0.8) + path(right, g, line, 0.8)
    out += path(knot, light(color, 0.15), line, 0.8)
    return out


def rotated(d, angle, cx, cy):
    """Path data turned by angle degrees about (cx, cy)."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def turn(m):
        x, y = float(m.group(1)) - cx, float(m.group(2)) - cy
        return pt((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return _PAIRS.sub(turn, d)


def mirror_about(ax, pts):
    return [(2 * ax - p[0], p[1]) + tuple(p[2:]) for p in pts]


def iris_fill(doc, c):
    return doc.rgrad([(0, light(c, 0.55)), (0.55, c), (1, dark(c, 0.45))], 0.5, 0.62, 0.55)


# ---------------------------------------------------------------------------- items

_PAIR = re.compile(r'(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)')


def bbox_of(content):
    xs, ys = [], []
    for m in re.finditer(r'(?:<g transform="translate\(([-\d.]+) ([-\d.]+)\)">)?<path d="([^"]+)"', content):
        ox, oy = (float(m.group(1)), float(m.group(2))) if m.group(1) else (0.0, 0.0)
        for a, b in _PAIR.findall(m.group(3)):
            xs.append(float(a) + ox)
            ys.append(float(b) + oy)
    return min(xs), min(ys), max(xs), max(ys)


class ItemDoc(Doc):
    def __init__(self, cat):
        super().__init__()
        self.cat = cat
        self.content = {}

    def look(self, eid, content):
        self.add(eid, content)
        self.content[eid] = content

    def has(self, eid):
        return eid in self.content

    def thumb(self, i, parts, bbox=None, max_scale=5.0, box=60.0):
        """parts: element ids (drawn by reference) or ('raw', svg) pieces, bottom first."""
        raw = ''
        for p in parts:
            raw += self.content[p] if isinstance(p, str) else p[1]
        x0, y0, x1, y1 = bbox or bbox_of(raw)
        w, h = max(1e-3, x1 - x0), max(1e-3, y1 - y0)
        s = min(box / w, box / h, max_scale)
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        inner = ''
        for p in parts:
            inner += '<use xlink:href="#%s"/>' % p if isinstance(p, str) else p[1]
        tile = self.lgrad([(0, '#ffffff'), (1, '#ffe6f2')])
        back = '<path d="%s" fill="%s" stroke="#ffb0d2" stroke-width="2"/>' % (round_rect_d(-38, -38, 76, 76, 14), tile)
        self.add('thumb_%d' % i, back + '<g transform="scale(%s) translate(%s %s)">%s</g>' % (f(s), f(-cx), f(-cy), inner))


def round_rect_d(x, y, w, h, r):
    k = 0.5523 * r
    return ('M%s L%s C%s %s %s L%s C%s %s %s L%s C%s %s %s L%s C%s %s %s Z' % (
        pt((x + r, y)), pt((x + w - r, y)), pt((x + w - r + k, y)), pt((x + w, y + r - k)), pt((x + w, y + r)),
        pt((x + w, y + h - r)), pt((x + w, y + h - r + k)), pt((x + w - r + k, y + h)), pt((x + w - r, y + h)),
        pt((x + r, y + h)), pt((x + r - k, y + h)), pt((x, y + h - r + k)), pt((x, y + h - r)),
        pt((x, y + r)), pt((x, y + r - k)), pt((x + r - k, y)), pt((x + r, y))))


def head_silhouette():
    """A plain face for the hair thumbnails."""
    out = path(smooth(HEAD), SKIN, SKIN_LINE, 1.0)
    for (cx, cy) in (EYE_L, EYE_R):
        out += path(ellipse_d(cx, cy + 1, 6, 7.5), '#4a2f3a') + path(circle_d(cx + 2, cy - 2, 2.2), '#ffffff')
    out += path('M92,-88 Q100,-82 108,-88', 'none', '#d0607a', 2.0)
    for bx in (72.5, 127.5):
        out += path(ellipse_d(bx, -95.5, 7, 4), '#ffb3c1')
    return out


# --- category 1: hair (front on p1, back on p1n)

HAIR_COLOURS = ['#3d3242', '#6b4330', '#8e5a3a', '#b8693c', '#d9a05b', '#f3cf7a', '#f4e4c1', '#e0793f',
                '#a03d38', '#ff92c6', '#b79cf2', '#78b6ff', '#74d9bc', '#8c5bd4', '#d5d9e6', 'rainbow']


def hair_fill(doc, c):
    if c == 'rainbow':
        return doc.lgrad([(0, '#ff7eb3'), (0.25, '#ffc46b'), (0.5, '#fff176'), (0.72, '#7fe0a8'), (1, '#7ab8ff')], 0, 0, 1, 0)
    return doc.lgrad([(0, light(c, 0.3)), (0.5, c), (1, dark(c, 0.15))])


def hair_line(c):
    return '#8a5a9a' if c == 'rainbow' else dark(c, 0.5)


def hair_shine(c):
    return '#ffffff' if c == 'rainbow' else light(c, 0.55)


def fringe(kind):
    """The hairline from the right temple to the left temple."""
    if kind == 'blunt':
        pts = [(150, -122), (146.5, -141), (139, -150, True)]
        x = 139
        while x > 62:
            x -= 7.7
            pts.append((x + 3.85, -147.2))
            pts.append((x, -150.6, True))
        pts += [(57, -140), (50, -122)]
        return pts
    if kind == 'wispy':
        pts = [(150, -122), (147, -138), (141, -147, True)]
        xs = [132, 124, 115, 106, 97, 88, 79, 70, 62]
        for j, x in enumerate(xs):
            pts.append((x + 4.5, -151.5))
            pts.append((x, -145.5 - (j % 2) * 2.0, True))
        pts += [(56, -138), (50, -122)]
        return pts
    if kind == 'side':
        return [(150, -121), (147, -138), (139, -151), (126, -158.5, True), (118, -155), (104, -155.5, True), (96, -151),
                (86, -148.5, True), (80, -146), (70, -141, True), (64, -136), (57, -130, True), (53, -126), (50, -120)]
    if kind == 'curtain':
        return [(150, -120), (148, -130, True), (141, -138), (128, -148), (112, -153), (101, -156.5, True), (99, -156.5, True),
                (88, -153), (72, -147), (59, -138), (52, -130, True), (50, -120)]
    raise ValueError(kind)


def hair_cap(kind):
    top = [(50, -122, True), (47, -150), (58, -178), (80, -191.5), (100, -193.5), (120, -191.5), (142, -178), (153, -150)]
    fr = fringe(kind)
    return smooth(top + [fr[0][:2] + (True,)] + fr[1:-1])


def lock(side, bottom, width=10.0, curl=0.0):
    """A lock of hair in front of the ear, from the temple down to `bottom`."""
    s = side
    pts = [(100 + s * 44, -143), (100 + s * 54.5, -141), (100 + s * 57.5, -114), (100 + s * (56.5 + curl), bottom - 14),
           (100 + s * (52 + curl), bottom, True), (100 + s * (57.5 - width), bottom - 18), (100 + s * 47.5, -112),
           (100 + s * 45, -128)]
    return smooth(pts)


def write_cat1():
    doc = ItemDoc(1)
    templates = ['long', 'bob', 'twintails', 'ponytail', 'curly', 'bun', 'braids', 'pixie', 'sidepony', 'wavy']
    fr = {'long': 'blunt', 'bob': 'side', 'twintails': 'blunt', 'ponytail': 'curtain', 'curly': 'wispy',
          'bun': 'curtain', 'braids': 'blunt', 'pixie': 'side', 'sidepony': 'wispy', 'wavy': 'curtain'}
    for i in range(1, 39):
        t = templates[(i - 1) % len(templates)]
        c = HAIR_COLOURS[((i - 1) * 3 + (i - 1) // 10) % len(HAIR_COLOURS)]
        fill, line, shine = hair_fill(doc, c), hair_line(c), hair_shine(c)
        front, back = '', ''

        def hp(d, sw=1.1):
            return path(d, fill, line, sw)

        # back volume
        if t == 'long':
            back = hp(smooth([(100, -194), (140, -186), (156, -150), (158, -90), (160, -20), (156, 30), (140, 42, True),
                              (124, 34), (100, 38), (76, 34), (60, 42, True), (44, 30), (40, -20), (42, -90), (44, -150), (60, -186)]))
        elif t in ('bob', 'pixie', 'bun', 'braids', 'sidepony'):
            low = {'bob': -72, 'pixie': -104, 'bun': -96, 'braids': -92, 'sidepony': -94}[t]
            back = hp(smooth([(100, -194), (140, -186), (156, -150), (158, low + 22), (150, low, True), (100, low + 4),
                              (50, low, True), (42, low + 22), (44, -150), (60, -186)]))
        elif t == 'twintails':
            for s in (-1, 1):
                tail = [(100 + s * 46, -160), (100 + s * 62, -158), (100 + s * 74, -132), (100 + s * 76, -92),
                        (100 + s * 70, -52), (100 + s * 60, -26, True), (100 + s * 62, -52), (100 + s * 63, -94),
                        (100 + s * 58, -128), (100 + s * 48, -140)]
                back += hp(smooth(tail))
            back += hp(smooth([(100, -194), (140, -186), (155, -150), (152, -112), (100, -108), (48, -112), (45, -150), (60, -186)]))
        elif t == 'ponytail':
            back = hp(smooth([(112, -192), (150, -196), (172, -170), (176, -120), (168, -70), (156, -30, True), (160, -74),
                              (158, -124), (148, -160), (126, -170)]))
            back += hp(smooth([(100, -194), (140, -186), (155, -150), (152, -104), (100, -100), (48, -104), (45, -150), (60, -186)]))
        elif t == 'curly':
            outline = []
            for j in range(19):
                a = math.radians(200 + j * (140 / 18.0))
                outline.append((100 + 70 * math.cos(a), -150 + 62 * math.sin(a)))
            curls = ''
            for y in range(-150, 31, 18):
                for s in (-1, 1):
                    curls += path(circle_d(100 + s * (56 + 4 * math.sin(y / 13.0)), y, 13), fill, line, 1.0)
            back = curls + hp(smooth([(100, -200), (146, -190), (166, -150), (150, -100), (100, -96), (50, -100), (34, -150), (54, -190)]))
            back += ''.join(path(circle_d(100 + s * 30, 20, 14), fill, line, 1.0) for s in (-1, 1))
        elif t == 'wavy':
            pts = [(100, -194), (140, -186), (156, -150), (162, -112), (156, -84), (164, -56), (156, -30, True), (136, -40),
                   (100, -44), (64, -40), (44, -30, True), (36, -56), (44, -84), (38, -112), (44, -150), (60, -186)]
            back = hp(smooth(pts))
        # front: cap with its fringe, locks, extras
        cap = hair_cap(fr[t])
        front += path(hair_cap_d(), fill)  # covers the doll's own hair under any fringe
        front += hp(cap)
        front += path('M66,-176 Q84,-188 104,-188', 'none', shine, 3.2, ' opacity=".55"')
        front += path('M122,-184 Q132,-180 138,-172', 'none', shine, 2.2, ' opacity=".45"')
        if t in ('long', 'wavy', 'curly'):
            for s in (-1, 1):
                front += hp(lock(s, -40 if t != 'curly' else -60, 11, 2 if t == 'wavy' else 0))
        elif t in ('bob',):
            for s in (-1, 1):
                front += hp(lock(s, -80, 12, -3))
        elif t in ('pixie', 'ponytail', 'bun', 'twintails', 'braids', 'sidepony'):
            for s in (-1, 1):
                front += hp(lock(s, -100 if t != 'pixie' else -112, 8))
        if t == 'twintails':
            for s in (-1, 1):
                front += path(circle_d(100 + s * 52, -154, 6), '#ff6fa8', '#c9407a', 1.0)
                front += path(circle_d(100 + s * 52 - 1.5, -156, 2), '#ffffff', extra=' opacity=".7"')
        if t == 'ponytail':
            front += path(ellipse_d(133, -189, 7, 5), '#5bc0eb', '#2b7fa8', 1.0)
        if t == 'bun':
            front = hp(circle_d(100, -199, 17)) + path('M90,-206 Q98,-212 106,-210', 'none', shine, 2.4, ' opacity=".6"') + front
            front += bow(doc, 100, -184, 8, '#ff6fa8')
        if t == 'braids':
            for s in (-1, 1):
                x0 = 100 + s * 50
                seg = ''
                for j in range(7):
                    y = -96 + j * 13
                    xx = x0 + s * (2 - j * 0.5)
                    seg += path(ellipse_d(xx, y, 7.2 - j * 0.3, 7.6), fill, line, 1.0)
                seg += path(smooth([(x0 + s * -1.5, -6), (x0 + s * 5, 2), (x0 + s * 2.5, 14, True), (x0 - s * 1.5, 10), (x0 - s * 5, 14, True), (x0 - s * 6, 2)]), fill, line, 1.0)
                seg += path(ellipse_d(x0 - s * 1.5, -6, 5, 3), '#ff6fa8', '#c9407a', 0.9)
                front += seg
        if t == 'sidepony':
            tail = [(58, -150), (44, -142), (36, -110), (38, -60), (46, -20), (56, 4, True), (54, -26), (52, -70), (54, -112), (64, -138)]
            front += hp(smooth(tail))
            front += path(ellipse_d(50, -147, 5, 4), '#ffd23f', '#c99a10', 0.9)
        doc.look('look_%d' % i, front)
        doc.look('look2_%d' % i, back)
        doc.thumb(i, ['look2_%d' % i, ('raw', head_silhouette()), 'look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat1.svg'))


# --- clothes: shared outlines

PATTERNS = [None, 'dots', 'stripes', 'hearts', None, 'stars', 'flowers', 'checks', 'dots', None, 'vstripes', 'hearts']

NECKS = {
    'round': [(100, -44), (93, -46.5), (88.5, -55, True)],
    'v': [(100, -34, True), (89, -55, True)],
    'boat': [(100, -51.5), (84, -53, True)],
    'square': [(100, -42, True), (88, -42, True), (87.5, -54, True)],
    'collar': [(100, -47, True), (92, -50), (89, -55, True)],
}


def top_outline(neck, hem_y, hem_hw=24.0, slack=1.2, sleeveless=False, waist_hw=19.5):
    """A top or bodice outline from the neckline around to the hem (closed, symmetric)."""
    e = slack
    left = list(NECKS[neck])
    if sleeveless:
        left += [(84.5 - e * 0.3, -55, True), (80 - e, -46), (77.5 - e, -34, True)]
    else:
        left += [(70 - e, -53), (64.5 - e, -45, True), (73 - e, -30)]
    left += [(78 - e, -8), (100 - waist_hw - e, 12)]
    if hem_y > 14:
        left += [(100 - (waist_hw + hem_hw) / 2 - e, (12 + hem_y) / 2), (100 - hem_hw - e, hem_y, True), (100, hem_y + 1.5)]
    else:
        left += [(100 - waist_hw - e, hem_y, True), (100, hem_y + 1)]
    return smooth(sym(left))


def dress_outline(neck, hem_y, hem_hw, sleeveless=False, puff=0.0, hem='plain'):
    e = 1.2
    left = list(NECKS[neck])
    if sleeveless:
        left += [(84.5, -55, True), (79, -46), (76.5, -34, True)]
    else:
        left += [(69, -53), (63.5, -45, True), (72, -30)]
    left += [(77.5, -8), (79.5, 12, True)]
    mid_y = 12 + (hem_y - 12) * 0.4
    left += [(100 - 20.5 - (hem_hw - 20.5) * (0.55 + puff), mid_y)]
    hem_pts = hem_line(hem_y, hem_hw, hem)
    left += [(100 - hem_hw, hem_y, True)] + hem_pts
    return smooth(sym(left))


def hem_line(hem_y, hw, kind, n=None):
    """Points of the hem's left half, from the left corner (exclusive) to the axis."""
    pts = []
    if kind == 'plain':
        pts = [(100 - hw * 0.5, hem_y + 3.5), (100, hem_y + 4.5)]
    elif kind == 'scallop':
        n = n or max(3, int(hw / 8))
        for j in range(n):
            x0 = 100 - hw + (hw / n) * j
            pts.append((x0 + hw / n * 0.5, hem_y + 4.5 + 2.5 * (j / n)))
            pts.append((x0 + hw / n, hem_y + 1 + 2.5 * (j / n), True))
        pts[-1] = (100, pts[-1][1], True)
    elif kind == 'zigzag':
        n = n or max(4, int(hw / 6))
        for j in range(n):
            x0 = 100 - hw + (hw / n) * j
            pts.append((x0 + hw / n * 0.5, hem_y + 5, True))
            pts.append((x0 + hw / n, hem_y - 1, True))
        pts[-1] = (100, pts[-1][1], True)
    return pts


def sleeves(doc, kind, color, pattern, pc):
    """Both sleeves of a garment: short, puff, elbow, long, cuffed."""
    out = ''
    for s in (-1, 1):
        if kind == 'short':
            d = smooth(sleeve_outline(-0.06, 0.28, s, 2.2, 1.5))
        elif kind == 'puff':
            d = smooth(sleeve_outline(-0.08, 0.26, s, 2.0, 0.5, 4.5))
        elif kind == 'elbow':
            d = smooth(sleeve_outline(-0.06, 0.55, s, 1.8, 1.5))
        elif kind == 'long':
            d = smooth(sleeve_outline(-0.06, 0.98, s, 1.6, 0.8))
        elif kind == 'flare':
            d = smooth(sleeve_outline(-0.06, 0.9, s, 1.4, 6))
        else:
            continue
        out += piece(doc, d, color, pattern, pc)
        if kind == 'long':
            c, o, n = arm_at(0.98, s, 2.6)
            c2, o2, n2 = arm_at(0.88, s, 2.6)
            cuff = poly([o2, o, n, n2])
            out += path(cuff, light(color, 0.5), dark(color, 0.45), 1.0)
        if kind == 'puff':
            c, o, n = arm_at(0.26, s, 2.2)
            out += path('M%s L%s' % (pt(o), pt(n)), 'none', light(color, 0.6), 2.0)
    return out


def skirt_outline(top_y, hem_y, top_hw, hem_hw, hem='plain', bulge=0.0):
    left = [(100 - top_hw, top_y, True), (100 - top_hw - (hem_hw - top_hw) * (0.5 + bulge), (top_y + hem_y) / 2)]
    left += [(100 - hem_hw, hem_y, True)] + hem_line(hem_y, hem_hw, hem)
    right = [p for p in mirror_rev(left) if abs(p[0] - CX) > 1e-6]
    return smooth(left + right + [(100, top_y - 1.2)])


def waist_ribbon(doc, color, y=12, bow_side=0):
    c = light(color, 0.1) if color != '#ffffff' else '#ff8fc4'
    d = smooth([(79.8, y - 3, True), (100, y - 2.2), (120.2, y - 3, True), (120.4, y + 3, True), (100, y + 3.6), (79.6, y + 3, True)])
    out = path(d, c, dark(c, 0.45), 0.9)
    if bow_side is not None:
        out += bow(doc, 100 + bow_side, y, 7, c)
    return out


def fold_lines(x0, x1, y0, y1, n, color):
    out = ''
    for j in range(1, n):
        t = j / n
        xt = x0 + (x1 - x0) * t
        out += path('M%s L%s' % (pt((100 + (xt - 100) * 0.55, y0)), pt((xt, y1))), 'none', color, 0.8, ' opacity=".45"')
    return out


# --- category 2: dresses

def write_cat2():
    doc = ItemDoc(2)
    kinds = ['aline', 'party', 'gown', 'tutu', 'sundress', 'ballgown', 'sailor', 'tiered', 'tshirt']
    for i in range(1, 39):
        k = kinds[(i - 1) % len(kinds)]
        c = PALETTE[((i - 1) * 5) % len(PALETTE)]
        pat = PATTERNS[((i - 1) * 7 + (i - 1) // 9) % len(PATTERNS)]
        pc = motif_colour(c)
        line = dark(c, 0.45)
        out = ''
        if k == 'aline':
            out += piece(doc, dress_outline('round', 150, 42, True), c, pat, pc)
            out += path('M80,12 Q100,15 120,12', 'none', line, 0.9)
            out += fold_lines(80, 120, 14, 152, 4, line)
        elif k == 'party':
            out += sleeves(doc, 'puff', c, pat, pc)
            out += piece(doc, dress_outline('round', 120, 50, False, 0.25, 'scallop'), c, pat, pc)
            out += path(skirt_outline(100, 124, 44, 50, 'scallop'), light(c, 0.55), dark(c, 0.3), 0.8, ' opacity=".9"')
            out += waist_ribbon(doc, light(c, 0.5) if pat else dark(c, 0.15), 12, 0)
        elif k == 'gown':
            out += piece(doc, dress_outline('square', 286, 60, True, -0.2), c, pat, pc)
            out += fold_lines(80, 120, 16, 288, 6, line)
            out += waist_ribbon(doc, light(c, 0.6), 12, -14)
            for j in range(6):
                out += path(star_d(86 + j * 6, -40 + (j % 2) * 3, 1.8), '#ffffff', extra=' opacity=".85"')
        elif k == 'tutu':
            out += piece(doc, top_outline('square', 14, 20, 1.0, True), c, pat, pc)
            for j, (hw, col) in enumerate(((54, light(c, 0.15)), (48, light(c, 0.4)), (42, light(c, 0.65)))):
                out += path(skirt_outline(8, 84 - j * 6, 24, hw, 'zigzag', 0.3), col, dark(c, 0.3), 0.8)
            out += waist_ribbon(doc, c, 10, None)
        elif k == 'sundress':
            out += piece(doc, dress_outline('v', 165, 44, True, 0.05, 'scallop'), c, pat, pc)
            out += waist_ribbon(doc, '#ffffff' if not pat else light(c, 0.6), 12, 12)
        elif k == 'ballgown':
            out += sleeves(doc, 'puff', light(c, 0.2), None, None)
            out += piece(doc, dress_outline('boat', 290, 82, False, 0.1, 'scallop'), c, pat, pc)
            for y, hw in ((200, 70), (250, 77)):
                out += path(smooth([(100 - hw, y), (100 - hw * 0.5, y + 6), (100, y + 7), (100 + hw * 0.5, y + 6), (100 + hw, y)], False),
                            'none', '#ffffff', 2.6, ' opacity=".8"')
            out += waist_ribbon(doc, '#ffe27a', 12, None)
            out += path(star_d(100, -28, 5), '#ffe27a', '#d8a82a', 0.8)
        elif k == 'sailor':
            out += sleeves(doc, 'short', c, pat, pc)
            out += piece(doc, dress_outline('v', 122, 40, False, 0.0), c, pat, pc)
            collar = smooth([(88, -55, True), (74, -50), (80, -36, True), (100, -26, True), (120, -36, True), (126, -50), (112, -55, True), (100, -38, True)])
            out += path(collar, '#ffffff', '#9aa6c9', 1.0)
            out += path('M79,-38 L100,-29 L121,-38', 'none', '#4a6fd8', 1.4)
            out += bow(doc, 100, -30, 6, '#ff5a7a')
            out += fold_lines(80, 120, 14, 124, 6, line)
            for s in (-1, 1):
                c1, o1, n1 = arm_at(0.24, s, 3.4)
                c2, o2, n2 = arm_at(0.2, s, 3.4)
                out += path('M%s L%s M%s L%s' % (pt(o1), pt(n1), pt(o2), pt(n2)), 'none', '#ffffff', 1.2)
        elif k == 'tiered':
            out += piece(doc, dress_outline('round', 176, 50, True, 0.0, 'scallop'), c, pat, pc)
            for j, y in enumerate((68, 122)):
                hw = 22 + (50 - 22) * (y - 12) / 164.0
                out += path('M%s Q%s %s' % (pt((100 - hw, y)), pt((100, y + 5)), pt((100 + hw, y))), 'none', '#ffffff', 2.2, ' opacity=".8"')
                out += path('M%s Q%s %s' % (pt((100 - hw, y)), pt((100, y + 5)), pt((100 + hw, y))), 'none', line, 0.8)
            out += path('M80,12 Q100,15 120,12', 'none', line, 0.9)
        elif k == 'tshirt':
            out += sleeves(doc, 'short', c, pat, pc)
            out += piece(doc, dress_outline('round', 110, 34, False, -0.25), c, pat, pc)
            out += path(heart_d(100, 0, 9), light(c, 0.6) if c != '#ffffff' else '#ff8fc4', dark(c, 0.3), 0.9)
            out += path('M93,-46.5 Q100,-42 107,-46.5', 'none', line, 0.9)
        doc.look('look_%d' % i, out)
        doc.thumb(i, ['look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat2.svg'))


# --- category 3: tops

def leg_edges(y):
    """Outer and inner x of the left leg at height y."""
    outer = [(73.5, 42), (73.5, 100), (76.5, 170), (78.5, 205), (83, 255), (84.5, 280)]
    inner = [(100, 67), (99, 100), (97.8, 170), (97.5, 205), (97, 250), (96, 281)]

    def at(seq):
        for (x0, y0), (x1, y1) in zip(seq, seq[1:]):
            if y0 <= y <= y1:
                t = (y - y0) / (y1 - y0)
                return x0 + (x1 - x0) * t
        return seq[-1][0] if y > seq[-1][1] else seq[0][0]
    return at(outer), at(inner)


def write_cat3():
    doc = ItemDoc(3)
    kinds = ['tunic', 'tee', 'tank', 'sweater', 'blouse', 'hoodie', 'offshoulder', 'sailor', 'tee', 'sweater']
    for i in range(1, 39):
        k = kinds[(i - 1) % len(kinds)]
        c = PALETTE[((i - 1) * 7 + 3) % len(PALETTE)]
        pat = PATTERNS[((i - 1) * 5 + 2) % len(PATTERNS)]
        pc = motif_colour(c)
        line = dark(c, 0.45)
        out = ''
        if k == 'tunic':
            out += sleeves(doc, 'flare', c, pat, pc)
            out += piece(doc, top_outline('v', 22, 21.5), c, pat, pc)
            out += path('M89,-55 L100,-34 L111,-55', 'none', light(c, 0.6), 1.6)
            if i == 1:
                # the hem follows the bottom: loose over a skirt, tucked into jeans 1
                doc.look('hem_1', piece(doc, skirt_outline(18, 60, 20.5, 30, 'scallop'), c, pat, pc))
                doc.look('hem_2', piece(doc, skirt_outline(18, 27, 20.5, 21.5, 'plain'), c, pat, pc) +
                         path('M79.5,26 Q100,30 120.5,26', 'none', light(c, 0.5), 1.4))
            else:
                out += piece(doc, skirt_outline(18, 58, 20.5, 29, 'scallop'), c, pat, pc)
        elif k == 'tee':
            out += sleeves(doc, 'short', c, pat, pc)
            out += piece(doc, top_outline('round', 38, 23), c, pat, pc)
            out += path('M93,-46.5 Q100,-42 107,-46.5', 'none', line, 0.9)
            motif = [star_d(100, -10, 9), heart_d(100, -10, 8.5), flower_d(100, -10, 10)][(i // 10) % 3]
            out += path(motif, light(c, 0.65) if c != '#ffffff' else '#ffb0d0', dark(c, 0.3), 0.8)
        elif k == 'tank':
            out += piece(doc, top_outline('round', 34, 22.5, 1.0, True), c, pat, pc)
            out += path('M93,-46.5 Q100,-42 107,-46.5', 'none', line, 0.9)
            out += bow(doc, 100, -40, 5, light(c, 0.5) if c != '#ffffff' else '#ff8fc4')
        elif k == 'sweater':
            out += sleeves(doc, 'long', c, pat, pc)
            out += piece(doc, top_outline('round', 42, 24), c, pat, pc)
            out += path(smooth([(76.5, 36, True), (100, 38.5), (123.5, 36, True), (124, 43.5, True), (100, 46), (76, 43.5, True)]),
                        light(c, 0.5), line, 0.9)
            out += path('M90,-52 Q100,-40 110,-52', 'none', light(c, 0.5), 3.0)
            for x in range(80, 121, 4):
                out += path('M%s L%s' % (pt((x, 38)), pt((x, 45))), 'none', line, 0.5, ' opacity=".5"')
        elif k == 'blouse':
            out += sleeves(doc, 'puff', c, pat, pc)
            out += piece(doc, top_outline('collar', 36, 23), c, pat, pc)
            for s in (-1, 1):
                col = smooth([(100, -47, True), (100 + s * 10, -55, True), (100 + s * 14, -44), (100 + s * 4, -40, True)])
                out += path(col, '#ffffff', '#b9a9d6', 0.9)
            for y in (-30, -15, 0, 15):
                out += path(circle_d(100, y, 1.5), light(c, 0.7), line, 0.6)
        elif k == 'hoodie':
            out += sleeves(doc, 'long', c, pat, pc)
            out += piece(doc, top_outline('round', 44, 25), c, pat, pc)
            out += path(smooth([(84, -55), (78, -48), (86, -40), (100, -37), (114, -40), (122, -48), (116, -55)], False), 'none', dark(c, 0.25), 4.2)
            out += path(smooth([(86, 14, True), (114, 14, True), (118, 34, True), (82, 34, True)]), light(c, 0.25), line, 0.9)
            out += path('M95,-40 L94,-22 M105,-40 L106,-22', 'none', '#ffffff', 1.2)
        elif k == 'offshoulder':
            body = smooth([(72, -40, True), (100, -38), (128, -40, True), (122, -28), (121.5, -5), (123, 12), (124.5, 36, True), (100, 38.5),
                           (75.5, 36, True), (77, 12), (78.5, -5), (78, -28)])
            out += piece(doc, body, c, pat, pc)
            ruffle = smooth([(66, -46, True), (100, -44), (134, -46, True), (133, -34, True)] +
                            [(134 - j * 6.8 - 3.4, -29.5 - (j % 2) * 2) for j in range(10)] + [(66, -34, True)])
            out += path(ruffle, light(c, 0.45), line, 0.9)
        elif k == 'sailor':
            out += sleeves(doc, 'elbow', c, 'stripes', '#ffffff' if c != '#ffffff' else '#5b8def')
            out += piece(doc, top_outline('boat', 40, 24), c, 'stripes', '#ffffff' if c != '#ffffff' else '#5b8def')
            out += path('M84,-53 Q100,-48 116,-53', 'none', line, 1.0)
            out += path(star_d(113, 14, 4.2), '#ffd23f', '#c99a10', 0.7)
        doc.look('look_%d' % i, out)
        doc.thumb(i, ['look_%d' % i, 'hem_1'] if i == 1 else ['look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat3.svg'))


# --- category 4: skirts and trousers (straps and belts on p4n)

def trousers_outline(hem_y, ease=2.5, flare=0.0, top_y=9.0):
    ox, ix = leg_edges(hem_y)
    left = [(100, top_y + 0.5), (80.8, top_y, True), (76.5, 30), (73.5 - ease * 0.6, 52)]
    for y in (100, 170, 230):
        if y < hem_y - 12:
            o, _ = leg_edges(y)
            left.append((o - ease, y))
    left += [(ox - ease - flare, hem_y, True), (min(ix + ease * 0.8 + flare * 0.3, 99.4), hem_y + 1, True)]
    for y in (230, 170, 100):
        if y < hem_y - 12:
            _, n = leg_edges(y)
            left.append((min(n + ease * 0.6, 99.6), y))
    left.append((100, 76, True))
    return smooth(sym(left))


def bib_and_straps(doc, c, line):
    bib = smooth([(86, -18, True), (114, -18, True), (114.5, 14, True), (85.5, 14, True)])
    out = ''
    for s in (-1, 1):
        strap = poly([(100 + s * 11, -17), (100 + s * 16, -54.5), (100 + s * 21.5, -54), (100 + s * 14.5, -16)])
        out += path(strap, c, line, 0.9)
    out += path(bib, doc.lgrad([(0, light(c, 0.25)), (1, c)]), line, 0.9)
    out += path(round_rect_d(92, -10, 16, 12, 3), light(c, 0.3), line, 0.8)
    for s in (-1, 1):
        out += path(circle_d(100 + s * 11.5, -14, 2.2), '#ffd23f', '#b8860b', 0.7)
    return out


def write_cat4():
    doc = ItemDoc(4)
    cycle = ['mini', 'pleated', 'tutu', 'shorts', 'maxi', 'overall', 'ruffle', 'pencil', 'capri', 'balloon', 'dungaree']
    trousers = {1: ('#4a78c9', 'denim'), 8: ('#ff8cc0', None), 20: ('#9b7be0', 'checks')}
    n = 0
    for i in range(1, 39):
        if i in trousers:
            k = 'trousers'
            c, pat = trousers[i]
        else:
            k = cycle[n % len(cycle)]
            c = PALETTE[(n * 5 + 9) % len(PALETTE)]
            pat = PATTERNS[(n * 3 + 1) % len(PATTERNS)]
            n += 1
        pc = motif_colour(c)
        line = dark(c, 0.45)
        out, second = '', ''
        if k == 'trousers':
            if pat == 'denim':
                out += path(trousers_outline(277, 2.8), doc.lgrad([(0, '#6f98e0'), (1, '#3f69b8')]), '#2c4a86', 1.1)
                out += path('M84,20 Q88,30 96,28 M116,20 Q112,30 104,28', 'none', '#d9a441', 0.8)
                for s in (-1, 1):
                    ox, ix = leg_edges(262)
                    x0, x1 = (ox - 2.8, ix + 2.2) if s < 0 else (200 - ix - 2.2, 200 - ox + 2.8)
                    out += path(rect_d(x0, 264, x1 - x0, 12), '#8fb2ee', '#2c4a86', 0.9)
                out += path('M100,12 L100,72', 'none', '#d9a441', 0.8)
            else:
                out += piece(doc, trousers_outline(277, 3.0), c, pat, pc)
                for s in (-1, 1):
                    out += path(round_rect_d(100 + s * 20 - 6, 120, 12, 14, 2.5), light(c, 0.3), line, 0.8)
            out += path(rect_d(80.5, 8, 39, 6), dark(c, 0.1) if pat != 'denim' else '#4a78c9', line, 0.8)
        elif k in ('shorts', 'capri', 'dungaree'):
            hem = {'shorts': 86, 'capri': 212, 'dungaree': 92}[k]
            out += piece(doc, trousers_outline(hem, 3.5 if k != 'capri' else 2.6, 3 if k != 'capri' else 0), c, pat, pc)
            if k == 'capri':
                for s in (-1, 1):
                    ox, ix = leg_edges(hem)
                    x = (ox + ix) / 2 if s < 0 else 200 - (ox + ix) / 2
                    out += bow(doc, x + s * 7, hem - 4, 4.5, light(c, 0.4))
            if k == 'dungaree':
                second = bib_and_straps(doc, c, line)
        else:
            if k == 'mini':
                d = skirt_outline(9, 78, 21, 36)
                out += piece(doc, d, c, pat, pc) + fold_lines(79, 121, 12, 80, 4, line)
            elif k == 'pleated':
                out += piece(doc, skirt_outline(9, 96, 21, 38, 'zigzag'), c, pat or 'checks', pc)
                for j in range(1, 8):
                    x = 79 + 42 * j / 8.0
                    out += path('M%s L%s' % (pt((x, 14)), pt((100 + (x - 100) * 1.8, 96))), 'none', line, 0.8, ' opacity=".6"')
            elif k == 'tutu':
                for j, (hw, col) in enumerate(((50, c), (44, light(c, 0.35)), (38, light(c, 0.6)))):
                    out += path(skirt_outline(9, 74 - j * 6, 21, hw, 'zigzag', 0.35), col, dark(c, 0.3), 0.8)
                out += path(rect_d(80, 7, 40, 7), dark(c, 0.1), line, 0.8)
            elif k == 'maxi':
                out += piece(doc, skirt_outline(9, 262, 21, 46, 'scallop'), c, pat, pc)
                out += fold_lines(79, 121, 12, 262, 5, line)
            elif k == 'overall':
                out += piece(doc, skirt_outline(9, 84, 21, 34), c, pat, pc)
                second = bib_and_straps(doc, c, line)
            elif k == 'ruffle':
                out += piece(doc, skirt_outline(9, 102, 21, 42, 'scallop'), c, pat, pc)
                out += path(skirt_outline(50, 104, 31, 44, 'scallop'), light(c, 0.5), line, 0.8)
            elif k == 'pencil':
                out += piece(doc, skirt_outline(9, 124, 21, 25, 'plain', 0.6), c, pat, pc)
                out += path('M100,96 L100,126', 'none', line, 0.8)
                second = path(smooth([(79.2, 5, True), (120.8, 5, True), (121, 13, True), (79, 13, True)]), '#5a3a2a', '#3a2418', 0.8)
                second += path(round_rect_d(95, 4, 10, 10, 2), 'none', '#ffd23f', 1.6)
            elif k == 'balloon':
                out += piece(doc, skirt_outline(9, 86, 21, 34, 'plain', 0.6), c, pat, pc)
                out += path('M70,80 Q100,92 130,80', 'none', line, 0.8)
            out += path('M79.6,14 Q100,17 120.4,14', 'none', line, 0.8)
        doc.look('look_%d' % i, out)
        if second:
            doc.look('look2_%d' % i, second)
        doc.thumb(i, ['look_%d' % i] + (['look2_%d' % i] if second else []))
    doc.write(os.path.join(ART, 'items', 'cat4.svg'))


# --- category 5: shoes; category 6: socks and tights

SHOE_L = [(81.5, 274.5), (98, 274.5), (102, 291), (99.5, 305), (78, 305.5), (74.5, 295)]


def for_feet(fn):
    """Draws a left-foot piece and its mirror for the right foot."""
    return fn(-1) + fn(1)


def side_pts(pts, s):
    return pts if s < 0 else mirror(pts)


def boot_outline(top_y, s, ease=2.6, cuff=0.0):
    outer, inner = [], []
    y = top_y
    ys = [top_y] + [v for v in (205, 230, 255) if v > top_y + 6]
    for y in ys:
        o, n = leg_edges(y)
        outer.append((o - ease - (cuff if y == top_y else 0), y))
        inner.append((n + ease * 0.7 + (cuff if y == top_y else 0), y))
    outer[0] = outer[0] + (True,)
    inner[0] = inner[0] + (True,)
    pts = outer + [(80.5, 272), (74.5, 295), (78, 305.5), (99.5, 305), (102.5, 291), (99.5, 272)] + list(reversed(inner))
    return smooth(side_pts(pts, s))


def shoe(doc, kind, c, s):
    line = dark(c, 0.45)
    fill = doc.lgrad([(0, light(c, 0.35)), (1, c)])
    P = lambda pts: smooth(side_pts(pts, s))
    out = ''
    if kind == 'sneaker':
        out += path(P([(81.5, 272, True), (97.5, 272, True), (102, 291), (99.5, 302), (78, 302.5), (74.5, 293)]), fill, line, 1.0)
        out += path(P([(74, 298, True), (102.2, 297.5, True), (100.5, 305.5, True), (76.5, 306, True)]), '#ffffff', '#b7b7c9', 0.9)
        for y in (278, 283, 288):
            out += path('M%s L%s' % (pt(side_pts([(84, y)], s)[0]), pt(side_pts([(95, y + 1)], s)[0])), 'none', '#ffffff', 1.4)
        out += path(star_d(side_pts([(79.5, 291)], s)[0][0], 291, 2.8), '#ffffff', extra=' opacity=".9"')
    elif kind in ('flats', 'maryjane', 'party'):
        out += path(P([(77, 287.5, True), (85, 289.5), (99.5, 286.5, True), (102.3, 293), (99.5, 305), (78, 305.5), (74.6, 296)]), fill, line, 1.0)
        if kind == 'flats':
            bx = side_pts([(88.5, 290)], s)[0][0]
            out += bow(doc, bx, 290, 4.2, light(c, 0.5) if c != '#ffffff' else '#ff8fc4')
        elif kind == 'maryjane':
            out += path(P([(77.5, 283.5, True), (99.5, 282, True), (99.7, 285.5, True), (77.8, 287, True)]), c, line, 0.8)
            out += path(circle_d(side_pts([(80, 285.2)], s)[0][0], 285.2, 1.7), '#ffd23f', '#b8860b', 0.6)
        else:
            for j in range(5):
                x = side_pts([(80 + j * 4.4, 296 + (j % 2) * 3)], s)[0][0]
                out += path(star_d(x, 296 + (j % 2) * 3, 1.8), '#ffffff', extra=' opacity=".9"')
            hx = side_pts([(77, 303)], s)[0][0]
            out += path(rect_d(hx - 2, 302, 4, 6), dark(c, 0.2), line, 0.6)
    elif kind == 'sandal':
        out += path(P([(74.5, 301, True), (101.5, 300.5, True), (100.5, 306, True), (76, 306.5, True)]), dark(c, 0.15), line, 0.8)
        for y in (280, 291):
            out += path(P([(77, y, True), (100.5, y - 1, True), (101, y + 4, True), (76.5, y + 5, True)]), fill, line, 0.8)
        out += path(P([(86.5, 276, True), (91.5, 276, True), (92, 301, True), (86.5, 301, True)]), fill, line, 0.8)
        fx = side_pts([(89, 278)], s)[0][0]
        out += path(flower_d(fx, 278, 5), light(c, 0.6), line, 0.5)
    elif kind == 'slipper':
        out += path(P([(76, 285, True), (89, 281), (101, 285, True), (102.5, 294), (99.5, 305), (78, 305.5), (73.5, 295)]), fill, line, 1.0)
        out += path(P([(74, 283.5), (89, 279), (102.5, 283.5), (102, 289), (89, 285.5), (74.5, 289)]), '#ffffff', '#d9d0e8', 0.8)
        out += path(circle_d(side_pts([(89, 283)], s)[0][0], 281, 4.2), '#ffffff', '#d9d0e8', 0.8)
    elif kind in ('ankleboot', 'hightop', 'rainboot', 'kneeboot'):
        top = {'ankleboot': 258, 'hightop': 262, 'rainboot': 222, 'kneeboot': 176}[kind]
        out += path(boot_outline(top, s, 2.8), fill, line, 1.0)
        if kind == 'hightop':
            out += path(P([(74, 298, True), (102.2, 297.5, True), (100.5, 305.5, True), (76.5, 306, True)]), '#ffffff', '#b7b7c9', 0.9)
            for y in (266, 272, 278, 284):
                out += path('M%s L%s' % (pt(side_pts([(84.5, y)], s)[0]), pt(side_pts([(95, y + 1)], s)[0])), 'none', '#ffffff', 1.3)
            out += path(circle_d(side_pts([(80, 286)], s)[0][0], 286, 3), '#ffffff', line, 0.6)
        elif kind == 'rainboot':
            out += path(P([(74.2, 299, True), (102.3, 298.5, True), (100.5, 306, True), (76.5, 306.5, True)]), dark(c, 0.2), line, 0.8)
            out += path('M%s L%s' % (pt(side_pts([(80.5, 232)], s)[0]), pt(side_pts([(81.5, 280)], s)[0])), 'none', '#ffffff', 2.2, ' opacity=".7"')
            out += path(circle_d(side_pts([(88, 262)], s)[0][0], 262, 3.2), '#ffffff', extra=' opacity=".9"')
        elif kind == 'kneeboot':
            o, n = leg_edges(top)
            cuff = P([(o - 4.5, top - 4, True), (n + 4, top - 4, True), (n + 3.4, top + 9, True), (o - 3.4, top + 9, True)])
            out += path(cuff, light(c, 0.5), line, 0.9)
            out += path('M%s L%s' % (pt(side_pts([(80.5, 195)], s)[0]), pt(side_pts([(82, 270)], s)[0])), 'none', light(c, 0.6), 2.0, ' opacity=".7"')
        else:
            o, n = leg_edges(top)
            out += path(P([(o - 3.8, top - 2, True), (n + 3.2, top - 2, True), (n + 2.8, top + 5, True), (o - 3.2, top + 5, True)]), light(c, 0.55), line, 0.8)
            out += path(P([(74.5, 300, True), (102.2, 299.5, True), (100.5, 306, True), (76.5, 306.5, True)]), dark(c, 0.3), line, 0.8)
    return out


def write_cat5():
    doc = ItemDoc(5)
    kinds = ['sneaker', 'flats', 'maryjane', 'sandal', 'ankleboot', 'rainboot', 'hightop', 'slipper', 'party']
    for i in range(1, 38):
        c = PALETTE[((i - 1) * 11 + 4) % len(PALETTE)]
        if i == 11:
            kind = 'kneeboot'
        else:
            kind = kinds[(i - 1) % len(kinds)]
        if i == 17:
            c = '#a06cd5'
            doc.look('con_17_1', for_feet(lambda s: shoe(doc, 'ankleboot', c, s)))
            doc.look('con_17_2', for_feet(lambda s: shoe(doc, 'kneeboot', c, s)))
            doc.thumb(i, ['con_17_2'])
            continue
        doc.look('look_%d' % i, for_feet(lambda s: shoe(doc, kind, c, s)))
        doc.thumb(i, ['look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat5.svg'))


def sock_outline(top_y, s, ease=0.9, foot=True, bottom=None):
    outer, inner = [], []
    ys = [top_y] + [v for v in (100, 170, 205, 230, 255) if top_y + 6 < v < (bottom or 300) - 6]
    for y in ys:
        o, n = leg_edges(y)
        outer.append((o - ease, y))
        inner.append((min(n + ease, 100.2), y))
    outer[0] = outer[0] + (True,)
    inner[0] = inner[0] + (True,)
    if foot:
        mid = [(82.5, 276), (76, 294), (80, 303.5), (97, 303), (101, 292), (97, 276)]
    else:
        o, n = leg_edges(bottom)
        mid = [(o - ease - 1.5, bottom, True), (n + ease + 1.5, bottom, True)]
    return smooth(side_pts(outer + mid + list(reversed(inner)), s))


def sock(doc, kind, c, s, pat=None):
    line = dark(c, 0.4)
    fill = doc.lgrad([(0, light(c, 0.3)), (1, c)], 0, 0, 1, 0)
    pc = motif_colour(c)
    out = ''
    if kind == 'tights':
        d = sock_outline(60, s, 0.7)
        out += path(d, fill, line, 0.8) + (path(d, doc.pattern(pat, pc, 7)) if pat else '')
        return out
    top = {'ankle': 266, 'crew': 244, 'knee': 176, 'overknee': 136, 'warmer': 206}[kind]
    if kind == 'warmer':
        d = sock_outline(top, s, 3.2, False, 272)
        out += path(d, fill, line, 0.9)
        for y in range(212, 270, 6):
            o, n = leg_edges(y)
            a, b = side_pts([(o - 3, y)], s)[0], side_pts([(n + 3, y)], s)[0]
            out += path('M%s L%s' % (pt(a), pt(b)), 'none', line, 0.6, ' opacity=".5"')
        return out
    d = sock_outline(top, s, 1.0)
    out += path(d, fill, line, 0.9)
    if pat:
        out += path(d, doc.pattern(pat, pc, 7))
    o, n = leg_edges(top)
    band = smooth(side_pts([(o - 1.8, top - 1.5, True), (n + 1.8, top - 1.5, True), (n + 1.6, top + 4.5, True), (o - 1.6, top + 4.5, True)], s))
    if kind == 'ankle':
        fr = side_pts([(o - 3, top + 2, True)] + [(o - 1 + j * (n - o + 2) / 6.0, top - 3 - (j % 2) * 1.5) for j in range(7)] +
                      [(n + 3, top + 2, True), (n + 1.5, top + 5, True), (o - 1.5, top + 5, True)], s)
        out += path(smooth(fr), '#ffffff', '#d4c4e6', 0.7)
    else:
        out += path(band, light(c, 0.5), line, 0.7)
    return out


def write_cat6():
    doc = ItemDoc(6)
    kinds = ['ankle', 'knee', 'tights', 'crew', 'overknee', 'warmer', 'knee', 'tights', 'ankle', 'overknee']
    pats = [None, 'stripes', 'dots', None, 'hearts', None, 'stars', 'stripes', 'dots', None, 'checks']
    for i in range(1, 38):
        c = PALETTE[((i - 1) * 13 + 6) % len(PALETTE)]
        kind = kinds[(i - 1) % len(kinds)]
        pat = pats[(i - 1) % len(pats)]
        if i in (18, 20, 22):
            c = {18: '#ff7aa2', 20: '#5b8def', 22: '#7bd389'}[i]
            if i == 20:
                doc.look('con_20_1', for_feet(lambda s: sock(doc, 'overknee', c, s, 'stripes')))
                doc.look('con_20_2', for_feet(lambda s: sock(doc, 'ankle', c, s, 'stripes')))
                doc.thumb(i, ['con_20_1'])
            else:
                p = 'hearts' if i == 18 else 'dots'
                doc.look('con_%d_1' % i, for_feet(lambda s: sock(doc, 'ankle', c, s, p)))
                doc.look('con_%d_2' % i, for_feet(lambda s: sock(doc, 'knee', c, s, p)))
                doc.thumb(i, ['con_%d_2' % i])
            continue
        doc.look('look_%d' % i, for_feet(lambda s: sock(doc, kind, c, s, pat)))
        doc.thumb(i, ['look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat6.svg'))


# --- category 7: jackets (front on p7, back on p7n)

def jacket_panel(s, hem_y, inner_top=(93, -50), inner_bottom_x=89.5, lapel=False, sleeveless=False):
    pts = [(inner_top[0], inner_top[1], True), (91.5, -56, True)]
    if sleeveless:
        pts += [(84, -56, True), (78.5, -46), (76, -33, True)]
    else:
        pts += [(69, -54), (63, -45.5, True), (71.5, -30)]
    pts += [(76.5, -8), (78, 12)]
    if hem_y > 16:
        pts += [(76, (12 + hem_y) / 2), (75 - max(0, hem_y - 60) * 0.12, hem_y, True)]
    else:
        pts += [(78.2, hem_y, True)]
    pts += [(inner_bottom_x, hem_y + 1.5, True)]
    if lapel:
        pts += [(inner_bottom_x, -2, True), (84, -26, True), (89, -32, True)]
    return smooth(side_pts(pts, s))


def write_cat7():
    doc = ItemDoc(7)
    kinds = ['cardigan', 'denim', 'blazer', 'cape', 'bolero', 'hoodie', 'raincoat', 'vest', 'furcoat']
    for i in range(1, 32):
        k = kinds[(i - 1) % len(kinds)]
        c = PALETTE[((i - 1) * 9 + 2) % len(PALETTE)]
        if k == 'denim':
            c = ['#5b8def', '#7fa7f5', '#3e64b8', '#9ad1ff'][(i // 9) % 4]
        pat = [None, None, 'dots', None, 'checks', None, 'hearts'][(i - 1) % 7] if k not in ('denim', 'raincoat') else None
        pc = motif_colour(c)
        line = dark(c, 0.45)
        front, back = '', ''
        collar_back = path(smooth([(84, -54, True), (88, -64), (100, -67), (112, -64), (116, -54, True), (100, -58)]), dark(c, 0.15), line, 0.9)
        if k in ('cardigan', 'denim', 'blazer', 'hoodie', 'furcoat', 'raincoat'):
            hem = {'cardigan': 42, 'denim': 18, 'blazer': 46, 'hoodie': 44, 'furcoat': 112, 'raincoat': 128}[k]
            front += sleeves(doc, 'long', c, pat, pc)
            for s in (-1, 1):
                front += piece(doc, jacket_panel(s, hem, lapel=(k == 'blazer'),
                                                 inner_bottom_x=89.5 if k not in ('raincoat', 'furcoat') else 97.5), c, pat, pc)
            back = collar_back
            if k in ('furcoat', 'raincoat'):
                back += piece(doc, smooth([(76, 20, True), (124, 20, True), (128 + (hem - 60) * 0.12, hem, True), (100, hem + 3), (72 - (hem - 60) * 0.12, hem, True)]), dark(c, 0.1))
            if k == 'cardigan':
                for y in (-30, -14, 2, 18):
                    front += path(circle_d(88, y, 1.8), light(c, 0.6), line, 0.7)
            if k == 'denim':
                for s in (-1, 1):
                    front += path(round_rect_d(100 + s * 18 - 6, -36, 12, 10, 2), light(c, 0.2), line, 0.8)
                    front += path(smooth(side_pts([(91.5, -56, True), (78, -54), (84, -44, True), (93, -49, True)], s)), light(c, 0.3), line, 0.8)
            if k == 'blazer':
                front += path(circle_d(90, 6, 2), '#ffd23f', '#b8860b', 0.7)
                for s in (-1, 1):
                    front += path(rect_d(100 + s * 17 - 6, 26, 12, 2.5), dark(c, 0.2))
            if k == 'hoodie':
                back += path(smooth([(76, -60, True), (74, -92), (88, -112), (112, -112), (126, -92), (124, -60, True), (100, -56)]), dark(c, 0.08), line, 1.0)
                front += path('M91,-50 L91,44 M109,-50 L109,44', 'none', '#d8d8e8', 1.4)
                for s in (-1, 1):
                    front += path('M%s L%s' % (pt((100 + s * 7, -50)), pt((100 + s * 6, -34))), 'none', '#ffffff', 1.2)
            if k == 'raincoat':
                for y in (-20, 10, 40, 70):
                    front += path(circle_d(94, y, 2.2), '#ffffff', line, 0.7)
                front += path('M80,-30 L82,110', 'none', '#ffffff', 2.4, ' opacity=".5"')
            if k == 'furcoat':
                for s in (-1, 1):
                    for y in range(-50, 112, 9):
                        front += path(circle_d(100 + s * 3.2, y, 4.6), '#ffffff', '#e0d8ec', 0.6)
                    c1, o1, n1 = arm_at(0.95, s, 4.5)
                    front += path(ellipse_d(c1[0], c1[1], 8, 5), '#ffffff', '#e0d8ec', 0.6)
        elif k == 'vest':
            for s in (-1, 1):
                front += piece(doc, jacket_panel(s, 40, sleeveless=True), c, pat or 'checks', pc)
                front += path(circle_d(100 + s * 9.5, 10, 1.8), '#ffd23f', '#b8860b', 0.6)
            back = collar_back
        elif k == 'bolero':
            front += sleeves(doc, 'puff', c, pat, pc)
            for s in (-1, 1):
                front += piece(doc, jacket_panel(s, -20, inner_top=(94, -52), inner_bottom_x=81), c, pat, pc)
            front += bow(doc, 100, -46, 6, light(c, 0.4))
            back = collar_back
        elif k == 'cape':
            back = piece(doc, smooth([(82, -58, True), (118, -58, True), (146, 10), (150, 66, True), (100, 72), (50, 66, True), (54, 10)]), dark(c, 0.1))
            for s in (-1, 1):
                flap = smooth(side_pts([(92, -58, True), (70, -54), (56, -30), (50, 6, True), (62, 10), (76, 0), (88, -36), (96, -50, True)], s))
                front += piece(doc, flap, c, pat, pc)
            front += path(smooth([(86, -60, True), (100, -56), (114, -60, True), (112, -50), (100, -47), (88, -50)]), light(c, 0.4), line, 0.9)
            front += bow(doc, 100, -50, 6, '#ffd23f')
        doc.look('look_%d' % i, front)
        doc.look('look2_%d' % i, back)
        doc.thumb(i, ['look2_%d' % i, 'look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat7.svg'))


# --- category 8: necklaces

CHAINS = ['#f2c14e', '#c9cfdb', '#f4a6a0']


def chain_pts(depth=18.0, n=12, half=10.5, top=-57.0):
    return [(100 - half + 2 * half * j / n, top + depth * math.sin(math.pi * j / n)) for j in range(n + 1)]


def pendant(doc, kind, c, x, y):
    line = dark(c, 0.45)
    g = doc.rgrad([(0, light(c, 0.6)), (1, c)], 0.35, 0.3, 0.8)
    if kind == 'heart':
        return path(heart_d(x, y + 2, 5.5), g, line, 0.8)
    if kind == 'star':
        return path(star_d(x, y + 2, 6.5), g, line, 0.8)
    if kind == 'flower':
        return path(flower_d(x, y + 2, 7), g, line, 0.7) + path(circle_d(x, y + 2, 1.8), '#ffe66d', '#d9a520', 0.5)
    if kind == 'moon':
        return path('M%s C%s %s %s C%s %s %s C%s %s %s C%s %s %s Z' % (
            pt((x + 1, y - 4)), pt((x - 5, y - 3)), pt((x - 6, y + 6)), pt((x + 1, y + 8)),
            pt((x - 2, y + 6)), pt((x - 3, y + 1)), pt((x - 1, y - 1)),
            pt((x, y - 2.5)), pt((x + 0.5, y - 3.5)), pt((x + 1, y - 4)),
            pt((x + 1, y - 4)), pt((x + 1, y - 4)), pt((x + 1, y - 4))), g, line, 0.8) + path(star_d(x + 4, y, 2.2), '#ffe66d')
    if kind == 'bow':
        return bow(doc, x, y + 1, 5.5, c)
    if kind == 'gem':
        d = poly([(x, y - 3), (x + 4.5, y + 1), (x, y + 9), (x - 4.5, y + 1)])
        return path(d, g, line, 0.8) + path(poly([(x - 4.5, y + 1), (x + 4.5, y + 1)], False), 'none', light(c, 0.6), 0.6)
    if kind == 'key':
        return path(circle_d(x, y + 1, 3), 'none', c, 1.6) + path('M%s L%s M%s L%s' % (pt((x, y + 4)), pt((x, y + 11)), pt((x, y + 9)), pt((x + 2.5, y + 9))), 'none', c, 1.6)
    if kind == 'locket':
        return path(ellipse_d(x, y + 3, 4.5, 5.5), g, line, 0.8) + path(heart_d(x, y + 3, 2), light(c, 0.7))
    return ''


def write_cat8():
    doc = ItemDoc(8)
    kinds = ['heart', 'star', 'pearls', 'flower', 'beads', 'moon', 'bow', 'choker', 'gem', 'key', 'locket', 'daisy']
    for i in range(1, 39):
        k = kinds[(i - 1) % len(kinds)]
        c = PALETTE[((i - 1) * 7 + 5) % len(PALETTE)]
        chain = CHAINS[(i - 1) % 3]
        out = ''
        if k == 'pearls':
            for (x, y) in chain_pts(16, 14):
                out += path(circle_d(x, y, 2.2), doc.rgrad([(0, '#ffffff'), (1, light(c, 0.55))], 0.35, 0.3, 0.8), '#bdb3c9', 0.5)
        elif k == 'beads':
            for j, (x, y) in enumerate(chain_pts(17, 12)):
                col = [c, '#ffffff', light(c, 0.5)][j % 3]
                out += path(circle_d(x, y, 2.4), col, dark(c, 0.4), 0.5)
        elif k == 'daisy':
            for j, (x, y) in enumerate(chain_pts(16, 6)):
                out += path(flower_d(x, y, 5.5), '#ffffff', '#c9c0d8', 0.5) + path(circle_d(x, y, 1.5), c)
        elif k == 'choker':
            out += path(smooth([(90.5, -66, True), (100, -64.5), (109.5, -66, True), (109.5, -62, True), (100, -60.5), (90.5, -62, True)]), c, dark(c, 0.45), 0.8)
            out += pendant(doc, ['heart', 'star', 'gem'][(i // 12) % 3], light(c, 0.2), 100, -59)
        else:
            pts = chain_pts(18, 12)
            out += path(smooth(pts, False), 'none', chain, 1.2)
            out += path(smooth(pts, False), 'none', light(chain, 0.5), 0.5, ' stroke-dasharray="1 1.2"')
            out += pendant(doc, k, c, 100, -38)
        doc.look('look_%d' % i, out)
        doc.thumb(i, ['look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat8.svg'))


# --- category 9: bags

HAND_R = arm_at(1.1, 1)[0]  # the right hand, where bags hang


def write_cat9():
    doc = ItemDoc(9)
    kinds = ['handbag', 'round', 'heart', 'star', 'basket', 'tote', 'bunny', 'crossbody', 'clutch', 'bucket']
    hx, hy = HAND_R[0], HAND_R[1] + 2
    for i in range(1, 39):
        k = kinds[(i - 1) % len(kinds)]
        c = PALETTE[((i - 1) * 3 + 7) % len(PALETTE)]
        pat = [None, 'dots', None, 'hearts', 'stripes', None, 'stars', 'checks'][(i - 1) % 8]
        pc = motif_colour(c)
        line = dark(c, 0.45)
        out = ''
        handle = lambda y0, w: path('M%s C%s %s %s' % (pt((hx - w, y0)), pt((hx - w, hy - 12)), pt((hx + w, hy - 12)), pt((hx + w, y0))), 'none', dark(c, 0.2), 2.2)
        if k == 'handbag':
            out += handle(72, 7)
            out += piece(doc, smooth([(hx - 11, 70, True), (hx + 11, 70, True), (hx + 15, 96, True), (hx - 15, 96, True)]), c, pat, pc)
            out += path(smooth([(hx - 11.5, 70, True), (hx + 11.5, 70, True), (hx + 12, 80), (hx, 84, True), (hx - 12, 80)]), light(c, 0.3), line, 0.8)
            out += path(circle_d(hx, 82, 2), '#ffd23f', '#b8860b', 0.6)
        elif k == 'round':
            out += handle(74, 8)
            out += piece(doc, circle_d(hx, 86, 13), c, pat, pc)
            out += path('M%s Q%s %s' % (pt((hx - 9, 80)), pt((hx, 76)), pt((hx + 9, 80))), 'none', light(c, 0.6), 1.4)
        elif k == 'heart':
            out += handle(76, 6)
            out += piece(doc, heart_d(hx, 86, 13), c, pat, pc)
        elif k == 'star':
            out += handle(74, 5)
            out += piece(doc, star_d(hx, 88, 16, 0.5), c, pat, pc)
        elif k == 'basket':
            out += path('M%s C%s %s %s' % (pt((hx - 12, 76)), pt((hx - 12, hy - 14)), pt((hx + 12, hy - 14)), pt((hx + 12, 76))), 'none', '#b07a45', 2.6)
            for j in range(4):
                out += path(flower_d(hx - 9 + j * 6, 73 - (j % 2) * 3, 6), [c, '#ffffff', light(c, 0.4), '#ffd23f'][j], dark(c, 0.3), 0.5)
            out += path(smooth([(hx - 15, 74, True), (hx + 15, 74, True), (hx + 12, 96, True), (hx - 12, 96, True)]), doc.pattern('checks', '#8a5a2b', 5), '#8a5a2b', 0.9)
            out += path(smooth([(hx - 15, 74, True), (hx + 15, 74, True), (hx + 12, 96, True), (hx - 12, 96, True)]), '#d9a066', extra=' opacity=".6"')
        elif k == 'tote':
            out += path('M%s L%s M%s L%s' % (pt((hx - 8, 76)), pt((hx - 3, hy - 4)), pt((hx + 8, 76)), pt((hx + 3, hy - 4))), 'none', dark(c, 0.2), 2.2)
            out += piece(doc, smooth([(hx - 14, 76, True), (hx + 14, 76, True), (hx + 14, 104, True), (hx - 14, 104, True)]), c, pat, pc)
            out += path(heart_d(hx, 90, 5), light(c, 0.6) if c != '#ffffff' else '#ff8fc4')
        elif k == 'bunny':
            out += handle(74, 7)
            for s in (-1, 1):
                out += path(ellipse_d(hx + s * 6, 70, 3.5, 9), c, line, 0.8) + path(ellipse_d(hx + s * 6, 71, 1.6, 6), '#ffc2d8')
            out += piece(doc, circle_d(hx, 88, 13), c, pat, pc)
            out += path(circle_d(hx - 4.5, 86, 1.4), '#3a2430') + path(circle_d(hx + 4.5, 86, 1.4), '#3a2430')
            out += path(ellipse_d(hx, 90, 1.8, 1.2), '#ff7aa2')
        elif k == 'crossbody':
            out += path('M70,-50 L%s' % pt((128, 40)), 'none', dark(c, 0.2), 2.4)
            bag = piece(doc, round_rect_d(114, 32, 30, 24, 5), c, pat, pc)
            bag += path(smooth([(114, 33, True), (144, 33, True), (144, 42), (129, 47, True), (114, 42)]), light(c, 0.3), line, 0.8)
            bag += path(circle_d(129, 46, 2), '#ffd23f', '#b8860b', 0.6)
            out += bag
        elif k == 'clutch':
            out += piece(doc, round_rect_d(hx - 13, hy - 7, 26, 15, 3), c, pat, pc)
            out += path(poly([(hx - 13, hy - 6), (hx, hy + 2), (hx + 13, hy - 6)], False), 'none', line, 0.8)
            out += path(circle_d(hx, hy + 2, 1.8), '#ffd23f', '#b8860b', 0.6)
        elif k == 'bucket':
            out += handle(78, 9)
            out += piece(doc, smooth([(hx - 12, 78, True), (hx + 12, 78, True), (hx + 10, 102, True), (hx - 10, 102, True)]), c, pat, pc)
            out += path(ellipse_d(hx, 78, 12, 2.5), dark(c, 0.2), line, 0.7)
        doc.look('look_%d' % i, out)
        doc.thumb(i, [('raw', bag)] if k == 'crossbody' else ['look_%d' % i])
    doc.write(os.path.join(ART, 'items', 'cat9.svg'))


# --- makeup colours

EYESHADOW = ['#ff8fc4', '#c18cf2', '#7ab8ff', '#6fd6b0', '#ffc46b', '#f5a3a3', '#9b7be0', '#5ec8e5', '#ffd966', '#e879c6',
             '#8fd16a', '#ff9f7f', '#b5a3ff', '#4fb3ff', '#f2b5d4', '#d4a373', '#7dd3c0', '#ff6f91', '#a0c4ff', '#ffb3e6',
             '#c7a0ff', '#66d9a8', '#ffa94d', '#9ad1ff', 'shimmer1', 'shimmer2', 'shimmer3']
BLUSH = ['#ff9aa8', '#ffb3a0', '#ff8fb8', '#f7a1c4', '#ff8a80', '#ffc1cc', '#f49ac1', '#ffab91', '#e98fa6', '#ffb7d5',
         '#ff7f9e', '#fbc4ab', '#f8a5c2', '#ff9e9e', '#e6a0c4', '#ffc3a0', '#ff85a1', '#f4b6c2', '#ff99cc', '#ffad9f',
         '#f78fb3', '#ffc8dd', '#e8a7d4', '#ff9b85', '#fa9fb5', 'sparkle1', 'sparkle2']
LIPS = ['#ff4f79', '#e8305c', '#ff7aa2', '#ff6f61', '#d6336c', '#f78fb3', '#c2185b', '#ff8a65', '#e57373', '#ad1457',
        '#ff99c8', '#b5495b', '#ff5e78', '#f06292', '#d81b60', '#ff7043', '#ce93d8', '#ba68c8', '#f48fb1', '#e91e63',
        '#ff80ab', '#c51162', '#ffab91', '#ec407a', '#a0526d', 'gloss1', 'gloss2']
IRIS = ['#8b5a3c', '#4e8f3a', '#3f7fd8', '#8a6ed6', '#2fa8a8', '#b07a2a', '#5f6d7a', '#d9568f', '#3a9e6f', '#6aa6ff',
        '#a0522d', '#7e57c2', 'none', '#26a69a', '#ef6c9e', '#5c6bc0', '#43a047', '#8d6e63', '#29b6f6', '#ab47bc',
        '#ffb300', '#66bb6a', '#ec407a', '#42a5f5', '#7cb342', 'rainbow', 'galaxy', 'heart']


def special_fill(doc, c, kind):
    if c.startswith('shimmer'):
        sets = {'shimmer1': ('#ffd1f0', '#c18cf2'), 'shimmer2': ('#c9f2ff', '#5b8def'), 'shimmer3': ('#fff2b3', '#f2a541')}[c]
        return doc.lgrad([(0, sets[1]), (1, sets[0])], 0, 1, 0, 0), dark(sets[1], 0.2)
    if c.startswith('sparkle'):
        base = {'sparkle1': '#ff9ac2', 'sparkle2': '#ffb08a'}[c]
        return doc.rgrad([(0, base, 0.9), (1, base, 0.55)]), base
    if c.startswith('gloss'):
        base = {'gloss1': '#ff8fb0', 'gloss2': '#ff6f61'}[c]
        return doc.lgrad([(0, light(base, 0.3)), (1, base)]), base
    if kind == 'shadow':
        return doc.lgrad([(0, dark(c, 0.12)), (0.6, c), (1, light(c, 0.25))], 0, 1, 0, 0), c
    if kind == 'blush':
        return doc.rgrad([(0, c, 0.9), (1, c, 0.5)]), c
    return doc.lgrad([(0, light(c, 0.12)), (1, dark(c, 0.12))]), c


def colour_of(c):
    return {'shimmer1': '#e0a8f5', 'shimmer2': '#8fb8ff', 'shimmer3': '#ffd27a', 'sparkle1': '#ff9ac2', 'sparkle2': '#ffb08a',
            'gloss1': '#ff8fb0', 'gloss2': '#ff6f61'}.get(c, c)


def write_cat11():
    doc = ItemDoc(11)
    for i in range(1, 28):
        c = EYESHADOW[i - 1]
        fill, base = special_fill(doc, c, 'shadow')
        for a, side in ((1, -1), (2, 1)):
            d = eyeshadow_d(side)
            look = path(d, fill, extra=' fill-opacity=".95"')
            if c.startswith('shimmer') or i % 5 == 0:
                look += path(d, doc.pattern('dots', '#ffffff', 3.2, 0.75))
            doc.look('look_%d_%d' % (i, a), look)
        col = colour_of(c)
        pan = path(circle_d(0, 0, 30), doc.lgrad([(0, '#fdfbff'), (1, '#e6dcf2')]), '#b9a7d1', 1.6)
        pan += path(circle_d(0, 0, 22), fill, dark(col, 0.35), 1.2)
        if c.startswith('shimmer') or i % 5 == 0:
            pan += path(circle_d(0, 0, 22), doc.pattern('dots', '#ffffff', 6, 0.7))
        pan += path('M-13,-9 Q-6,-17 4,-17', 'none', '#ffffff', 3, ' opacity=".6"')
        doc.look('pan_%d' % i, pan)
        doc.thumb(i, ['pan_%d' % i], bbox=(-32, -32, 32, 32))
    doc.write(os.path.join(ART, 'items', 'cat11.svg'))


def write_cat13():
    doc = ItemDoc(13)
    for i in range(1, 28):
        c = BLUSH[i - 1]
        fill, base = special_fill(doc, c, 'blush')
        for a, side in ((1, -1), (2, 1)):
            d = blush_d(side)
            look = path(d, fill)
            if c.startswith('sparkle') or i % 6 == 0:
                cx = 72.5 if side < 0 else 127.5
                for (dx, dy) in ((-4, -2), (3, 1.5), (0, -3.5), (5, -2.5), (-2, 3)):
                    look += path(star_d(cx + dx, -95.5 + dy, 1.3), '#ffffff', extra=' opacity=".9"')
            doc.look('look_%d_%d' % (i, a), look)
        col = colour_of(c)
        comp = path(circle_d(0, 0, 30), doc.lgrad([(0, '#ffe9f3'), (1, '#f7c6dc')]), '#d98cb3', 1.6)
        comp += path(circle_d(0, 0, 22), doc.rgrad([(0, light(col, 0.3)), (1, col)]), dark(col, 0.3), 1.2)
        comp += path(heart_d(0, 1, 8), light(col, 0.5), extra=' opacity=".9"')
        comp += path(poly([(14, 26), (30, 6), (35, 10), (19, 30)]), '#c98b5a', '#8a5a2b', 1)
        comp += path(ellipse_d(34, 4, 6, 8), '#fff4e6', '#d9c2a8', 1)
        doc.look('pan_%d' % i, comp)
        doc.thumb(i, ['pan_%d' % i], bbox=(-32, -32, 40, 32))
    doc.write(os.path.join(ART, 'items', 'cat13.svg'))


def write_cat15():
    doc = ItemDoc(15)
    for i in range(1, 28):
        c = LIPS[i - 1]
        fill, base = special_fill(doc, c, 'lips')
        up = path(upper_lip_d(), fill) + path(ellipse_d(96.5, -90.6, 2.4, 0.9), '#ffffff', extra=' opacity=".55"')
        low = path(lower_lip_d(), fill) + path(ellipse_d(101.5, -83.2, 4.2, 1.4), '#ffffff', extra=' opacity=".5"')
        if c.startswith('gloss') or i % 7 == 0:
            low += path(lower_lip_d(), doc.pattern('dots', '#ffffff', 2.6, 0.6))
        doc.look('look_%d_1' % i, up)
        doc.look('look_%d_2' % i, low)
        col = colour_of(c)
        tube = path(round_rect_d(-10, -2, 20, 30, 3), doc.lgrad([(0, '#ffe27a'), (0.5, '#fff6c9'), (1, '#d9a520')], 0, 0, 1, 0), '#b8860b', 1.2)
        tube += path(round_rect_d(-8, -12, 16, 11, 2), doc.lgrad([(0, '#fff'), (1, '#d8d8e8')], 0, 0, 1, 0), '#a8a8c0', 1)
        tube += path('M-7,-12 L-7,-24 C-7,-30 7,-34 7,-28 L7,-12 Z', doc.lgrad([(0, light(col, 0.3)), (1, dark(col, 0.1))], 0, 0, 1, 0), dark(col, 0.4), 1.1)
        tube += path('M-4,-14 L-4,-24', 'none', '#ffffff', 1.6, ' opacity=".55"')
        doc.look('pan_%d' % i, tube)
        doc.thumb(i, ['pan_%d' % i], bbox=(-30, -34, 30, 30))
    doc.write(os.path.join(ART, 'items', 'cat15.svg'))


def write_cat12():
    doc = ItemDoc(12)
    for i in range(1, 29):
        c = IRIS[i - 1]
        if c == 'none':
            continue
        out, right_eye = '', ''
        for (cx, cy) in (EYE_L, EYE_R):
            start = len(out)
            ix = cx + (0.5 if cx < CX else -0.5)
            if c == 'rainbow':
                g = doc.rgrad([(0, '#fff176'), (0.4, '#7fe0a8'), (0.7, '#7ab8ff'), (1, '#b388eb')], 0.5, 0.55, 0.55)
                ring = '#6a4fb0'
            elif c == 'galaxy':
                g = doc.rgrad([(0, '#9ad1ff'), (0.5, '#7e57c2'), (1, '#2a1f5c')], 0.5, 0.6, 0.55)
                ring = '#1e1442'
            elif c == 'heart':
                g = iris_fill(doc, '#ff6fa8')
                ring = '#b8326a'
            else:
                g = iris_fill(doc, c)
                ring = dark(c, 0.5)
            out += path(circle_d(ix, cy + 2, IRIS_R), g, ring, 0.8)
            if c == 'galaxy':
                for (dx, dy) in ((-4, -1), (3, 4), (5, -3), (-2, 5)):
                    out += path(star_d(ix + dx, cy + 2 + dy, 1.1), '#ffffff', extra=' opacity=".9"')
            if c == 'heart':
                out += path(heart_d(ix, cy + 2.5, 5.2), '#ffd1e6', extra=' opacity=".75"')
            out += path(circle_d(ix, cy + 2, IRIS_R - 2.6), 'none', light(colour_of(c) if c[0] == '#' else '#ffffff', 0.5), 0.8, ' opacity=".6"')
            right_eye = out[start:]
        doc.look('look_%d' % i, out)
        eye_white = path(ellipse_d(EYE_R[0], EYE_R[1], EYE_RX, EYE_RY), '#ffffff', '#caa9a6', 0.8)
        pupil = (path(circle_d(EYE_R[0] - 0.5, EYE_R[1] + 2, 4.4), '#2b1a2e') +
                 path(ellipse_d(EYE_R[0] - 3.7, EYE_R[1] - 2.5, 3.1, 3.6), '#ffffff') +
                 path(lash_d(EYE_R[0], EYE_R[1]), '#3a2430'))
        # the thumbnail shows one eye with this colour
        doc.thumb(i, [('raw', eye_white), ('raw', right_eye), ('raw', pupil)])
    doc.write(os.path.join(ART, 'items', 'cat12.svg'))


STICKER_AT = (139.0, -100.0)


def sticker(doc, kind, c, x, y, r=7.0):
    line = dark(c, 0.4)
    g = doc.rgrad([(0, light(c, 0.55)), (1, c)], 0.4, 0.35, 0.7)
    sparkle = path(star_d(x + r * 0.6, y - r * 0.7, r * 0.28, 0.35, 4), '#ffffff')
    if kind == 'star':
        return path(star_d(x, y, r), g, line, 0.6) + sparkle
    if kind == 'heart':
        return path(heart_d(x, y, r * 0.9), g, line, 0.6) + sparkle
    if kind == 'flower':
        return path(flower_d(x, y, r * 1.1), g, line, 0.5) + path(circle_d(x, y, r * 0.28), '#ffe66d')
    if kind == 'butterfly':
        out = ''
        for s in (-1, 1):
            out += path(ellipse_d(x + s * r * 0.5, y - r * 0.3, r * 0.5, r * 0.55), g, line, 0.5)
            out += path(ellipse_d(x + s * r * 0.4, y + r * 0.45, r * 0.36, r * 0.4), g, line, 0.5)
        return out + path(ellipse_d(x, y, r * 0.12, r * 0.6), '#5a3a5a')
    if kind == 'moon':
        return pendant(doc, 'moon', c, x, y - 2) + path(star_d(x + r * 0.9, y + r * 0.6, r * 0.3), '#ffe66d')
    if kind == 'rainbow':
        out = ''
        for j, col in enumerate(('#ff6f91', '#ffc46b', '#fff176', '#7fe0a8', '#7ab8ff')):
            rr = r - j * 1.0
            out += path(smooth(arc_pts(x, y + 2, rr, rr, 180, 360, 8), False), 'none', col, 1.1)
        return out + path(circle_d(x - r, y + 2.5, 1.6), '#ffffff') + path(circle_d(x + r, y + 2.5, 1.6), '#ffffff')
    if kind == 'sparkles':
        return (path(star_d(x, y, r, 0.3, 4), g, line, 0.5) + path(star_d(x + r * 0.9, y + r * 0.8, r * 0.45, 0.3, 4), g) +
                path(star_d(x - r * 0.8, y + r * 0.9, r * 0.3, 0.3, 4), g))
    if kind == 'cherry':
        return (path('M%s Q%s %s M%s Q%s %s' % (pt((x - 2.5, y + 2)), pt((x - 1, y - 4)), pt((x + 2, y - 6)), pt((x + 2.5, y + 3)), pt((x + 2, y - 3)), pt((x + 2, y - 6))), 'none', '#4e8f3a', 0.8) +
                path(circle_d(x - 2.5, y + 3, 2.6), g, line, 0.5) + path(circle_d(x + 2.8, y + 4, 2.6), g, line, 0.5))
    if kind == 'drop':
        d = 'M%s C%s %s %s C%s %s %s Z' % (pt((x, y - r)), pt((x + r * 0.9, y)), pt((x + r * 0.7, y + r * 0.8)), pt((x, y + r * 0.8)),
                                          pt((x - r * 0.7, y + r * 0.8)), pt((x - r * 0.9, y)), pt((x, y - r)))
        return path(d, g, line, 0.6) + sparkle
    if kind == 'crown':
        d = poly([(x - r, y + r * 0.5), (x - r, y - r * 0.4), (x - r * 0.5, y), (x, y - r * 0.7), (x + r * 0.5, y), (x + r, y - r * 0.4), (x + r, y + r * 0.5)])
        return path(d, g, line, 0.6) + path(circle_d(x, y + 0.5, 1), '#ffffff')
    return ''


def write_cat14():
    doc = ItemDoc(14)
    kinds = ['star', 'heart', 'flower', 'butterfly', 'moon', 'rainbow', 'sparkles', 'cherry', 'drop', 'crown']
    n = 0
    for i in range(1, 29):
        if i == 13:
            continue
        k = kinds[n % len(kinds)]
        c = PALETTE[(n * 7 + 1) % len(PALETTE)]
        if c == '#ffffff':
            c = '#ffd1e8'
        n += 1
        doc.look('look_%d' % i, sticker(doc, k, c, STICKER_AT[0], STICKER_AT[1]))
        doc.thumb(i, ['look_%d' % i], max_scale=4.0, box=50)
    doc.write(os.path.join(ART, 'items', 'cat14.svg'))


# --- category 10: headwear (item 5's gem follows the eyeshadow, item 12's heart the blush)

def write_cat10():
    doc = ItemDoc(10)
    kinds = ['bigbow', 'headband', 'crown', 'sunhat', 'tiara', 'beret', 'catears', 'beanie', 'flowercrown', 'bunnyears',
             'starclips', 'heartclip', 'unicorn']
    for k in range(1, 28):
        doc.look('gem11_%d' % k, path(poly([(100, -206), (104.5, -200.5), (100, -193), (95.5, -200.5)]),
                                      doc.lgrad([(0, light(colour_of(EYESHADOW[k - 1]), 0.5)), (1, colour_of(EYESHADOW[k - 1]))]),
                                      dark(colour_of(EYESHADOW[k - 1]), 0.4), 0.8) +
                 path('M98,-202 L100,-204', 'none', '#ffffff', 1.0))
        hc = colour_of(BLUSH[k - 1])
        doc.look('gem13_%d' % k, path(heart_d(133, -177, 6.5), doc.rgrad([(0, light(hc, 0.5)), (1, hc)], 0.4, 0.35, 0.7), dark(hc, 0.45), 0.8) +
                 path(circle_d(130.5, -179.5, 1.4), '#ffffff', extra=' opacity=".8"'))
    for i in range(1, 38):
        if i == 5:
            kind = 'tiara'
        elif i == 12:
            kind = 'heartclip'
        else:
            kind = kinds[(i - 1) % len(kinds)]
            if kind in ('tiara', 'heartclip'):
                kind = 'crown' if kind == 'tiara' else 'bigbow'
        c = PALETTE[((i - 1) * 5 + 3) % len(PALETTE)]
        pat = [None, 'dots', None, 'stripes', 'hearts', None, 'stars'][(i - 1) % 7]
        pc = motif_colour(c)
        line = dark(c, 0.45)
        out = ''
        if kind == 'bigbow':
            out += bow(doc, 128, -186, 15, c, 18)
        elif kind == 'headband':
            band = 'M49,-140 C52,-182 78,-192 100,-192 C122,-192 148,-182 151,-140 C145,-174 124,-184 100,-184 C76,-184 55,-174 49,-140 Z'
            out += piece(doc, band, c, pat, pc)
            out += path(flower_d(122, -186, 9), light(c, 0.5), line, 0.7) + path(circle_d(122, -186, 2.4), '#ffe66d')
        elif kind == 'crown':
            d = poly([(78, -186), (76, -212), (88, -198), (100, -218), (112, -198), (124, -212), (122, -186)])
            out += path(d, doc.lgrad([(0, '#fff3a8'), (1, '#f2b705')]), '#b8860b', 1.0)
            for (x, y, col) in ((100, -200, c), (86, -193, light(c, 0.3)), (114, -193, light(c, 0.3))):
                out += path(circle_d(x, y, 2.8), col, dark(col, 0.4), 0.6)
        elif kind == 'tiara':
            base = 'M70,-184 C80,-192 120,-192 130,-184 L128,-180 C118,-187 82,-187 72,-180 Z'
            peaks = poly([(80, -187), (86, -198), (92, -190), (100, -210), (108, -190), (114, -198), (120, -187)])
            out += path(peaks, doc.lgrad([(0, '#ffffff'), (1, '#cfd6e6')]), '#8c94b0', 0.9)
            out += path(base, doc.lgrad([(0, '#f4f7ff'), (1, '#b9c2da')]), '#8c94b0', 0.9)
            for x in (86, 114):
                out += path(circle_d(x, -195, 1.8), '#ffffff', '#8c94b0', 0.5)
        elif kind == 'sunhat':
            out += path(ellipse_d(100, -176, 66, 12), doc.lgrad([(0, light(c, 0.4)), (1, c)]), line, 1.0)
            out += piece(doc, smooth([(70, -178, True), (72, -206), (100, -214), (128, -206), (130, -178, True), (100, -174)]), c, pat, pc)
            out += path(smooth([(70.5, -186, True), (100, -182), (129.5, -186, True), (129.8, -179, True), (100, -175), (70.2, -179, True)]), light(c, 0.6), line, 0.8)
            out += path(flower_d(122, -184, 10), '#ffffff', '#d4c4e6', 0.6) + path(circle_d(122, -184, 2.6), '#ffe66d')
        elif kind == 'beret':
            out += piece(doc, smooth([(54, -172, True), (60, -196), (96, -210), (138, -204), (152, -184), (146, -168, True), (100, -176)]), c, pat, pc)
            out += path(ellipse_d(104, -208, 3, 4), dark(c, 0.1), line, 0.7)
        elif kind == 'catears':
            band = 'M50,-140 C53,-182 78,-191 100,-191 C122,-191 147,-182 150,-140 C145,-174 124,-185 100,-185 C76,-185 55,-174 50,-140 Z'
            for s in (-1, 1):
                ear = poly([(100 + s * 18, -188), (100 + s * 33, -214), (100 + s * 40, -178)])
                out += path(ear, c, line, 1.0)
                out += path(poly([(100 + s * 23, -188), (100 + s * 33, -206), (100 + s * 36, -184)]), '#ffc2d8')
            out += path(band, c, line, 0.9)
        elif kind == 'beanie':
            out += piece(doc, smooth([(52, -160, True), (56, -196), (100, -214), (144, -196), (148, -160, True), (100, -166)]), c, pat or 'stripes', pc)
            out += path(smooth([(50, -166, True), (100, -172), (150, -166, True), (150, -154, True), (100, -160), (50, -154, True)]), light(c, 0.4), line, 0.9)
            out += path(circle_d(100, -216, 9), '#ffffff', '#d4c4e6', 0.8)
        elif kind == 'flowercrown':
            for j in range(7):
                a = math.radians(200 + j * 23.3)
                x, y = 100 + 50 * math.cos(a), -152 + 36 * math.sin(a)
                col = [c, '#ffffff', light(c, 0.45)][j % 3]
                out += path(ellipse_d(x + 4, y + 3, 4, 2), '#7bd389', '#3f8f4f', 0.4)
                out += path(flower_d(x, y, 10), col, dark(c, 0.35), 0.6) + path(circle_d(x, y, 2.2), '#ffe66d')
        elif kind == 'bunnyears':
            band = 'M50,-140 C53,-182 78,-191 100,-191 C122,-191 147,-182 150,-140 C145,-174 124,-185 100,-185 C76,-185 55,-174 50,-140 Z'
            for s in (-1, 1):
                out += path(ellipse_d(100 + s * 20, -214, 8, 24), c, line, 1.0) + path(ellipse_d(100 + s * 20, -212, 4, 17), '#ffc2d8')
            out += path(band, c, line, 0.9)
        elif kind == 'starclips':
            for (x, y, r) in ((58, -158, 9), (72, -174, 7), (142, -158, 9)):
                out += path(star_d(x, y, r), doc.rgrad([(0, light(c, 0.5)), (1, c)], 0.4, 0.35, 0.7), line, 0.7)
        elif kind == 'heartclip':
            out += path(rect_d(124, -176, 18, 3), '#c9cfdb', '#8c94b0', 0.6)
        elif kind == 'unicorn':
            band = 'M50,-140 C53,-182 78,-191 100,-191 C122,-191 147,-182 150,-140 C145,-174 124,-185 100,-185 C76,-185 55,-174 50,-140 Z'
            out += path(poly([(92, -188), (100, -228), (108, -188)]), doc.lgrad([(0, '#fff6b3'), (1, '#ffc46b')]), '#c99a10', 1.0)
            for y in (-198, -208, -218):
                out += path('M%s L%s' % (pt((94 + (y + 188) * -0.1, y + 4)), pt((106 - (y + 188) * -0.1, y))), 'none', '#e0a020', 0.8)
            out += path(band, c, line, 0.9)
            for s in (-1, 1):
                out += path(flower_d(100 + s * 14, -188, 8), light(c, 0.4), line, 0.5)
        doc.look('look_%d' % i, out)
        parts = ['look_%d' % i]
        if i == 5:
            parts.append('gem11_1')
        if i == 12:
            parts.append('gem13_1')
        doc.thumb(i, parts)
    doc.write(os.path.join(ART, 'items', 'cat10.svg'))


def main():
    write_doll()
    write_cat1()
    write_cat2()
    write_cat3()
    write_cat4()
    write_cat5()
    write_cat6()
    write_cat7()
    write_cat8()
    write_cat9()
    write_cat10()
    write_cat11()
    write_cat12()
    write_cat13()
    write_cat14()
    write_cat15()


if __name__ == '__main__':
    main()
