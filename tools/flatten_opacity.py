#!/usr/bin/env python3
"""Moves group opacity of simple shapes into their paint.

An `opacity` on a shape makes the SVG renderer draw the shape into a temporary surface the size
of the whole picture and blend it back, which is slow and makes the shape's measured bounds the
whole picture (so it takes taps anywhere). For a shape that is painted only by its fill, or only
by its stroke, and has no filter, mask or clip, `opacity` equals `fill-opacity` (or
`stroke-opacity`): this tool rewrites those and leaves every other element alone.

    tools/flatten_opacity.py FILE.svg ...      rewrite the files in place
    tools/flatten_opacity.py --check FILE ...  list what would change; exit 1 when anything would
"""
import re
import sys

SHAPES = ("path", "circle", "ellipse", "rect", "polygon", "polyline", "line")
# A start tag of a shape, self-closed or not (the shapes of our art have no children).
TAG = re.compile(r"<(%s)\b([^<>]*?)(/?)>" % "|".join(SHAPES))
ATTR = re.compile(r'\s([\w:-]+)\s*=\s*"([^"]*)"')
BLOCKERS = ("filter", "mask", "clip-path", "style", "marker-start", "marker-mid", "marker-end")


def painted(value):
    return value is not None and value.strip() not in ("none", "transparent")


def inherited_stroke(text, pos):
    """Whether an open ancestor group before `pos` sets a stroke or a style."""
    depth_stack = []
    for m in re.finditer(r"<(/?)(g|svg|symbol|a)\b([^<>]*?)(/?)>", text[:pos]):
        closing, _, attrs, selfclosed = m.group(1), m.group(2), m.group(3), m.group(4)
        if closing:
            if depth_stack:
                depth_stack.pop()
        elif not selfclosed:
            a = dict(ATTR.findall(" " + attrs))
            depth_stack.append(painted(a.get("stroke")) or "style" in a)
    return any(depth_stack)


def rewrite(text):
    changes = []

    def one(m):
        name, attrs, close = m.group(1), m.group(2), m.group(3)
        a = dict(ATTR.findall(" " + attrs))
        if "opacity" not in a or any(b in a for b in BLOCKERS):
            return m.group(0)
        try:
            op = float(a["opacity"])
        except ValueError:
            return m.group(0)
        fill = a.get("fill", "black")  # an unset fill paints black
        stroke = a.get("stroke")
        if painted(stroke) and painted(fill):
            return m.group(0)
        if inherited_stroke(text, m.start()):
            return m.group(0)
        key = "stroke-opacity" if painted(stroke) else "fill-opacity"
        if not painted(stroke) and not painted(fill):
            return m.group(0)
        new_value = op * float(a.get(key, "1"))
        value = ("%.4f" % new_value).rstrip("0").rstrip(".") or "0"
        out = re.sub(r'\sopacity\s*=\s*"[^"]*"', "", attrs, count=1)
        if key in a:
            out = re.sub(r'(\s%s\s*=\s*)"[^"]*"' % key, r'\1"%s"' % value, out, count=1)
        else:
            out = out.rstrip() + ' %s="%s"' % (key, value) + (" " if close else "")
        changes.append(name)
        return "<%s%s%s>" % (name, out, close)

    return TAG.sub(one, text), changes


def main(argv):
    check = "--check" in argv
    files = [f for f in argv if f != "--check"]
    if not files:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    changed = 0
    for f in files:
        with open(f, encoding="utf-8") as h:
            text = h.read()
        new, changes = rewrite(text)
        if changes:
            changed += 1
            print("%s: %d shapes" % (f, len(changes)))
            if not check:
                with open(f, "w", encoding="utf-8") as h:
                    h.write(new)
    return 1 if check and changed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
