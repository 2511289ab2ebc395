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


def move_obstacle(out):
    p = "obstacle/moveObstacle.png"
    cv, w, h = canvas(p)
    m = cv.mask_rrect((1.5, 1.5, w - 1.5, h - 1.5), 8)
    cv.paint(m, ("v", "#d7a35c", "#9a6330"), "#4d2e12", 2.0)
    top = cv.intersect(m, cv.mask_rect((0, 0, w, 12)))
    cv.fill(top, ("v", "#8be06a", "#4fae3a"))
    for x in range(6, w - 4, 9):
        cv.fill(cv.intersect(m, cv.mask_ellipse((x - 5, 8, x + 5, 16))), "#4fae3a")
    for x in (20, w / 2, w - 20):
        cv.paint(cv.mask_circle(x, h / 2 + 5, 4), ("v", "#f3e2b6", "#b99a5a"), "#4d2e12", 1.0)
        cv.fill(cv.mask_line([(x - 2.5, h / 2 + 5), (x + 2.5, h / 2 + 5)], 1.2), "#4d2e12")
    for x in (8, w - 8):  # arrows hint at the sideways motion
        s = -1 if x < w / 2 else 1
        cv.fill(cv.mask_poly([(x + s * 4, h / 2 + 5), (x - s * 2, h / 2), (x - s * 2, h / 2 + 10)]), (255, 245, 210, 200))
    gfx.save(cv.result(), out, p)


def moveable_block(out):
    """A stone slab with a riveted iron rim: the game cuts it into nine slices (a 14-pixel rim)
    and stretches it to each block's size, so the rim keeps its width and the middle tiles."""
    p = "obstacle/moveableBlock.png"
    cv, w, h = canvas(p)
    m = cv.mask_rrect((0.5, 0.5, w - 0.5, h - 0.5), 6)
    cv.paint(m, ("v", "#8e969f", "#5f666f"), "#262a30", 2.0)
    face = cv.mask_rrect((11, 11, w - 11, h - 11), 3)
    cv.paint(face, ("v", "#c9b48c", "#a48a5e"), "#5b4526", 1.4)
    # faint stone grain that still reads when the middle is stretched
    for y in (24, 40, 56):
        cv.fill(cv.intersect(face, cv.mask_line([(16, y), (w - 16, y + 2)], 1.0)), (120, 96, 60, 90))
    cv.fill(cv.intersect(m, cv.mask_rect((0, 0, w, 6))), (255, 255, 255, 60))
    for x, y in ((6, 6), (w - 6, 6), (6, h - 6), (w - 6, h - 6)):
        cv.paint(cv.mask_circle(x, y, 2.6), ("v", "#e7ebef", "#8b929b"), "#262a30", 0.8)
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
    p = "obstacle/portal.png"
    cv, w, h = canvas(p)
    c = w / 2
    cv.fill(cv.grow(cv.mask_circle(c, c, 26), 4), (170, 90, 255, 80))
    cv.paint(cv.mask_circle(c, c, 27), ("r", "#1a0b3a", "#7b3fe0", c, c, 27), "#2a0f5a", 2.0)
    for k in range(4):
        pts = []
        for i in range(60):
            t = i / 59
            a = k * math.pi / 2 + t * 4.2
            r = 3 + t * 21
            pts.append((c + r * math.cos(a), c + r * math.sin(a)))
        cv.fill(cv.mask_line(pts, 3.2 - 1.5 * 0), (215, 180, 255, 220))
    cv.fill(cv.mask_circle(c, c, 6), ("r", "#ffffff", "#d6b3ff", c, c, 6))
    for k in range(8):
        a = k * math.pi / 4 + 0.3
        cv.fill(cv.mask_circle(c + 29 * math.cos(a), c + 29 * math.sin(a), 2.2), (255, 240, 255, 230))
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
    move_obstacle(out)
    moveable_block(out)
    switch_plate(out)
    switch_rail(out)
    switch_lamp(out)
    portal(out)
    reverser(out)
    drop_smoke(out)
    destroy_smoke(out)
    particles(out)


if __name__ == "__main__":
    main()
