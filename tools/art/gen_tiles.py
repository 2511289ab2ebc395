#!/usr/bin/python3
"""One tileset per chapter for the levels' tile layers: a grid of 40 x 40 tiles, 8 columns,
4 rows. The tile indices are the same in every chapter (docs/tilesets.md lists them); only the
look changes: meadow, desert, snow, night.

Usage: gen_tiles.py OUT_DIR
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402
from gfx import Canvas, darker, lighter  # noqa: E402

T = 40
COLS, ROWS = 8, 4

PALETTES = [
    # top cover, top cover dark, soil, soil dark, stone, accent (flowers), plank
    dict(top="#7ed957", topd="#3f9e2e", soil="#b77a45", soild="#8a5530", stone="#a9acb3", accent="#ff6b8a",
         plank="#c98b4f", leaf="#5cbf3a"),
    dict(top="#f7d98b", topd="#d9a54e", soil="#e0995a", soild="#b06a35", stone="#d8b48a", accent="#ff9f40",
         plank="#b8824a", leaf="#7fae3a"),
    dict(top="#ffffff", topd="#bcd7f0", soil="#7f9bc0", soild="#5b769c", stone="#b9c8dc", accent="#7fd6ff",
         plank="#9a7a5a", leaf="#4f9a8a"),
    dict(top="#b57be8", topd="#7a45b0", soil="#4a3a66", soild="#332650", stone="#6f6a8a", accent="#ffd94a",
         plank="#6e5a7a", leaf="#8a5ad0"),
]


def tile_box(i):
    c, r = i % COLS, i // COLS
    return c * T, r * T, (c + 1) * T, (r + 1) * T


def soil_fill(cv, box, pal, rnd):
    x0, y0, x1, y1 = box
    cv.fill(cv.mask_rect(box), ("v", pal["soil"], darker(pal["soil"], 0.12)))
    for _ in range(5):
        x, y = rnd.uniform(x0 + 5, x1 - 5), rnd.uniform(y0 + 5, y1 - 5)
        r = rnd.uniform(1.5, 3.5)
        cv.fill(cv.mask_ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7)), pal["soild"])
        cv.fill(cv.mask_ellipse((x - r * 0.5, y - r * 0.6, x + r * 0.3, y - r * 0.1)), lighter(pal["soil"], 0.25))


def top_cover(cv, box, pal, left, right):
    x0, y0, x1, y1 = box
    band = cv.mask_rect((x0, y0, x1, y0 + 11))
    scallop = []
    for k in range(5):
        cx = x0 + 4 + k * 8
        scallop.append(cv.mask_ellipse((cx - 5, y0 + 6, cx + 5, y0 + 16)))
    m = cv.union(band, *scallop)
    if left:
        m = cv.union(m, cv.mask_rect((x0, y0, x0 + 6, y1 - 8)))
    if right:
        m = cv.union(m, cv.mask_rect((x1 - 6, y0, x1, y1 - 8)))
    clip = cv.mask_rect(box)
    m = cv.intersect(m, clip)
    cv.fill(cv.intersect(cv.offset(m, 0, 2), clip), pal["topd"])
    cv.fill(m, ("v", lighter(pal["top"], 0.15), pal["top"], y0, y0 + 14))
    cv.fill(cv.intersect(cv.mask_rect((x0, y0, x1, y0 + 3)), clip), lighter(pal["top"], 0.4))


def edge_line(cv, box, sides, col):
    x0, y0, x1, y1 = box
    for s in sides:
        r = {"l": (x0, y0, x0 + 2, y1), "r": (x1 - 2, y0, x1, y1), "b": (x0, y1 - 2, x1, y1), "t": (x0, y0, x1, y0 + 2)}[s]
        cv.fill(cv.mask_rect(r), col)


def block(cv, box, base, kind, pal):
    x0, y0, x1, y1 = box
    m = cv.mask_rrect((x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5), 4)
    if kind == "stone":
        cv.paint(m, ("v", lighter(base, 0.15), darker(base, 0.15)), darker(base, 0.5), 1.0)
        cv.fill(cv.mask_line([(x0 + 6, y0 + 14), (x0 + 18, y0 + 20), (x0 + 16, y0 + 32)], 1.2), darker(base, 0.35))
        cv.fill(cv.mask_rect((x0 + 3, y0 + 3, x1 - 3, y0 + 6)), (255, 255, 255, 70))
    elif kind == "brick":
        cv.fill(m, darker(base, 0.45))
        for r in range(4):
            off = 0 if r % 2 == 0 else 10
            for c in range(-1, 3):
                bx = x0 + off + c * 20
                b = cv.intersect(cv.mask_rrect((bx + 1, y0 + r * 10 + 1, bx + 19, y0 + r * 10 + 9), 1.5), m)
                cv.fill(b, ("v", lighter(base, 0.1), darker(base, 0.1)))
    elif kind == "crate":
        cv.paint(m, ("v", lighter(pal["plank"], 0.1), darker(pal["plank"], 0.1)), darker(pal["plank"], 0.6), 1.2)
        inner = cv.mask_rect((x0 + 6, y0 + 6, x1 - 6, y1 - 6))
        cv.fill(inner, darker(pal["plank"], 0.15))
        cv.fill(cv.intersect(cv.mask_line([(x0 + 6, y1 - 6), (x1 - 6, y0 + 6)], 5), inner), lighter(pal["plank"], 0.05))
        for x, y in ((x0 + 3, y0 + 3), (x1 - 3, y0 + 3), (x0 + 3, y1 - 3), (x1 - 3, y1 - 3)):
            cv.fill(cv.mask_circle(x, y, 1.5), darker(pal["plank"], 0.6))
    elif kind == "metal":
        cv.paint(m, ("v", "#d6dce4", "#8a96a6"), "#3a4250", 1.2)
        cv.fill(cv.mask_rrect((x0 + 5, y0 + 5, x1 - 5, y1 - 5), 3), ("v", "#b0bac8", "#e0e6ee"))
        for x, y in ((x0 + 6, y0 + 6), (x1 - 6, y0 + 6), (x0 + 6, y1 - 6), (x1 - 6, y1 - 6)):
            cv.paint(cv.mask_circle(x, y, 2), "#eef2f6", "#3a4250", 0.6)


def platform(cv, box, pal, left, right):
    x0, y0, x1, y1 = box
    lx = x0 + (4 if left else 0)
    rx = x1 - (4 if right else 0)
    m = cv.mask_rrect((lx, y0 + 2, rx, y0 + 24), 8 if (left or right) else 0)
    if not left and not right:
        m = cv.mask_rect((x0, y0 + 2, x1, y0 + 24))
    elif left and not right:
        m = cv.union(cv.mask_rrect((lx, y0 + 2, x1 - 6, y0 + 24), 8), cv.mask_rect((x0 + 12, y0 + 2, x1, y0 + 24)))
    elif right and not left:
        m = cv.union(cv.mask_rrect((x0 + 6, y0 + 2, rx, y0 + 24), 8), cv.mask_rect((x0, y0 + 2, x1 - 12, y0 + 24)))
    cv.fill(m, ("v", pal["soil"], pal["soild"]))
    top = cv.intersect(m, cv.mask_rect((x0, y0, x1, y0 + 10)))
    cv.fill(top, ("v", lighter(pal["top"], 0.1), pal["top"]))
    cv.fill(cv.intersect(m, cv.mask_rect((x0, y0 + 22, x1, y0 + 24))), darker(pal["soild"], 0.3))


def decoration(cv, box, kind, pal, rnd):
    x0, y0, x1, y1 = box
    cx, by = (x0 + x1) / 2, y1
    if kind == "tuft":
        for k, a in enumerate((-30, -12, 0, 14, 32)):
            r = math.radians(a - 90)
            m = cv.mask_line([(cx + (k - 2) * 3, by), (cx + (k - 2) * 3 + 16 * math.cos(r), by + 16 * math.sin(r))], 3)
            cv.paint(m, pal["leaf"], darker(pal["leaf"], 0.5), 0.8)
    elif kind == "flower":
        cv.fill(cv.mask_line([(cx, by), (cx, by - 18)], 2), darker(pal["leaf"], 0.2))
        for k in range(5):
            a = k * 2 * math.pi / 5
            cv.paint(cv.mask_circle(cx + 5 * math.cos(a), by - 22 + 5 * math.sin(a), 4), pal["accent"],
                     darker(pal["accent"], 0.5), 0.8)
        cv.paint(cv.mask_circle(cx, by - 22, 3), "#ffe14a", "#8a5a00", 0.6)
    elif kind == "rock":
        m = cv.mask_ellipse((cx - 12, by - 14, cx + 12, by + 4))
        cv.paint(cv.intersect(m, cv.mask_rect((x0, y0, x1, y1))), ("v", lighter(pal["stone"], 0.2), pal["stone"]),
                 darker(pal["stone"], 0.5), 1.2)
    elif kind == "bush":
        m = cv.union(cv.mask_circle(cx - 9, by - 9, 9), cv.mask_circle(cx + 8, by - 10, 10), cv.mask_circle(cx, by - 17, 10))
        m = cv.intersect(m, cv.mask_rect((x0, y0, x1, y1)))
        cv.paint(m, ("v", lighter(pal["leaf"], 0.2), pal["leaf"]), darker(pal["leaf"], 0.5), 1.2)
    elif kind == "mushroom":
        cv.paint(cv.mask_rrect((cx - 4, by - 14, cx + 4, by), 3), "#f6ecd8", "#6a5a4a", 1)
        cap = cv.intersect(cv.mask_ellipse((cx - 13, by - 26, cx + 13, by - 6)), cv.mask_rect((x0, y0, x1, by - 12)))
        cv.paint(cap, ("v", lighter(pal["accent"], 0.1), pal["accent"]), darker(pal["accent"], 0.5), 1.2)
        for dx in (-6, 5):
            cv.fill(cv.mask_circle(cx + dx, by - 19, 2.2), "#ffffff")
    elif kind == "fence":
        for x in (x0 + 6, x1 - 10):
            cv.paint(cv.mask_poly([(x, by), (x, by - 24), (x + 2, by - 28), (x + 4, by - 24), (x + 4, by)]), pal["plank"],
                     darker(pal["plank"], 0.5), 1)
        for y in (by - 20, by - 10):
            cv.paint(cv.mask_rect((x0, y, x1, y + 4)), pal["plank"], darker(pal["plank"], 0.5), 1)
    elif kind == "sign":
        cv.paint(cv.mask_rect((cx - 2, by - 20, cx + 2, by)), pal["plank"], darker(pal["plank"], 0.5), 1)
        cv.paint(cv.mask_poly([(cx - 14, by - 32), (cx + 8, by - 32), (cx + 15, by - 25), (cx + 8, by - 18), (cx - 14, by - 18)]),
                 ("v", lighter(pal["plank"], 0.15), pal["plank"]), darker(pal["plank"], 0.5), 1.2)
    elif kind == "vine":
        pts = [(cx + 4 * math.sin(k / 3.0), y0 + k * 2) for k in range(21)]
        cv.fill(cv.mask_line(pts, 2.2), darker(pal["leaf"], 0.2))
        for k in range(4):
            y = y0 + 6 + k * 9
            s = -1 if k % 2 else 1
            cv.paint(cv.mask_ellipse((cx + s * 2 - 5 + s * 4, y - 3, cx + s * 2 + 5 + s * 4, y + 3)), pal["leaf"],
                     darker(pal["leaf"], 0.5), 0.6)


CACTUS = "#5f9e45"
STRAW = "#d8b45e"


def cactus_column(cv, x, y_top, y_bottom, w):
    m = cv.mask_rrect((x - w / 2, y_top, x + w / 2, y_bottom + 4), w / 2)
    cv.paint(m, ("h", lighter(CACTUS, 0.25), darker(CACTUS, 0.15), x - w / 2, x + w / 2), darker(CACTUS, 0.55), 1.0)
    cv.fill(cv.mask_line([(x, y_top + 3), (x, y_bottom)], 0.8), darker(CACTUS, 0.3))
    return m


def desert_decoration(cv, box, kind, pal, rnd):
    """The desert's own plants and things where the meadow has grass, flowers, bushes,
    mushrooms and vines; False for the kinds it shares with the other chapters."""
    x0, y0, x1, y1 = box
    cx, by = (x0 + x1) / 2, y1
    clip = cv.mask_rect(box)
    if kind == "tuft":  # dry grass
        for k, a in enumerate((-38, -20, -6, 8, 22, 40)):
            r = math.radians(a - 90)
            length = 13 + (k % 3) * 3
            m = cv.mask_line([(cx + (k - 2.5) * 2.5, by), (cx + (k - 2.5) * 2.5 + length * math.cos(r),
                                                           by + length * math.sin(r))], 2)
            cv.paint(m, STRAW, darker(STRAW, 0.5), 0.6)
    elif kind == "flower":  # a small cactus in flower
        cactus_column(cv, cx, by - 26, by, 10)
        arm = cv.union(cv.mask_rrect((cx - 13, by - 18, cx - 9, by - 9), 2), cv.mask_rect((cx - 11, by - 12, cx - 4, by - 8)))
        cv.paint(cv.intersect(arm, clip), CACTUS, darker(CACTUS, 0.55), 0.8)
        for k in range(5):
            a = k * 2 * math.pi / 5
            cv.paint(cv.mask_circle(cx + 3.5 * math.cos(a), by - 28 + 3.5 * math.sin(a), 2.8), "#ff6fa8", "#a0305a", 0.6)
        cv.fill(cv.mask_circle(cx, by - 28, 2), "#ffe14a")
    elif kind == "bush":  # a barrel cactus
        m = cv.intersect(cv.mask_ellipse((cx - 13, by - 24, cx + 13, by + 2)), clip)
        cv.paint(m, ("h", lighter(CACTUS, 0.2), darker(CACTUS, 0.2), cx - 13, cx + 13), darker(CACTUS, 0.55), 1.2)
        for dx in (-7, 0, 7):
            cv.fill(cv.intersect(cv.mask_line([(cx + dx * 0.8, by - 22), (cx + dx, by - 1)], 0.9), m), darker(CACTUS, 0.3))
        for dx, dy in ((-9, -12), (-3, -19), (4, -15), (9, -8), (-5, -6), (2, -4)):
            cv.fill(cv.mask_circle(cx + dx, by + dy, 0.9), "#f4ecd0")
        cv.paint(cv.mask_circle(cx, by - 24, 2.6), "#ffb040", "#9a5a10", 0.5)
    elif kind == "mushroom":  # a clay pot
        body = cv.mask_ellipse((cx - 11, by - 22, cx + 11, by))
        neck = cv.mask_rrect((cx - 5, by - 28, cx + 5, by - 18), 2)
        pot = cv.intersect(cv.union(body, neck), clip)
        cv.paint(pot, ("v", "#e08a52", "#a8552a"), "#5a2a10", 1.2)
        cv.fill(cv.intersect(cv.mask_rect((x0, by - 14, x1, by - 11)), body), "#f0c080")
        cv.paint(cv.mask_rrect((cx - 7, by - 30, cx + 7, by - 26), 1.5), "#e89a62", "#5a2a10", 0.8)
    elif kind == "vine":  # a dry root hanging from the ground above
        pts = [(cx + 3 * math.sin(k / 2.5), y0 + k * 1.6) for k in range(20)]
        cv.fill(cv.mask_line(pts, 2.0), "#8a6238")
        for k, (dx, y) in enumerate(((-6, 10), (5, 18), (-4, 26))):
            cv.fill(cv.mask_line([(cx + 2 * math.sin(y / 4.0), y0 + y), (cx + dx, y0 + y + 5)], 1.2), "#8a6238")
    else:
        return False
    return True


def tileset(out, k):
    pal = PALETTES[k]
    sheet = Canvas(T * COLS, T * ROWS, 4)
    rnd = random.Random(100 + k)

    def draw(i, fn):
        """Each tile on a canvas of its own, cut to its cell: outlines never bleed into the
        neighbouring tiles."""
        cv = Canvas(T * COLS, T * ROWS, sheet.ss)
        fn(cv, tile_box(i))
        box = [v * sheet.ss for v in tile_box(i)]
        sheet.img.paste(cv.img.crop(box), box[:2])

    def ground_top(left, right):
        def fn(cv, b):
            soil_fill(cv, b, pal, rnd)
            edge_line(cv, b, ("l" if left else "") + ("r" if right else ""), pal["soild"])
            top_cover(cv, b, pal, left, right)
        return fn

    def soil(sides):
        def fn(cv, b):
            soil_fill(cv, b, pal, rnd)
            edge_line(cv, b, sides, pal["soild"])
        return fn

    def notch(side):
        def fn(cv, b):
            soil_fill(cv, b, pal, rnd)
            x0, y0, x1, y1 = b
            corner = cv.mask_rect((x0, y0, x0 + 7, y0 + 7)) if side == "l" else cv.mask_rect((x1 - 7, y0, x1, y0 + 7))
            cv.fill(corner, pal["top"])
        return fn

    def mossy(cv, b):
        block(cv, b, pal["stone"], "stone", pal)
        top_cover(cv, b, pal, False, False)

    def back_wall(cv, b):
        cv.fill(cv.mask_rect(b), ("v", darker(pal["soil"], 0.45), darker(pal["soil"], 0.55)))

    # row 0: ground tops and floating platforms
    for i, (left, right) in enumerate(((True, False), (False, False), (False, True), (True, True))):
        draw(i, ground_top(left, right))
        draw(i + 4, lambda cv, b, l=left, r=right: platform(cv, b, pal, l, r))
    # row 1: soil sides and fill, solid blocks
    for i, sides in enumerate(("l", "", "r", "lr"), start=8):
        draw(i, soil(sides))
    brick = darker(pal["accent"], 0.35) if k != 2 else "#8fb0d8"
    draw(12, lambda cv, b: block(cv, b, pal["stone"], "stone", pal))
    draw(13, lambda cv, b: block(cv, b, brick, "brick", pal))
    draw(14, lambda cv, b: block(cv, b, pal["plank"], "crate", pal))
    draw(15, lambda cv, b: block(cv, b, "#9aa4b2", "metal", pal))
    # row 2: soil bottoms, inner corners, mossy stone, dark back wall
    for i, sides in enumerate(("lb", "b", "rb", "lrb"), start=16):
        draw(i, soil(sides))
    draw(20, notch("l"))
    draw(21, notch("r"))
    draw(22, mossy)
    draw(23, back_wall)
    # row 3: decorations on transparent ground
    for i, kind in enumerate(("tuft", "flower", "rock", "bush", "mushroom", "fence", "sign", "vine"), start=24):
        if k == 1:
            draw(i, lambda cv, b, kd=kind: desert_decoration(cv, b, kd, pal, rnd) or decoration(cv, b, kd, pal, rnd))
        else:
            draw(i, lambda cv, b, kd=kind: decoration(cv, b, kd, pal, rnd))
    gfx.save(sheet.result(), out, f"map/tiles/chapter{k}.png")


def main():
    out = sys.argv[1]
    for k in range(4):
        tileset(out, k)


if __name__ == "__main__":
    main()
