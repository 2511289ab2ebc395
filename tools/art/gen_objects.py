#!/usr/bin/python3
"""Level objects, their effects and the particle textures.

Sizes come from the manifest and matter: the game's hit rectangles follow the images' content
sizes (the exit door's rectangle is its width - 50 by its height - 95 from the bottom, so the
doorway fills that part; the locked door's box is its image less 12.5 pixels across; spikes hit
in the lower half of their image).

Usage: gen_objects.py OUT_DIR
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402
import manifest  # noqa: E402
from gfx import Canvas, darker, lighter  # noqa: E402

INK = (45, 32, 30, 255)
KEY_COLOURS = {
    "gold": ("#ffe27a", "#f2b21c", "#9a6410"),
    "silver": ("#f4f7fb", "#b7c0cc", "#5d6673"),
    "copper": ("#f6b48a", "#c8703c", "#6e3519"),
}


def canvas(path, ss=4):
    w, h = manifest.size(path)
    return Canvas(w, h, ss), w, h


def star(out):
    p = "obstacle/star0.png"
    cv, w, h = canvas(p)
    m = gfx.rounded_star_mask(cv, w / 2, h / 2 + 2, w / 2 - 3, w / 4 - 1, round_px=3)
    cv.fill(cv.grow(m, 3), (255, 230, 90, 90))
    cv.paint(m, ("v", "#fff27a", "#ffb31a"), "#b86a00", 2.0)
    inner = gfx.rounded_star_mask(cv, w / 2 - 1, h / 2, w / 2 - 12, w / 4 - 5, round_px=2)
    cv.fill(inner, (255, 255, 220, 120))
    cv.fill(cv.mask_ellipse((w / 2 - 8, h / 2 - 10, w / 2 - 2, h / 2 - 4)), (255, 255, 255, 230))
    gfx.save(cv.result(), out, p)


def key(out, kind):
    p = f"obstacle/{kind}Key.png"
    hi, mid, lo = KEY_COLOURS[kind]
    cv, w, h = canvas(p)
    cy = h / 2
    bow = cv.mask_circle(11.5, cy, 9.5)
    hole = cv.mask_circle(11.5, cy, 4)
    shaft = cv.mask_rrect((18, cy - 3.5, w - 4, cy + 3.5), 2)
    bits = cv.union(cv.mask_rect((w - 14, cy, w - 10, cy + 9)), cv.mask_rect((w - 8, cy, w - 4, cy + 7)))
    m = cv.subtract(cv.union(bow, shaft, bits), hole)
    cv.paint(m, ("v", hi, mid), lo, 1.8, shadow=(0, 1.5, 1.2, 90))
    cv.fill(cv.intersect(m, cv.mask_rect((0, 0, w, cy - 1))), (255, 255, 255, 70))
    gfx.save(cv.result(), out, p)


def key_hole(out, kind):
    p = f"obstacle/{kind}KeyHole.png"
    hi, mid, lo = KEY_COLOURS[kind]
    cv, w, h = canvas(p)
    plate = cv.mask_rrect((2, 2, w - 2, h - 2), 9)
    cv.paint(plate, ("v", hi, mid), lo, 2.0, shadow=(0, 1.5, 1.5, 90))
    cv.fill(cv.shrink(plate, 4), ("v", mid, lighter(mid, 0.15)))
    hole = cv.union(cv.mask_circle(w / 2, h / 2 - 5, 6), cv.mask_poly([(w / 2 - 4, h / 2 - 3), (w / 2 + 4, h / 2 - 3),
                                                                    (w / 2 + 6, h / 2 + 12), (w / 2 - 6, h / 2 + 12)]))
    cv.paint(hole, "#241a14", darker(lo, 0.2), 1.0)
    for x, y in ((7, 7), (w - 7, 7), (7, h - 7), (w - 7, h - 7)):
        cv.paint(cv.mask_circle(x, y, 2), lighter(hi, 0.3), lo, 0.8)
    gfx.save(cv.result(), out, p)


def door(out):
    """The exit door: a stone arch with a wooden door. The lower (w - 50) x (h - 95) part is the
    doorway the player walks into; the plaque above it shows the count label at +30 from the
    centre."""
    p = "obstacle/door.png"
    cv, w, h = canvas(p)
    arch = cv.union(cv.mask_rrect((4, 40, w - 4, h), 6), cv.mask_ellipse((4, 2, w - 4, 80)))
    cv.paint(arch, ("v", "#b9b2a8", "#7d756c"), "#4a433d", 2.5)
    # stones
    for k in range(9):
        a = math.radians(180 + k * 22.5)
        cx, cy, r = w / 2, 41, (w - 8) / 2 - 6
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        cv.paint(cv.mask_circle(x, y, 5.5), ("v", "#cfc8bd", "#958c80"), "#5b534b", 1.0)
    inner = cv.union(cv.mask_rect((20, 50, w - 20, h)), cv.mask_ellipse((20, 18, w - 20, 84)))
    cv.paint(inner, ("v", "#a9642e", "#7a3f1a"), "#3f220f", 2.0)
    for x in range(28, w - 20, 14):
        cv.fill(cv.intersect(inner, cv.mask_rect((x, 18, x + 1.6, h))), (60, 30, 12, 150))
    # doorway glow at the bottom: where the player enters
    glow = cv.intersect(inner, cv.mask_rect((25, 95, w - 25, h)))
    cv.fill(glow, ("v", (255, 240, 160, 0), (255, 230, 120, 150)))
    # plaque for the remaining count (label centred 30 above the door's centre)
    py = h / 2 - 30
    pl = cv.mask_rrect((w / 2 - 18, py - 14, w / 2 + 18, py + 14), 6)
    cv.paint(pl, ("v", "#fff6d8", "#e9d7a5"), "#6b4a1e", 2.0, shadow=(0, 1.5, 1.2, 100))
    cv.paint(cv.mask_circle(w - 32, h - 40, 4), ("v", "#ffe58a", "#d49a1c"), "#6b4a1e", 1.0)
    # a little star above the arch
    st = gfx.rounded_star_mask(cv, w / 2, 14, 9, 4)
    cv.paint(st, ("v", "#fff27a", "#ffb31a"), "#9a5a00", 1.2)
    gfx.save(cv.result(), out, p)


def door_bottom(out):
    p = "obstacle/doorBottom.png"
    cv, w, h = canvas(p)
    m = cv.mask_rrect((3, 1, w - 3, h - 1), 7)
    cv.paint(m, ("v", "#8a94a3", "#596271"), "#2d333c", 2.5)
    for x in range(14, w - 6, 13):
        cv.fill(cv.intersect(cv.shrink(m, 5), cv.mask_rect((x, 0, x + 5, h))), ("v", "#a9b3c1", "#6c7584"))
    for y in (12, h - 12):
        band = cv.mask_rect((4, y - 5, w - 4, y + 5))
        cv.paint(cv.intersect(band, m), ("v", "#c2a15a", "#8a6a2a"), None)
        for x in (12, w / 2, w - 12):
            cv.paint(cv.mask_circle(x, y, 2.4), "#e9d9a6", "#5a4318", 0.8)
    gfx.save(cv.result(), out, p)


def sting(out):
    p = "obstacle/sting.png"
    cv, w, h = canvas(p)
    base = cv.mask_rrect((0.5, h - 7, w - 0.5, h - 0.5), 2)
    spikes = []
    n = 3
    for k in range(n):
        x0 = k * w / n + 1.5
        x1 = (k + 1) * w / n - 1.5
        spikes.append(cv.mask_poly([(x0, h - 5), ((x0 + x1) / 2, 1.5), (x1, h - 5)]))
    sm = cv.union(*spikes)
    cv.paint(sm, ("h", "#eef2f6", "#8e99a8"), "#3a404a", 1.5)
    for k in range(n):
        x0 = k * w / n + 1.5
        x1 = (k + 1) * w / n - 1.5
        cv.fill(cv.mask_poly([((x0 + x1) / 2, 3), ((x0 + x1) / 2 + 1.5, h - 6), (x0 + 3, h - 6)]), (255, 255, 255, 120))
    cv.paint(base, ("v", "#7c8593", "#4b525e"), "#2b3037", 1.2)
    gfx.save(cv.result(), out, p)


# Moving terrain and pushable blocks take the look of the chapter's ground (gen_tiles.py):
# meadow, desert, snow, night. Chapter 0 keeps the plain file name; chapter k adds the digit.
def chapter_path(stem, k):
    return f"obstacle/{stem}.png" if k == 0 else f"obstacle/{stem}{k}.png"


# Per chapter: body top and bottom, outline, cover (top, shade), studs (light, dark).
PLATFORM_LOOKS = [
    dict(body=("#d7a35c", "#9a6330"), ink="#4d2e12", top=("#8be06a", "#4fae3a"), stud=("#f3e2b6", "#b99a5a"),
         arrow=(255, 245, 210, 200)),
    dict(body=("#e8b978", "#b27840"), ink="#5a3416", top=("#fbe3a0", "#e2b45e"), stud=("#fff0cc", "#c9925a"),
         arrow=(255, 246, 220, 210)),
    dict(body=("#d9ecfb", "#8fb6dc"), ink="#34597f", top=("#ffffff", "#cfe2f4"), stud=("#ffffff", "#9cc0e0"),
         arrow=(255, 255, 255, 220)),
    dict(body=("#6c5a92", "#3d2f5c"), ink="#1b1230", top=("#c898f4", "#8a55c8"), stud=("#fff1a8", "#e2b22a"),
         arrow=(255, 236, 160, 210)),
]


def move_obstacle(out, k=0):
    """The moving platform, 120 x 40 in every chapter (the box is the image): a slab of the
    chapter's ground with its cover on top, three studs and arrows hinting at the sideways
    motion."""
    look = PLATFORM_LOOKS[k]
    p = chapter_path("moveObstacle", k)
    cv, w, h = canvas(p)
    m = cv.mask_rrect((1.5, 1.5, w - 1.5, h - 1.5), 8)
    cv.paint(m, ("v",) + look["body"], look["ink"], 2.0)
    if k == 1:  # sandstone strata
        for y in (22, 30):
            cv.fill(cv.intersect(m, cv.mask_line([(6, y), (w / 2, y + 1.5), (w - 6, y - 0.5)], 1.1)),
                    darker(look["body"][1], 0.2))
    elif k == 2:  # cracks in the ice
        for pts in (((14, 18), (22, 26), (19, 34)), ((w - 30, 20), (w - 24, 27), (w - 28, 35))):
            cv.fill(cv.intersect(m, cv.mask_line(list(pts), 1.0)), (255, 255, 255, 170))
    elif k == 3:  # speckles of the night rock
        rnd = __import__("random").Random(7)
        for _ in range(14):
            x, y = rnd.uniform(8, w - 8), rnd.uniform(18, h - 6)
            cv.fill(cv.mask_circle(x, y, rnd.uniform(0.8, 1.6)), lighter(look["body"][0], 0.25))
    top = cv.intersect(m, cv.mask_rect((0, 0, w, 12)))
    cv.fill(top, ("v",) + look["top"])
    for x in range(6, w - 4, 9):
        cv.fill(cv.intersect(m, cv.mask_ellipse((x - 5, 8, x + 5, 16))), look["top"][1])
    if k == 2:  # snow is brighter at its rim and hangs over in drifts
        cv.fill(cv.intersect(m, cv.mask_rect((0, 0, w, 3.5))), (255, 255, 255, 255))
    if k == 3:  # the moss glows faintly
        cv.fill(cv.intersect(m, cv.mask_rect((0, 0, w, 3))), (240, 215, 255, 200))
    for x in (20, w / 2, w - 20):
        if k == 3:  # little lamps of the night's yellow
            cv.fill(cv.grow(cv.mask_circle(x, h / 2 + 5, 3.5), 2.5), (255, 230, 120, 90))
        cv.paint(cv.mask_circle(x, h / 2 + 5, 4), ("v",) + look["stud"], look["ink"], 1.0)
        if k != 3:
            cv.fill(cv.mask_line([(x - 2.5, h / 2 + 5), (x + 2.5, h / 2 + 5)], 1.2), look["ink"])
    for x in (8, w - 8):  # arrows hint at the sideways motion
        s = -1 if x < w / 2 else 1
        cv.fill(cv.mask_poly([(x + s * 4, h / 2 + 5), (x - s * 2, h / 2), (x - s * 2, h / 2 + 10)]), look["arrow"])
    gfx.save(cv.result(), out, p)


# Per chapter: iron rim (top, bottom, ink), face (top, bottom, ink), grain.
BLOCK_LOOKS = [
    dict(rim=("#8e969f", "#5f666f", "#262a30"), face=("#c9b48c", "#a48a5e", "#5b4526"), grain=(120, 96, 60, 90)),
    dict(rim=("#9a8e80", "#6a5e52", "#2e2620"), face=("#f0cf96", "#d19a5c", "#6e4420"), grain=(150, 96, 48, 90)),
    dict(rim=("#9aa8b8", "#66778a", "#25303c"), face=("#e4f0fb", "#a9c6e2", "#4f6f92"), grain=(90, 130, 175, 90)),
    dict(rim=("#77728c", "#4c4762", "#16121f"), face=("#8c7bb0", "#5e4f82", "#2a1f42"), grain=(40, 28, 66, 110)),
]


def moveable_block(out, k=0):
    """A slab with a riveted iron rim, its face the chapter's stone: the game cuts it into nine
    slices (a 14-pixel rim) and stretches it to each block's size, so the rim keeps its width
    and the middle tiles."""
    look = BLOCK_LOOKS[k]
    p = chapter_path("moveableBlock", k)
    cv, w, h = canvas(p)
    m = cv.mask_rrect((0.5, 0.5, w - 0.5, h - 0.5), 6)
    cv.paint(m, ("v",) + look["rim"][:2], look["rim"][2], 2.0)
    face = cv.mask_rrect((11, 11, w - 11, h - 11), 3)
    cv.paint(face, ("v",) + look["face"][:2], look["face"][2], 1.4)
    # faint stone grain that still reads when the middle is stretched
    for y in (24, 40, 56):
        cv.fill(cv.intersect(face, cv.mask_line([(16, y), (w - 16, y + 2)], 1.0)), look["grain"])
    if k == 2:  # frost along the face's top edge
        cv.fill(cv.intersect(face, cv.mask_rect((0, 0, w, 15))), (255, 255, 255, 150))
    cv.fill(cv.intersect(m, cv.mask_rect((0, 0, w, 6))), (255, 255, 255, 60))
    for x, y in ((6, 6), (w - 6, 6), (6, h - 6), (w - 6, h - 6)):
        rivet = ("#e7ebef", "#8b929b") if k == 0 else (lighter(look["rim"][0], 0.6), look["rim"][0])
        cv.paint(cv.mask_circle(x, y, 2.6), ("v",) + rivet, look["rim"][2], 0.8)
    gfx.save(cv.result(), out, p)


def switch_plate(out):
    """The plate a player pushes: 40 x 20, the switch's box; turned for vertical switches."""
    p = "obstacle/switchPlate.png"
    cv, w, h = canvas(p)
    m = cv.mask_rrect((0.8, 0.8, w - 0.8, h - 0.8), 5)
    cv.paint(m, ("v", "#ffd25a", "#e08a12"), "#6b3a05", 1.6, shadow=(0, 1.0, 1.0, 80))
    cv.gloss(m, 80)
    for x in (8, w / 2, w - 8):  # grip ridges
        cv.fill(cv.mask_line([(x, 6), (x, h - 6)], 1.4), (107, 58, 5, 200))
    gfx.save(cv.result(), out, p)


def switch_rail(out):
    """The groove the plate slides in, from its rest to past the trigger."""
    p = "obstacle/switchRail.png"
    cv, w, h = canvas(p)
    m = cv.mask_rrect((0.5, 0.5, w - 0.5, h - 0.5), h / 2 - 0.5)
    cv.paint(m, ("v", "#3b3f46", "#6b717a"), "#1f2227", 1.2)
    cv.fill(cv.mask_rrect((4, h / 2 - 1.2, w - 4, h / 2 + 1.2), 1.2), (20, 22, 26, 230))
    gfx.save(cv.result(), out, p)


def switch_lamp(out):
    """A round lamp at the trigger point; drawn bright, the game dims it while unpressed."""
    p = "obstacle/switchLamp.png"
    cv, w, h = canvas(p)
    c = w / 2
    cv.fill(cv.grow(cv.mask_circle(c, c, c - 4), 3), (140, 255, 120, 90))
    cv.paint(cv.mask_circle(c, c, c - 3), ("r", "#f4ffe8", "#43c23a", c - 2, c - 2, c - 3), "#1d5a16", 1.4)
    cv.fill(cv.mask_circle(c - 2.5, c - 2.5, 2.2), (255, 255, 255, 230))
    gfx.save(cv.result(), out, p)


def portal(out):
    """The swirl inside the portal's cup; the frame (below) draws the cup's plates over its rim."""
    p = "obstacle/portal.png"
    cv, w, h = canvas(p)
    c = w / 2
    cv.fill(cv.grow(cv.mask_circle(c, c, 24), 4), (170, 90, 255, 80))
    cv.paint(cv.mask_circle(c, c, 25), ("r", "#1a0b3a", "#7b3fe0", c, c, 25), "#2a0f5a", 2.0)
    for k in range(4):
        pts = []
        for i in range(60):
            t = i / 59
            a = k * math.pi / 2 + t * 4.2
            r = 3 + t * 19
            pts.append((c + r * math.cos(a), c + r * math.sin(a)))
        cv.fill(cv.mask_line(pts, 3.0), (215, 180, 255, 220))
    cv.fill(cv.mask_circle(c, c, 6), ("r", "#ffffff", "#d6b3ff", c, c, 6))
    for k in range(8):
        a = k * math.pi / 4 + 0.3
        cv.fill(cv.mask_circle(c + 26 * math.cos(a), c + 26 * math.sin(a), 2.0), (255, 240, 255, 230))
    gfx.save(cv.result(), out, p)


PLATE = ("#c3ccd8", "#7d8898", "#2d333c")  # steel, as the locked door's
BRASS = ("#f0d590", "#b8893a", "#5a4318")


def portal_frame(out):
    """The portal's cup: three steel plates round the 60 x 60 square, drawn open on the right
    (the game turns it to the side the portal's push direction opens). The plates stand where
    the solid plates are, 30 pixels from the centre; a brass socket in the middle of the back
    plate holds the pair's mark, and brass caps end the plates at the opening."""
    p = "obstacle/portalFrame.png"
    cv, w, h = canvas(p)
    c = w / 2
    inner, outer = 27.0, 34.5  # the plates' band, from the centre
    x_open = c + 31.0  # where the top and bottom plates end at the opening
    top = cv.mask_rrect((c - outer, c - outer, x_open, c - inner), 3)
    bottom = cv.mask_rrect((c - outer, c + inner, x_open, c + outer), 3)
    back = cv.mask_rrect((c - outer, c - outer, c - inner, c + outer), 3)
    frame = cv.union(top, bottom, back)
    cv.paint(frame, ("h", PLATE[1], PLATE[0]), PLATE[2], 1.6, shadow=(0, 1.2, 1.2, 90))
    # a light edge on the inside of each plate, a darker groove along its middle
    for m, edge in ((top, (c - inner - 1.2, c - inner - 1.2, x_open, c - inner)),
                    (bottom, (c - inner, c + inner, x_open, c + inner + 1.2)),
                    (back, (c - inner - 1.2, c - inner, c - inner, c + inner))):
        cv.fill(cv.intersect(frame, cv.mask_rect(edge)), (255, 255, 255, 120))
    mid = (inner + outer) / 2
    cv.fill(cv.mask_line([(c - mid + 0.5, c - mid), (x_open - 3, c - mid)], 1.0), (45, 51, 60, 110))
    cv.fill(cv.mask_line([(c - mid + 0.5, c + mid), (x_open - 3, c + mid)], 1.0), (45, 51, 60, 110))
    # brass caps at the opening and bolts in the back corners
    for y in (c - mid, c + mid):
        cap = cv.mask_rrect((x_open - 7, y - 4.6, x_open + 1.5, y + 4.6), 3)
        cv.paint(cap, ("v", BRASS[0], BRASS[1]), BRASS[2], 1.0)
        cv.paint(cv.mask_circle(c - mid, y, 2.0), ("v", "#eef2f6", "#8b929b"), PLATE[2], 0.7)
    # the socket for the pair's mark
    cv.paint(cv.mask_circle(c - mid, c, 7.5), ("v", BRASS[0], BRASS[1]), BRASS[2], 1.0)
    cv.fill(cv.mask_circle(c - mid, c, 5.2), "#3a2c1a")
    gfx.save(cv.result(), out, p)


# One mark per portal pair of a level, in the order the pairs first appear: a colour and a
# shape that looks the same however the frame is turned.
PORTAL_MARKS = [
    ("circle", ("#fff3a8", "#f2b21c", "#7a4d06")),
    ("diamond", ("#c8f4ff", "#2fb4e8", "#0d4a66")),
    ("square", ("#ffd0e0", "#ee4f86", "#6e1634")),
    ("plus", ("#e2ffc0", "#6cc83a", "#2a5a10")),
    ("star", ("#ffe0c0", "#ff8a2a", "#7a3206")),
    ("ring", ("#ffffff", "#c9d6ea", "#46566e")),
]


def portal_marks(out):
    for i, (shape, (hi, mid, lo)) in enumerate(PORTAL_MARKS):
        p = f"obstacle/portalMark{i}.png"
        cv, w, h = canvas(p)
        c = w / 2
        r = 7.0  # the shapes' half size
        if shape == "circle":
            m = cv.mask_circle(c, c, r)
        elif shape == "diamond":
            m = cv.grow(cv.mask_poly([(c, c - r - 0.6), (c + r + 0.6, c), (c, c + r + 0.6), (c - r - 0.6, c)]), 0.6)
        elif shape == "square":
            m = cv.mask_rrect((c - r + 1, c - r + 1, c + r - 1, c + r - 1), 1.8)
        elif shape == "plus":
            m = cv.union(cv.mask_rrect((c - 2.7, c - r - 0.4, c + 2.7, c + r + 0.4), 1.3),
                         cv.mask_rrect((c - r - 0.4, c - 2.7, c + r + 0.4, c + 2.7), 1.3))
        elif shape == "star":
            m = gfx.rounded_star_mask(cv, c, c, r + 1.4, 3.4, 4, rot=-90, round_px=0.9)
        else:
            m = cv.subtract(cv.mask_circle(c, c, r + 0.2), cv.mask_circle(c, c, 3.1))
        cv.fill(cv.grow(m, 2.4), gfx.rgba(mid, 110))
        cv.paint(m, ("v", hi, mid), lo, 1.1)
        cv.fill(cv.intersect(m, cv.mask_rect((0, 0, w, c - 1.5))), (255, 255, 255, 90))
        gfx.save(cv.result(), out, p)


def reverser(out):
    p = "obstacle/reversedObstacle.png"
    cv, w, h = canvas(p)
    c = w / 2
    m = cv.mask_rrect((2, 2, w - 2, h - 2), 12)
    cv.paint(m, ("v", "#ff9d5c", "#e2462a"), "#7a1f10", 2.0, shadow=(0, 1.5, 1.5, 90))
    cv.gloss(m, 90)
    # two opposite arrows: left and right swap
    a1 = cv.mask_poly([(8, 16), (18, 8), (18, 13), (34, 13), (34, 19), (18, 19), (18, 24)])
    a2 = cv.mask_poly([(w - 8, 28), (w - 18, 36), (w - 18, 31), (w - 34, 31), (w - 34, 25), (w - 18, 25), (w - 18, 20)])
    cv.paint(a1, "#ffffff", "#7a1f10", 1.2)
    cv.paint(a2, "#fff3a0", "#7a1f10", 1.2)
    del c
    gfx.save(cv.result(), out, p)


def smoke_puff(cv, cx, cy, r, alpha, col=(245, 245, 245)):
    """A round puff: light on top, grey-blue underneath, with a soft rim, so it reads on bright
    and on dark backgrounds alike."""
    m = cv.mask_circle(cx, cy, r)
    cv.fill(cv.grow(m, max(0.8, r * 0.1)), (110, 115, 140, int(alpha * 0.55)))
    cv.fill(m, ("r", col + (int(alpha),), (172, 178, 200, int(alpha)), cx - r * 0.35, cy - r * 0.4, r * 1.5))


def drop_smoke(out):
    for i in range(4):
        p = f"effects/playerEffect/dropSmoke{i}.png"
        cv, w, h = canvas(p)
        t = (i + 1) / 4
        alpha = 250 * (1 - t * 0.6)
        for s in (-1, 1):
            for k in range(3):
                x = w / 2 + s * (12 + t * 26 + k * 10 * t)
                r = (8 + 8 * t) * (1 - k * 0.2)
                y = h - 8 - r * 0.6 - k * 2 * t
                smoke_puff(cv, x, y, r, alpha)
        smoke_puff(cv, w / 2, h - 10, 8 * (1 - t * 0.5), alpha * 0.8)
        gfx.save(cv.result(), out, p)


def destroy_smoke(out):
    import random
    for i in range(7):
        p = f"effects/otherEffect/destroySmoke{i}.png"
        cv, w, h = canvas(p)
        t = (i + 1) / 7
        rnd = random.Random(11)
        alpha = 245 * (1 - max(0, t - 0.45) / 0.55 * 0.9)
        if i < 3:  # flash
            f = cv.mask_circle(w / 2, h / 2, 16 + 40 * t)
            cv.fill(f, ("r", (255, 250, 200, int(200 * (1 - t))), (255, 200, 80, 0), w / 2, h / 2, 16 + 40 * t))
        for k in range(9):
            a = k * 2 * math.pi / 9 + rnd.random() * 0.4
            d = 10 + 38 * t * (0.8 + rnd.random() * 0.4)
            r = (10 + 12 * math.sin(min(1, t * 1.4) * math.pi * 0.8)) * (0.7 + rnd.random() * 0.5)
            smoke_puff(cv, w / 2 + d * math.cos(a), h / 2 + d * math.sin(a), r, alpha,
                       (238, 236, 240) if k % 2 else (220, 218, 226))
        if i < 5:
            for k in range(6):  # little sparks
                a = k * math.pi / 3 + 0.5
                d = 20 + 50 * t
                sp = gfx.rounded_star_mask(cv, w / 2 + d * math.cos(a), h / 2 + d * math.sin(a), 6 * (1 - t) + 2,
                                           2.5 * (1 - t) + 1, 4, round_px=0.6)
                cv.fill(sp, (255, 236, 120, int(255 * (1 - t * 0.7))))
        gfx.save(cv.result(), out, p)


def particles(out):
    p = "effects/particle/starParticle.png"
    cv, w, h = canvas(p)
    cv.fill(cv.mask_circle(w / 2, h / 2, w / 2 - 1), ("r", (255, 255, 255, 255), (255, 255, 255, 0), w / 2, h / 2, w / 2 - 1))
    cv.fill(gfx.rounded_star_mask(cv, w / 2, h / 2, w / 2 - 3, w / 7, 4, rot=-90, round_px=0.8), (255, 255, 255, 255))
    gfx.save(cv.result(), out, p)
    p = "effects/particle/confettiParticle.png"
    cv, w, h = canvas(p)
    m = gfx.rounded_star_mask(cv, w / 2, h / 2 + 1, w / 2 - 2, w / 4 - 1, round_px=2)
    cv.fill(m, ("v", (255, 255, 255, 255), (225, 225, 225, 255)))
    gfx.save(cv.result(), out, p)


def main():
    out = sys.argv[1]
    star(out)
    for k in KEY_COLOURS:
        key(out, k)
        key_hole(out, k)
    door(out)
    door_bottom(out)
    sting(out)
    for k in range(4):
        move_obstacle(out, k)
        moveable_block(out, k)
    switch_plate(out)
    switch_rail(out)
    switch_lamp(out)
    portal(out)
    portal_frame(out)
    portal_marks(out)
    reverser(out)
    drop_smoke(out)
    destroy_smoke(out)
    particles(out)


if __name__ == "__main__":
    main()
