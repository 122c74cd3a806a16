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
KEY = (255, 128, 255)  # the login window's transparent colour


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
    if t <= 0:
        return a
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


def menu_lines(x, y, w, h):
    u, v = (x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5
    return abs(u) < 0.16 and min(abs(v + 0.25), abs(v), abs(v - 0.25)) < 0.05


def clamp(t):
    return 0.0 if t < 0 else 1.0 if t > 1 else t


def box_distance(x, y, box, radius):
    """Signed distance from the centre of pixel (x, y) to a rounded box (left, top, right, bottom);
    negative inside."""
    left, top, right, bottom = box
    qx = abs(x + 0.5 - (left + right) / 2) - (right - left) / 2 + radius
    qy = abs(y + 0.5 - (top + bottom) / 2) - (bottom - top) / 2 + radius
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius


def supersample(inside, x, y, n=4):
    """Coverage of pixel (x, y) by a shape given as inside(x, y) on continuous coordinates."""
    return sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n)) / (n * n)


# Round buttons: body gradient top and bottom, ring, glyph.
LOOKS = {
    "normal": (NAVY_LIGHT, NAVY, GOLD_DARK, GOLD),
    "hover": ((62, 80, 120), NAVY_LIGHT, GOLD_LIGHT, GOLD_LIGHT),
    "pressed": (NAVY, mix(NAVY, (0, 0, 0), 0.3), GOLD_DARK, GOLD_DARK),
}


def medallion(centre, radius, ring, look, glyph):
    """A round button with a gold ring; glyph(u, v) takes pixels from the centre. Pressed sinks the
    glyph by a pixel."""
    top, bottom, ring_colour, glyph_colour = LOOKS[look]
    cx, cy = centre
    sink = 1 if look == "pressed" else 0

    def pixel(x, y):
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        cover = clamp(radius - d + 0.5)
        if cover == 0:
            return (0, 0, 0, 0)
        colour = mix(top, bottom, clamp((y + 0.5 - cy + radius) / (2 * radius)))
        colour = mix(colour, WHITE, 0.06 * clamp((cy - y) / radius))
        colour = mix(colour, ring_colour, clamp(d - (radius - ring) + 0.5))
        if d < radius - ring:
            colour = mix(colour, glyph_colour, supersample(lambda u, v: glyph(u - cx, v - cy - sink), x, y))
        return colour + (255 * cover,)
    return pixel


def reload_arrow(u, v):
    """A circular arrow turning clockwise, its head at the top."""
    r = math.hypot(u, v)
    angle = math.degrees(math.atan2(v, u))
    if 11 < r < 16.5 and not -112 < angle < -48:
        return True
    end = math.radians(-112)
    along = (-math.sin(end), math.cos(end))
    qx, qy = u - 13.75 * math.cos(end), v - 13.75 * math.sin(end)
    a = qx * along[0] + qy * along[1]
    b = qx * math.cos(end) + qy * math.sin(end)
    return 0 <= a <= 9 and abs(b) <= 8.5 * (1 - a / 9)


def wrench(u, v):
    """An open-ended wrench lying from bottom left to top right."""
    s, t = (u - v) * 0.7071 + 0.8, (u + v) * 0.7071
    tail = math.hypot(s + 15, t)
    if 1.8 < tail < 4.6 or (abs(t) < 3.4 and -15 < s < 6):
        return True
    jaw = math.hypot(s - 9, t) < 9
    slot = (abs(t) < 3.6 and s > 7.5) or math.hypot(s - 7.5, t) < 3.6
    return jaw and not slot


def close_cross(u, v):
    return max(abs(u), abs(v)) < 5.5 and min(abs(u - v), abs(u + v)) * 0.7071 < 1.4


def minimise_dash(u, v):
    return abs(u) < 6 and abs(v) < 1.5


def emblem(u, v):
    """The crest, in units of its radius: a ring around a compass star."""
    if 0.84 < math.hypot(u, v) < 1.0:
        return True
    if math.sqrt(abs(u)) + math.sqrt(abs(v)) < 0.84:
        return True
    return math.sqrt(abs(u + v) * 0.7071) + math.sqrt(abs(u - v) * 0.7071) < 0.62


def emblem_cover(x, y, place):
    cx, cy, radius = place
    if abs(x + 0.5 - cx) > radius + 1 or abs(y + 0.5 - cy) > radius + 1:
        return 0.0
    return supersample(lambda px, py: emblem((px - cx) / radius, (py - cy) / radius), x, y, 3)


# Picture 170 lies at the login window's origin, under that colour-keyed window, so its layout is in
# window coordinates: the page at PAGE, its bezel WELL, the window buttons in the panel's top right, and
# the reload and repair buttons on a step of the panel (DOCK) to the right of the progress line.
PAGE = (405, 140, 1030, 524)
CLOSE_AT, MINIMISE_AT = (1036, 106), (1007, 112)
WINDOW_BUTTON_Y = 124  # both window buttons' circles sit on this line, clear of the page's bezel
WELL = (PAGE[0] - 3, PAGE[1] - 3, PAGE[2] + 3, PAGE[3] + 3)
PANEL = (40, 88, 1086, 650)
DOCK = (1040, 458, 1146, 650)
DOCK_PLATE = (1050, 470, 1140, 638)
SCENE = (56, WELL[1], 384, 632)
TITLE_EMBLEM = (78, 111, 15)
CREST = (220, 292, 66)
WATERMARK = (717, 236, 48)
DIVIDER_Y = 608
SHADOW = 18
FILLET = 18
INK = (12, 17, 29)
SKY_TOP, SKY_LOW = (14, 21, 42), (46, 63, 104)
# Mountain ridges of the scene, far to near: base line, height, two waves (number, phase), colour.
RIDGES = [
    (470, 34, 0.021, 0.4, 0.057, 1.3, (44, 58, 96)),
    (525, 28, 0.017, 2.1, 0.049, 0.2, (31, 41, 70)),
    (580, 22, 0.024, 4.0, 0.061, 2.7, (19, 26, 44)),
]


def stars(count=90, seed=20240611):
    """Star positions and brightness in the scene's sky, from a fixed linear congruential sequence."""
    found, state = {}, seed
    for _ in range(count):
        values = []
        for _ in range(3):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            values.append(state >> 8)
        x = SCENE[0] + 6 + values[0] % (SCENE[2] - SCENE[0] - 12)
        y = SCENE[1] + 6 + values[1] % 260
        found[(x, y)] = 0.2 + (values[2] % 100) / 150
    return found


def scene_colour(x, y, sky_stars):
    """The key art left of the page: a night sky, the crest rising over layered mountains."""
    colour = mix(SKY_TOP, SKY_LOW, clamp((y - SCENE[1]) / (RIDGES[0][0] - SCENE[1])) ** 2)
    cx, cy, radius = CREST
    colour = mix(colour, GOLD_DARK, 0.3 * math.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2.2 * radius) ** 2))
    colour = mix(colour, GOLD_DARK, 0.12 * math.exp(-((y - RIDGES[0][0]) / 40) ** 2))
    colour = mix(colour, WHITE, sky_stars.get((x, y), 0))
    colour = mix(colour, GOLD, emblem_cover(x, y, CREST))
    for base, height, f1, p1, f2, p2, tone in RIDGES:
        ridge = base - height * (0.65 * math.sin(x * f1 + p1) + 0.35 * math.sin(x * f2 + p2))
        colour = mix(colour, tone, clamp(y + 0.5 - ridge))
    return colour


def well_colour(x, y, d):
    """Behind the page: dark, lighter toward the middle where the network-error text shows, with a
    shadow under the bezel and a faint crest."""
    cx, cy = (WELL[0] + WELL[2]) / 2, (WELL[1] + WELL[3]) / 2
    fall = math.hypot((x - cx) / (WELL[2] - WELL[0]), (y - cy) / (WELL[3] - WELL[1]))
    colour = mix((26, 35, 58), INK, clamp(fall * 1.6))
    colour = mix(colour, (0, 0, 0), 0.4 * clamp(1 + d / 7))
    return mix(colour, (70, 88, 130), 0.3 * emblem_cover(x, y, WATERMARK))


def inset(colour, x, y, box, radius, fill, line):
    """Lays a rounded box with a thin gold edge over `colour`; fill(d) colours its inside."""
    d = box_distance(x, y, box, radius)
    if d > 1:
        return colour
    colour = mix(colour, fill(d), clamp(0.5 - d))
    return mix(colour, GOLD_DARK, line * clamp(1 - abs(d + 0.5)))


def divider(x, y):
    """Strength of the gold line under the progress line: fading at its ends, a diamond at its middle."""
    left, right, middle = WELL[0] + 30, WELL[2] - 30, (WELL[0] + WELL[2]) / 2
    if not left <= x < right:
        return 0.0
    diamond = clamp(4.5 - abs(x + 0.5 - middle) - abs(y + 0.5 - DIVIDER_Y))
    line = clamp(1 - abs(y + 0.5 - DIVIDER_Y)) * math.sin(math.pi * (x - left) / (right - left))
    return max(diamond, 0.5 * line)


def panel_colour(x, y, d, sky_stars):
    colour = mix(NAVY_LIGHT, NAVY, clamp((y - PANEL[1]) / (PANEL[3] - PANEL[1])))
    colour = mix(colour, (52, 66, 100), 0.3 * max(0.0, 1 - abs(y - PANEL[1] - 20) / 70))
    colour = inset(colour, x, y, SCENE, 8, lambda _: scene_colour(x, y, sky_stars), 0.55)
    colour = inset(colour, x, y, WELL, 4, lambda inner: well_colour(x, y, inner), 0.75)
    colour = inset(colour, x, y, DOCK_PLATE, 12, lambda _: mix(colour, INK, 0.45), 0.4)
    colour = mix(colour, GOLD, emblem_cover(x, y, TITLE_EMBLEM))
    colour = mix(colour, GOLD_DARK, divider(x, y))
    return mix(colour, GOLD_DARK, 0.6 * clamp(1 - abs(d + 1.5)))


def silhouette(x, y):
    """Distance to the panel's outline: the panel and the dock's step, with the inner corner between
    them rounded (near that corner, the distance to the rounding's circle)."""
    d = min(box_distance(x, y, PANEL, 14), box_distance(x, y, DOCK, 14))
    cx, cy = PANEL[2] + FILLET, DOCK[1] - FILLET
    if cx - 2 * FILLET < x + 0.5 < cx and cy < y + 0.5 < cy + 2 * FILLET:
        d = min(d, FILLET - math.hypot(x + 0.5 - cx, y + 0.5 - cy))
    return d


def login_backdrop():
    """Picture 170: the panel with its soft shadow; everything else transparent."""
    sky_stars = stars()

    def pixel(x, y):
        if not (PANEL[0] - SHADOW <= x < DOCK[2] + SHADOW and PANEL[1] - SHADOW <= y < PANEL[3] + SHADOW + 4):
            return (0, 0, 0, 0)
        d = silhouette(x, y)
        cover = clamp(0.5 - d)
        shade = 110 * (1 - clamp(silhouette(x, y - 4) / SHADOW)) ** 2 if cover < 1 else 0
        if cover == 0:
            return (0, 0, 0, shade)
        alpha = 255 * cover + shade * (1 - cover)
        return tuple(c * 255 * cover / alpha for c in panel_colour(x, y, d, sky_stars)) + (alpha,)
    return pixel


def matted(pixel, backdrop, left, top):
    """For a picture drawn at (left, top) on the colour-keyed login window without an alpha cut-off: a
    partly covered pixel would blend with the key colour and show pink, so it is blended with the
    backdrop below it instead and made opaque."""
    def matte(x, y):
        r, g, b, a = pixel(x, y)
        if a <= 0:
            return (0, 0, 0, 0)
        return mix(backdrop(left + x, top + y)[:3], (r, g, b), a / 255) + (255,)
    return matte


def flat(colour, alpha=255):
    return lambda x, y: colour + (alpha,)


def progress(w, h, top, bottom, radius):
    return button(w, h, top, bottom, mix(bottom, (0, 0, 0), 0.3), radius)


def login_pictures():
    """The login window's pictures: its backdrop (170), the key colour that makes the rest of the window
    see-through (183), the window buttons (close 188/189, minimise 192/193) and the reload (233-235)
    and repair (236-238) buttons."""
    backdrop = login_backdrop()
    p = {170: (1178, 782, backdrop), 183: (29, 30, flat(KEY))}
    for ids, (left, top), size, glyph in (((188, 189), CLOSE_AT, 34, close_cross),
                                          ((192, 193), MINIMISE_AT, 28, minimise_dash)):
        centre = (size / 2, WINDOW_BUTTON_Y - top)
        for ident, look in zip(ids, ("normal", "hover")):
            p[ident] = (size, size, matted(medallion(centre, 12, 1.5, look, glyph), backdrop, left, top))
    for base, glyph in ((233, reload_arrow), (236, wrench)):
        for ident, look in zip(range(base, base + 3), ("normal", "hover", "pressed")):
            p[ident] = (68, 68, medallion((34, 34), 31, 3, look, glyph))
    return p


def crest_tile(w, h, look):
    """The crest on a round navy tile."""
    tile = button(w, h, *look, GREY, radius=w // 2)
    place = (w / 2, h / 2, w / 2 - 3)

    def pixel(x, y):
        r, g, b, a = tile(x, y)
        return mix((r, g, b), GOLD, emblem_cover(x, y, place)) + (a,)
    return pixel


def tray_arrow(u, v):
    """An arrow down onto a bar: into the tray."""
    bar = abs(u) < 5.5 and abs(v - 5) < 1
    stem = abs(u) < 1.1 and -6 < v < 0
    head = -2.5 < v < 2.5 and abs(u) < (2.5 - v) * 0.85
    return bar or stem or head


def outline(u, v, half, thickness):
    d = max(abs(u), abs(v))
    return half - thickness < d < half


def restore_squares(u, v):
    """Two overlapping window outlines: back to the window's own size."""
    front = outline(u + 1.3, v - 1.3, 4, 1.5)
    behind = outline(u - 1.5, v + 1.5, 4, 1.5) and max(abs(u + 1.3), abs(v - 1.3)) >= 4
    return front or behind


def maximise_square(u, v):
    return outline(u, v - 0.5, 4.8, 1.3) or (abs(u) < 4.8 and -4.3 < v < -2.8)


# The game window's buttons sit at top 1 on its 27-pixel strip, whose last row is a gold line and below
# which the page begins: their circles keep to the picture's rows 1 to 24.
GAME_BUTTON_RADIUS = 11.5


def game_window_pictures(normal, hover, gold_hover):
    """The game window's title strip (219) with its crest (204); its window buttons, round like the
    login window's, normal and hover: tray (184, 185), close (186, 187), maximise (205, 206: the restore
    look it shows while maximised; 209, 210: the maximise look, which the toolkit loads as a button's
    checked pictures) and minimise (207, 208); and its pills, normal and hover: the four links (202/203,
    211/212, 213/214, 215/216, named by the window's text) and the tools menu (217/218)."""
    p = {}
    for ids, (w, h), glyph in (((184, 185), (27, 27), tray_arrow), ((186, 187), (28, 27), close_cross),
                               ((205, 206), (27, 27), restore_squares), ((207, 208), (28, 27), minimise_dash),
                               ((209, 210), (27, 27), maximise_square)):
        centre = (w / 2, 12.5)
        for ident, look in zip(ids, ("normal", "hover")):
            p[ident] = (w, h, medallion(centre, GAME_BUTTON_RADIUS, 1.5, look, glyph))
    for ident in (202, 211, 213, 215, 217):
        glyph = menu_lines if ident == 217 else None
        p[ident] = (38, 18, button(38, 18, *normal, GREY, radius=9, glyph=glyph))
        p[ident + 1] = (38, 18, button(38, 18, *gold_hover, GOLD_DARK, radius=9, glyph=glyph, glyph_colour=NAVY))
    p[204] = (25, 25, crest_tile(25, 25, normal))
    p[219] = (1500, 27, lambda x, y: (GOLD_DARK if y == 26 else mix(NAVY_LIGHT, NAVY, y / 25)) + (255,))
    return p


def pictures():
    normal, hover, pressed = (NAVY_LIGHT, NAVY), (mix(NAVY_LIGHT, GOLD, 0.25), NAVY_LIGHT), (NAVY, NAVY)
    gold, gold_hover, gold_pressed = (GOLD_LIGHT, GOLD), (mix(GOLD_LIGHT, WHITE, 0.4), GOLD_LIGHT), (GOLD, GOLD_DARK)
    p = login_pictures()
    p.update(game_window_pictures(normal, hover, gold_hover))
    # Wide buttons in pairs: normal, hover.
    for base in (190, 194, 198, 200):
        p[base] = (131, 30, button(131, 30, *normal, GREY))
        p[base + 1] = (131, 30, button(131, 30, *hover, GOLD))
    # The big call-to-action buttons.
    for base in (196, 221):
        p[base] = (134, 48, button(134, 48, *gold, GOLD_DARK, radius=6))
        p[base + 1] = (134, 48, button(134, 48, *gold_hover, GOLD_DARK, radius=6))
    # The social-account window: a title tile stretched over its top, round reload and close buttons.
    p[223] = (18, 18, lambda x, y: (GOLD_DARK if y == 17 else mix(NAVY_LIGHT, NAVY, y / 16)) + (255,))
    p[224] = (2, 200, flat(GOLD_DARK, 160))
    p[225] = (200, 2, flat(GOLD_DARK, 160))
    small_reload = lambda u, v: reload_arrow(u * 2.3, v * 2.3)
    for ident, look, glyph in ((226, "normal", small_reload), (227, "hover", small_reload),
                               (228, "normal", close_cross), (229, "hover", close_cross),
                               (230, "pressed", close_cross)):
        p[ident] = (28, 28, medallion((14, 14), 12, 1.5, look, glyph))
    p[231] = (500, 19, progress(500, 19, GOLD_LIGHT, GOLD_DARK, 9))
    p[232] = (500, 18, progress(500, 18, (20, 26, 40), (34, 42, 64), 9))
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
            rows += bytes(NAVY[::-1] if inside else KEY[::-1])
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
