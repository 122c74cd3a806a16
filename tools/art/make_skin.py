#!/usr/bin/env python3
"""Draws the launcher's skin pictures (res/skin/<id>.png) at the sizes the windows rely on, in one
palette: deep navy panels, a warm gold accent, light text areas. Python's standard library only, so
the output is the same on every machine. Run it from anywhere; it rewrites res/skin/."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "skin")

NAVY = (26, 34, 54)
NAVY_LIGHT = (39, 50, 77)
GOLD = (233, 196, 106)
GOLD_DARK = (200, 150, 62)
GOLD_LIGHT = (244, 223, 160)
GREY = (120, 128, 146)
WHITE = (236, 240, 246)


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)"""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rounded_inside(x, y, w, h, r):
    """Coverage 0..1 of pixel (x, y) inside a w x h rounded rectangle with corner radius r."""
    cx = min(max(x + 0.5, r), w - r)
    cy = min(max(y + 0.5, r), h - r)
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return max(0.0, min(1.0, r - d + 0.5)) if r > 0 else 1.0


def button(w, h, top, bottom, border, radius=4, glyph=None, glyph_colour=WHITE):
    def pixel(x, y):
        cover = rounded_inside(x, y, w, h, radius)
        inner = rounded_inside(x - 1, y - 1, w - 2, h - 2, max(radius - 1, 0)) if 0 < x < w - 1 and 0 < y < h - 1 else 0
        colour = border if inner < 0.5 else mix(top, bottom, y / max(h - 1, 1))
        if glyph and glyph(x, y, w, h):
            colour = glyph_colour
        return colour + (255 * cover,)
    return pixel


def cross(x, y, w, h):
    u, v = (x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5
    return abs(u) < 0.22 and abs(v) < 0.22 and (abs(u - v) < 0.06 or abs(u + v) < 0.06)


def dash(x, y, w, h):
    u, v = (x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5
    return abs(u) < 0.22 and abs(v) < 0.05


def square(x, y, w, h):
    u, v = (x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5
    return max(abs(u), abs(v)) < 0.22 and max(abs(u), abs(v)) > 0.15


def tick(x, y, w, h):
    u, v = (x + 0.5) / w, (y + 0.5) / h
    return (abs(v - (0.55 + (u - 0.3))) < 0.08 and 0.25 < u < 0.45) or (abs(v - (0.75 - (u - 0.45) * 1.2)) < 0.08 and 0.42 < u < 0.78)


def circle_icon(colour):
    def pixel(x, y, w=68, h=68):
        d = math.hypot(x + 0.5 - 34, y + 0.5 - 34)
        cover = max(0.0, min(1.0, 31.5 - d))
        ring = 27 < d < 30
        return (GOLD if ring else colour) + (255 * cover,)
    return pixel


def background(w, h, margin=12, radius=10):
    """The main panel: navy with a soft shadow in transparent margins."""
    def pixel(x, y):
        cover = rounded_inside(x - margin, y - margin, w - 2 * margin, h - 2 * margin, radius)
        if cover > 0:
            shade = mix(NAVY_LIGHT, NAVY, y / h)
            glow = max(0.0, 1 - abs(y - margin - 40) / 80.0) * 0.35
            return mix(shade, (52, 66, 100), glow) + (255 * cover,)
        dx = max(margin - x, 0, x - (w - margin - 1))
        dy = max(margin - y, 0, y - (h - margin - 1))
        d = math.hypot(dx, dy)
        return (0, 0, 0, max(0.0, 90 * (1 - d / margin)))
    return pixel


def flat(colour, alpha=255):
    return lambda x, y: colour + (alpha,)


def progress(w, h, top, bottom, radius):
    return button(w, h, top, bottom, mix(bottom, (0, 0, 0), 0.3), radius)


def pictures():
    normal, hover, pressed = (NAVY_LIGHT, NAVY), (mix(NAVY_LIGHT, GOLD, 0.25), NAVY_LIGHT), (NAVY, NAVY)
    gold, gold_hover, gold_pressed = (GOLD_LIGHT, GOLD), (mix(GOLD_LIGHT, WHITE, 0.4), GOLD_LIGHT), (GOLD, GOLD_DARK)
    p = {170: (1178, 782, background(1178, 782))}
    # Window buttons: minimise, close and their states.
    p[183] = (29, 30, button(29, 30, *hover, GOLD_DARK, glyph=cross))
    for i, (state, glyph) in zip(range(184, 188), [(normal, dash), (hover, dash), (normal, cross), (hover, cross)]):
        size = (27, 27) if i < 186 else (28, 27)
        p[i] = size + (button(*size, *state, GREY, glyph=glyph),)
    p[188] = (34, 34, button(34, 34, *normal, GREY, radius=17, glyph=square))
    p[189] = (34, 34, button(34, 34, *hover, GOLD, radius=17, glyph=square))
    # Wide buttons in pairs: normal, hover.
    for base in (190, 194, 198, 200):
        p[base] = (131, 30, button(131, 30, *normal, GREY))
        p[base + 1] = (131, 30, button(131, 30, *hover, GOLD))
    p[192] = (28, 28, button(28, 28, *normal, GREY, glyph=square))
    p[193] = (28, 28, button(28, 28, *hover, GOLD, glyph=square))
    # The big call-to-action buttons.
    for base in (196, 221):
        p[base] = (134, 48, button(134, 48, *gold, GOLD_DARK, radius=6))
        p[base + 1] = (134, 48, button(134, 48, *gold_hover, GOLD_DARK, radius=6))
    # Small toggles and tabs, 38 x 18.
    for i in (202, 203, 211, 212, 213, 214, 215, 216, 217, 218):
        lit = i % 2 == 1
        p[i] = (38, 18, button(38, 18, *(gold if lit else normal), GOLD_DARK if lit else GREY, radius=9))
    p[204] = (25, 25, button(25, 25, *normal, GREY, glyph=tick))
    p[205] = (27, 27, button(27, 27, *normal, GREY))
    p[206] = (27, 27, button(27, 27, *hover, GOLD))
    p[207] = (28, 27, button(28, 27, *normal, GREY, glyph=square))
    p[208] = (28, 27, button(28, 27, *hover, GOLD, glyph=square))
    # Checked look (normal, hover/pressed).
    p[209] = (27, 27, button(27, 27, *gold, GOLD_DARK, glyph=tick, glyph_colour=NAVY))
    p[210] = (27, 27, button(27, 27, *gold_hover, GOLD_DARK, glyph=tick, glyph_colour=NAVY))
    p[219] = (1500, 27, lambda x, y: mix(NAVY, NAVY_LIGHT, y / 26) + (230,))
    p[223] = (18, 18, button(18, 18, *gold, GOLD_DARK, radius=9))
    p[224] = (2, 200, flat(GOLD_DARK, 160))
    p[225] = (200, 2, flat(GOLD_DARK, 160))
    for i in range(226, 231):
        p[i] = (28, 28, button(28, 28, *(hover if i % 2 else normal), GOLD if i % 2 else GREY, radius=14))
    p[231] = (500, 19, progress(500, 19, GOLD_LIGHT, GOLD_DARK, 9))
    p[232] = (500, 18, progress(500, 18, (20, 26, 40), (34, 42, 64), 9))
    colours = [(59, 89, 152), (29, 161, 242), (230, 22, 45), (7, 193, 96), (18, 183, 245), (250, 160, 40)]
    for i, colour in zip(range(233, 239), colours):
        p[i] = (68, 68, circle_icon(colour))
    return p


def main():
    os.makedirs(OUT, exist_ok=True)
    listing = []
    for ident, (w, h, pixel) in sorted(pictures().items()):
        write_png(os.path.join(OUT, "%d.png" % ident), w, h, pixel)
        listing.append("%d %d %d" % (ident, w, h))
    # Bitmap 220 is the one plain bitmap: a small navy swatch with the transparent key colour around it.
    w, h = 16, 16
    rows = b""
    for y in range(h - 1, -1, -1):
        for x in range(w):
            inside = 2 <= x < 14 and 2 <= y < 14
            rows += bytes(NAVY[::-1]) if inside else b"\xff\x80\xff"
        rows += b"\x00" * ((4 - w * 3 % 4) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(os.path.join(OUT, "220.bmp"), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + rows)
    with open(os.path.join(OUT, "sizes.txt"), "w") as f:
        f.write("\n".join(listing) + "\n")
    with open(os.path.join(OUT, "skin.rc"), "w") as f:
        f.write("// Written by tools/art/make_skin.py: the skin pictures, type PNG, and the one plain bitmap.\n")
        f.write("LANGUAGE LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED\n")
        for line in listing:
            ident = line.split()[0]
            f.write('%s PNG "skin/%s.png"\n' % (ident, ident))
        f.write('220 BITMAP "skin/220.bmp"\n')
    print("wrote %d pictures to %s" % (len(listing) + 1, os.path.normpath(OUT)))


if __name__ == "__main__":
    main()
