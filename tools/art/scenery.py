"""Scenery shared by the backgrounds and the chapter-wheel articles: skies, hills, trees, houses,
rocks and the like, each drawn with its chapter's palette."""
import math
import random

import gfx
from gfx import Canvas, darker, lighter, mix

THEMES = [
    dict(name="meadow", sky=("#7fd0ff", "#d8f3ff"), far="#a8dca0", near="#7cc86a", ground="#6cc04a",
         soil="#b77a45", leaf="#5cbf3a", leaf2="#3f9e2e", trunk="#8a5a35", accent="#ff6b8a", rock="#a9acb3"),
    dict(name="desert", sky=("#ffb86b", "#ffe9b8"), far="#f2c27a", near="#e8a55a", ground="#f2c46e",
         soil="#d8894a", leaf="#7fae3a", leaf2="#5a8a2a", trunk="#9a6a3a", accent="#ff7a3a", rock="#d8a27a"),
    dict(name="snow", sky=("#9fc8f0", "#eef6ff"), far="#dce9f7", near="#c4d8ee", ground="#f4f9ff",
         soil="#8aa6c8", leaf="#3f8a7a", leaf2="#2a6a5e", trunk="#7a5a45", accent="#ff5a6a", rock="#b9c8dc"),
    dict(name="night", sky=("#1b1440", "#5a3a8a"), far="#3a2a66", near="#2a1f4f", ground="#5a3f8a",
         soil="#3a2a55", leaf="#8a5ad0", leaf2="#5a3a9a", trunk="#3a2a40", accent="#ffd94a", rock="#6f6a8a"),
]


def sky(cv, top, bottom):
    cv.fill(cv.mask_rect((0, 0, cv.w, cv.h)), ("v", top, bottom))


def sun(cv, x, y, r, col="#fff3a0"):
    cv.fill(cv.mask_circle(x, y, r * 2.2), ("r", gfx.rgba(col, 110), gfx.rgba(col, 0), x, y, r * 2.2))
    cv.fill(cv.mask_circle(x, y, r), ("r", "#ffffff", col, x - r * 0.3, y - r * 0.3, r * 1.3))


def moon(cv, x, y, r):
    cv.fill(cv.mask_circle(x, y, r * 2.5), ("r", (255, 250, 210, 70), (255, 250, 210, 0), x, y, r * 2.5))
    m = cv.subtract(cv.mask_circle(x, y, r), cv.mask_circle(x + r * 0.45, y - r * 0.25, r * 0.85))
    cv.fill(m, ("v", "#fffbe0", "#ffe48a"))


def stars(cv, n, y_max, seed):
    rnd = random.Random(seed)
    for _ in range(n):
        x, y = rnd.uniform(0, cv.w), rnd.uniform(0, y_max)
        r = rnd.uniform(0.8, 2.2)
        cv.fill(cv.mask_circle(x, y, r), (255, 255, 240, rnd.randint(140, 255)))
    for _ in range(n // 8):
        x, y = rnd.uniform(0, cv.w), rnd.uniform(0, y_max)
        cv.fill(gfx.rounded_star_mask(cv, x, y, 6, 1.5, 4, round_px=0.5), (255, 255, 230, 220))


def cloud(cv, x, y, s, alpha=235, col=(255, 255, 255)):
    m = cv.union(cv.mask_ellipse((x - 60 * s, y - 10 * s, x + 10 * s, y + 30 * s)),
                 cv.mask_ellipse((x - 30 * s, y - 40 * s, x + 40 * s, y + 25 * s)),
                 cv.mask_ellipse((x + 10 * s, y - 22 * s, x + 75 * s, y + 30 * s)),
                 cv.mask_rrect((x - 55 * s, y + 5 * s, x + 70 * s, y + 30 * s), 12 * s))
    cv.fill(m, ("v", col + (alpha,), mix(col + (alpha,), (190, 215, 240, alpha), 0.5)))


def hills(cv, base, amp, col, seed, waves=3, outline=None):
    rnd = random.Random(seed)
    ph = [rnd.uniform(0, 6.28) for _ in range(waves)]
    fr = [rnd.uniform(0.6, 1.4) * (k + 1) for k in range(waves)]
    pts = [(0, cv.h)]
    for i in range(0, 161):
        x = cv.w * i / 160
        y = base - sum(amp / (k + 1) * math.sin(x / cv.w * math.pi * fr[k] + ph[k]) for k in range(waves))
        pts.append((x, y))
    pts.append((cv.w, cv.h))
    m = cv.mask_poly(pts)
    cv.paint(m, ("v", lighter(col, 0.12), darker(col, 0.08), base - amp, cv.h), outline, 2.0 if outline else 0)
    return m


def mountains(cv, base, height, col, seed, n=5, snow=None):
    rnd = random.Random(seed)
    for k in range(n):
        cx = (k + rnd.uniform(0.1, 0.9)) * cv.w / n
        h = height * rnd.uniform(0.7, 1.1)
        w = h * rnd.uniform(1.2, 1.7)
        peak = (cx, base - h)
        m = cv.mask_poly([(cx - w, base + 10), peak, (cx + w, base + 10)])
        cv.fill(m, ("v", lighter(col, 0.1), darker(col, 0.05), base - h, base))
        cv.fill(cv.intersect(m, cv.mask_poly([(cx, base - h), (cx + w, base + 10), (cx + w, cv.h), (cx, cv.h)])),
                (0, 0, 0, 25))
        if snow:
            cap = cv.intersect(m, cv.mask_poly([(cx - w, base - h * 0.62), (cx - w * 0.2, base - h * 0.55),
                                                (cx, base - h * 0.66), (cx + w * 0.25, base - h * 0.55),
                                                (cx + w, base - h * 0.62), (cx + w, 0), (cx - w, 0)]))
            cv.fill(cap, snow)


# -- objects standing on the ground: (cv, x, ground_y, scale, theme) ----------------------------

INK = (60, 40, 30, 255)


def round_tree(cv, x, gy, s, th, kind=0):
    cv.paint(cv.mask_poly([(x - 9 * s, gy), (x - 6 * s, gy - 70 * s), (x + 6 * s, gy - 70 * s), (x + 9 * s, gy)]),
             ("h", lighter(th["trunk"], 0.1), darker(th["trunk"], 0.2)), INK, 2.5 * s)
    leaf, leaf2 = th["leaf"], th["leaf2"]
    if kind == 0:
        blobs = [(0, -110, 52), (-36, -84, 36), (38, -86, 38), (0, -70, 40)]
    else:
        blobs = [(0, -140, 36), (-26, -112, 34), (26, -110, 34), (0, -86, 40), (-30, -80, 28), (30, -78, 28)]
    m = cv.union(*[cv.mask_circle(x + dx * s, gy + dy * s, r * s) for dx, dy, r in blobs])
    cv.paint(m, ("v", lighter(leaf, 0.2), leaf2), darker(leaf2, 0.5), 2.5 * s, shadow=(4 * s, 4 * s, 4 * s, 60))
    bb = m.getbbox()
    for dx, dy, r in blobs[:3]:
        cv.fill(cv.mask_circle(x + (dx - r * 0.3) * s, gy + (dy - r * 0.35) * s, r * 0.35 * s), (255, 255, 255, 45))
    if th["name"] in ("meadow", "night"):
        rnd = random.Random(int(x))
        for _ in range(4):
            fx = x + rnd.uniform(-40, 40) * s
            fy = gy + rnd.uniform(-130, -70) * s
            cv.paint(cv.mask_circle(fx, fy, 4.5 * s), th["accent"], darker(th["accent"], 0.5), 1.2 * s)
    del bb


def pine(cv, x, gy, s, th, snow=False):
    cv.paint(cv.mask_rect((x - 6 * s, gy - 30 * s, x + 6 * s, gy)), th["trunk"], INK, 2 * s)
    for k in range(3):
        w = (52 - k * 12) * s
        y0 = gy - (26 + k * 42) * s
        m = cv.mask_poly([(x - w, y0), (x, y0 - 66 * s), (x + w, y0)])
        cv.paint(cv.grow(m, 2 * s), ("v", lighter(th["leaf"], 0.15), th["leaf2"]), darker(th["leaf2"], 0.5), 2.5 * s)
        if snow:
            cv.fill(cv.intersect(m, cv.mask_poly([(x - w, y0 - 40 * s), (x - w * 0.4, y0 - 30 * s), (x, y0 - 40 * s),
                                                   (x + w * 0.4, y0 - 28 * s), (x + w, y0 - 40 * s), (x + w, y0 - 90 * s),
                                                   (x - w, y0 - 90 * s)])), "#ffffff")


def bush(cv, x, gy, s, th):
    m = cv.union(cv.mask_circle(x - 26 * s, gy - 20 * s, 22 * s), cv.mask_circle(x + 24 * s, gy - 22 * s, 24 * s),
                 cv.mask_circle(x, gy - 36 * s, 28 * s), cv.mask_rect((x - 40 * s, gy - 20 * s, x + 40 * s, gy)))
    cv.paint(m, ("v", lighter(th["leaf"], 0.2), th["leaf2"]), darker(th["leaf2"], 0.5), 2.5 * s)
    cv.fill(cv.mask_circle(x - 8 * s, gy - 46 * s, 9 * s), (255, 255, 255, 50))


def flowers(cv, x, gy, s, th):
    for k, (dx, h) in enumerate(((-24, 40), (0, 56), (22, 44), (-10, 30), (12, 34))):
        fx = x + dx * s
        cv.fill(cv.mask_line([(fx, gy), (fx, gy - h * s)], 3 * s), th["leaf2"])
        col = [th["accent"], "#ffe14a", "#8ad4ff", "#ffffff", th["accent"]][k]
        for j in range(5):
            a = j * 2 * math.pi / 5
            cv.paint(cv.mask_circle(fx + 7 * s * math.cos(a), gy - h * s + 7 * s * math.sin(a), 6 * s), col,
                     darker(col, 0.5), 1.2 * s)
        cv.paint(cv.mask_circle(fx, gy - h * s, 4.5 * s), "#ffcf2a", "#8a5a00", 1 * s)


def house(cv, x, gy, s, th, wall="#fff1d6", roof="#e0523a", spooky=False):
    w, h = 110 * s, 80 * s
    body = cv.mask_rect((x - w / 2, gy - h, x + w / 2, gy))
    cv.paint(body, ("v", wall, darker(wall, 0.12)), INK, 2.5 * s)
    r = cv.mask_poly([(x - w / 2 - 14 * s, gy - h + 4 * s), (x, gy - h - 64 * s), (x + w / 2 + 14 * s, gy - h + 4 * s)])
    cv.paint(cv.grow(r, 3 * s), ("v", lighter(roof, 0.15), darker(roof, 0.15)), INK, 2.5 * s)
    cv.paint(cv.mask_rrect((x - 14 * s, gy - 44 * s, x + 14 * s, gy), 10 * s), ("v", "#a9642e", "#7a3f1a"), INK, 2 * s)
    wc = "#ffe27a" if spooky else "#9fe0ff"
    for dx in (-36, 36):
        cv.paint(cv.mask_rect((x + dx * s - 12 * s, gy - 60 * s, x + dx * s + 12 * s, gy - 36 * s)), wc, INK, 2 * s)
        cv.fill(cv.mask_rect((x + dx * s - 1 * s, gy - 60 * s, x + dx * s + 1 * s, gy - 36 * s)), INK)
    cv.paint(cv.mask_rect((x + 22 * s, gy - h - 50 * s, x + 36 * s, gy - h - 14 * s)), "#b25a3a", INK, 2 * s)


def rock(cv, x, gy, s, th):
    m = cv.mask_poly([(x - 50 * s, gy), (x - 40 * s, gy - 40 * s), (x - 10 * s, gy - 58 * s), (x + 30 * s, gy - 50 * s),
                      (x + 52 * s, gy - 18 * s), (x + 56 * s, gy)])
    m = cv.grow(m, 6 * s)
    cv.paint(m, ("v", lighter(th["rock"], 0.2), darker(th["rock"], 0.2)), darker(th["rock"], 0.6), 2.5 * s)
    cv.fill(cv.mask_ellipse((x - 30 * s, gy - 54 * s, x, gy - 40 * s)), (255, 255, 255, 70))


def mushroom(cv, x, gy, s, th, col=None):
    col = col or th["accent"]
    cv.paint(cv.mask_rrect((x - 12 * s, gy - 44 * s, x + 12 * s, gy), 8 * s), ("h", "#fff8ea", "#e6d6ba"), INK, 2.2 * s)
    cap = cv.intersect(cv.mask_ellipse((x - 44 * s, gy - 84 * s, x + 44 * s, gy - 24 * s)), cv.mask_rect((0, 0, cv.w, gy - 40 * s)))
    cv.paint(cap, ("v", lighter(col, 0.2), col), INK, 2.5 * s)
    for dx, dy, r in ((-20, -64, 8), (8, -72, 7), (24, -56, 6), (-2, -52, 5)):
        cv.fill(cv.intersect(cv.mask_circle(x + dx * s, gy + dy * s, r * s), cap), "#ffffff")


def fence(cv, x, gy, s, th):
    for k in range(4):
        px = x + (k - 1.5) * 30 * s
        cv.paint(cv.mask_poly([(px - 7 * s, gy), (px - 7 * s, gy - 50 * s), (px, gy - 60 * s), (px + 7 * s, gy - 50 * s),
                               (px + 7 * s, gy)]), ("v", "#f3d3a6", "#c98b4f"), INK, 2 * s)
    for y in (gy - 40 * s, gy - 18 * s):
        cv.paint(cv.mask_rect((x - 62 * s, y - 5 * s, x + 62 * s, y + 5 * s)), ("v", "#f3d3a6", "#c98b4f"), INK, 2 * s)


def windmill(cv, x, gy, s, th):
    body = cv.mask_poly([(x - 30 * s, gy), (x - 18 * s, gy - 130 * s), (x + 18 * s, gy - 130 * s), (x + 30 * s, gy)])
    cv.paint(body, ("v", "#fff1d6", "#e6cfa6"), INK, 2.5 * s)
    cv.paint(cv.mask_poly([(x - 26 * s, gy - 126 * s), (x, gy - 160 * s), (x + 26 * s, gy - 126 * s)]), "#e0523a", INK, 2.5 * s)
    hub = (x, gy - 128 * s)
    for k in range(4):
        a = math.radians(45 + 90 * k)
        tip = (hub[0] + 80 * s * math.cos(a), hub[1] + 80 * s * math.sin(a))
        side = (hub[0] + 70 * s * math.cos(a + 0.25), hub[1] + 70 * s * math.sin(a + 0.25))
        side2 = (hub[0] + 20 * s * math.cos(a + 0.4), hub[1] + 20 * s * math.sin(a + 0.4))
        cv.paint(cv.mask_poly([hub, tip, side, side2]), ("v", "#ffffff", "#dfe6ee"), INK, 2 * s)
    cv.paint(cv.mask_circle(hub[0], hub[1], 8 * s), "#8a5a35", INK, 2 * s)
    cv.paint(cv.mask_rrect((x - 9 * s, gy - 34 * s, x + 9 * s, gy), 8 * s), "#a9642e", INK, 2 * s)


def well(cv, x, gy, s, th):
    cv.paint(cv.mask_rrect((x - 40 * s, gy - 40 * s, x + 40 * s, gy), 6 * s), ("v", "#c9ced6", "#8a929e"), INK, 2.5 * s)
    for k in range(3):
        cv.fill(cv.mask_rect((x - 40 * s, gy - (12 + k * 12) * s, x + 40 * s, gy - (11 + k * 12) * s)), (60, 60, 70, 120))
    for dx in (-34, 30):
        cv.paint(cv.mask_rect((x + dx * s, gy - 100 * s, x + (dx + 5) * s, gy - 40 * s)), "#8a5a35", INK, 2 * s)
    cv.paint(cv.mask_poly([(x - 50 * s, gy - 94 * s), (x, gy - 126 * s), (x + 50 * s, gy - 94 * s)]), "#e0523a", INK, 2.5 * s)


def cactus(cv, x, gy, s, th, arms=2):
    col = "#6cbf4a"
    m = cv.mask_rrect((x - 16 * s, gy - 150 * s, x + 16 * s, gy), 16 * s)
    if arms >= 1:
        m = cv.union(m, cv.mask_rrect((x - 50 * s, gy - 110 * s, x - 34 * s, gy - 60 * s), 8 * s),
                     cv.mask_rrect((x - 50 * s, gy - 76 * s, x, gy - 60 * s), 8 * s))
    if arms >= 2:
        m = cv.union(m, cv.mask_rrect((x + 34 * s, gy - 130 * s, x + 50 * s, gy - 80 * s), 8 * s),
                     cv.mask_rrect((x, gy - 96 * s, x + 50 * s, gy - 80 * s), 8 * s))
    cv.paint(m, ("h", lighter(col, 0.2), darker(col, 0.2)), darker(col, 0.6), 2.5 * s)
    for dx in (-6, 6):
        cv.fill(cv.intersect(m, cv.mask_rect((x + dx * s - 1, gy - 146 * s, x + dx * s + 1, gy - 4 * s))), (30, 80, 20, 110))
    cv.paint(cv.mask_circle(x, gy - 152 * s, 7 * s), "#ff6b8a", INK, 1.5 * s)


def palm(cv, x, gy, s, th):
    pts = [(x + 10 * s * math.sin(k / 6.0), gy - k * 16 * s) for k in range(11)]
    cv.paint(cv.mask_line(pts, 16 * s), ("h", "#c99a5a", "#8a6a3a"), INK, 2 * s)
    top = pts[-1]
    for k in range(6):
        a = math.radians(-170 + k * 32)
        tip = (top[0] + 80 * s * math.cos(a), top[1] + 50 * s * math.sin(a) + 30 * s)
        mid = (top[0] + 45 * s * math.cos(a), top[1] + 35 * s * math.sin(a) - 10 * s)
        cv.paint(cv.mask_line([top, mid, tip], 14 * s), ("v", "#7fd35a", "#3f9e2e"), INK, 2 * s)
    for dx in (-8, 6):
        cv.paint(cv.mask_circle(top[0] + dx * s, top[1] + 10 * s, 8 * s), "#8a5a2a", INK, 1.5 * s)


def pyramid(cv, x, gy, s, th):
    m = cv.mask_poly([(x - 110 * s, gy), (x, gy - 120 * s), (x + 110 * s, gy)])
    cv.paint(m, ("v", "#f7d98b", "#e0a85a"), darker("#e0a85a", 0.5), 2.5 * s)
    cv.fill(cv.intersect(m, cv.mask_poly([(x, gy - 120 * s), (x + 110 * s, gy), (x, gy)])), (0, 0, 0, 35))
    for k in range(1, 5):
        y = gy - k * 24 * s
        cv.fill(cv.intersect(m, cv.mask_rect((0, y, cv.w, y + 1.5 * s))), (120, 70, 20, 90))
    cv.paint(cv.mask_rrect((x - 12 * s, gy - 30 * s, x + 12 * s, gy), 10 * s), "#5a3a1a", INK, 2 * s)


def arch_rock(cv, x, gy, s, th):
    m = cv.subtract(cv.mask_rrect((x - 90 * s, gy - 120 * s, x + 90 * s, gy), 40 * s),
                    cv.mask_ellipse((x - 50 * s, gy - 80 * s, x + 50 * s, gy + 60 * s)))
    cv.paint(m, ("v", lighter(th["rock"], 0.15), darker(th["rock"], 0.2)), darker(th["rock"], 0.6), 2.5 * s)
    for k in range(1, 4):
        y = gy - k * 30 * s
        cv.fill(cv.intersect(m, cv.mask_rect((0, y, cv.w, y + 2 * s))), (120, 60, 20, 80))


def adobe(cv, x, gy, s, th):
    cv.paint(cv.mask_rrect((x - 60 * s, gy - 80 * s, x + 60 * s, gy), 10 * s), ("v", "#f0c890", "#d89a5a"), INK, 2.5 * s)
    cv.paint(cv.mask_rrect((x - 40 * s, gy - 110 * s, x + 30 * s, gy - 70 * s), 10 * s), ("v", "#f0c890", "#d89a5a"), INK, 2.5 * s)
    for dx in (-44, -20, 4, 28, 52):
        cv.paint(cv.mask_rect((x + dx * s - 3 * s, gy - 86 * s, x + dx * s + 3 * s, gy - 76 * s)), "#8a5a2a", INK, 1 * s)
    cv.paint(cv.mask_rrect((x - 12 * s, gy - 44 * s, x + 12 * s, gy), 12 * s), "#6a3a1a", INK, 2 * s)
    cv.paint(cv.mask_rrect((x + 24 * s, gy - 56 * s, x + 44 * s, gy - 36 * s), 10 * s), "#6a3a1a", INK, 2 * s)


def signpost(cv, x, gy, s, th, text="→"):
    cv.paint(cv.mask_rect((x - 5 * s, gy - 110 * s, x + 5 * s, gy)), ("h", "#c98b4f", "#8a5a35"), INK, 2 * s)
    for k, (dy, d) in enumerate(((-100, 1), (-66, -1))):
        y = gy + dy * s
        pts = [(x - 40 * s * d, y - 14 * s), (x + 34 * s * d, y - 14 * s), (x + 48 * s * d, y), (x + 34 * s * d, y + 14 * s),
               (x - 40 * s * d, y + 14 * s)]
        cv.paint(cv.mask_poly(pts), ("v", "#f3d3a6", "#c98b4f"), INK, 2 * s)


def tumbleweed(cv, x, gy, s, th):
    c = (x, gy - 40 * s)
    cv.fill(cv.mask_circle(c[0], c[1], 40 * s), (190, 140, 80, 90))
    rnd = random.Random(7)
    for _ in range(18):
        a0, a1 = rnd.uniform(0, 6.3), rnd.uniform(0, 6.3)
        r0, r1 = rnd.uniform(10, 40), rnd.uniform(10, 40)
        cv.fill(cv.mask_line([(c[0] + r0 * s * math.cos(a0), c[1] + r0 * s * math.sin(a0)),
                              (c[0] + r1 * s * math.cos(a1), c[1] + r1 * s * math.sin(a1))], 3 * s), "#9a6a3a")


def snowman(cv, x, gy, s, th):
    for r, y in ((42, gy - 40), (30, gy - 104), (22, gy - 150)):
        cv.paint(cv.mask_circle(x, y * 1 if False else gy - (gy - y) * s, r * s), ("r", "#ffffff", "#cfe0f3", x - 8 * s, gy - (gy - y) * s - 8 * s, r * s * 1.2), "#5a7aa0", 2.5 * s)
    hy = gy - 150 * s
    for dx in (-8, 8):
        cv.fill(cv.mask_circle(x + dx * s, hy - 4 * s, 3.5 * s), INK)
    cv.paint(cv.mask_poly([(x, hy + 2 * s), (x + 26 * s, hy + 6 * s), (x, hy + 10 * s)]), "#ff8a2a", INK, 1.5 * s)
    cv.paint(cv.mask_rect((x - 18 * s, hy - 44 * s, x + 18 * s, hy - 18 * s)), "#2a2a3a", INK, 2 * s)
    cv.paint(cv.mask_rect((x - 28 * s, hy - 22 * s, x + 28 * s, hy - 14 * s)), "#2a2a3a", INK, 2 * s)
    cv.paint(cv.mask_rect((x - 30 * s, hy + 18 * s, x + 30 * s, hy + 28 * s)), th["accent"], INK, 2 * s)
    for k in range(3):
        cv.fill(cv.mask_circle(x, gy - (90 - k * 16) * s, 3.5 * s), INK)


def igloo(cv, x, gy, s, th):
    m = cv.intersect(cv.mask_ellipse((x - 90 * s, gy - 90 * s, x + 90 * s, gy + 90 * s)), cv.mask_rect((0, 0, cv.w, gy)))
    cv.paint(m, ("v", "#ffffff", "#d4e4f6"), "#5a7aa0", 2.5 * s)
    for k in range(1, 4):
        y = gy - k * 22 * s
        cv.fill(cv.intersect(m, cv.mask_rect((0, y, cv.w, y + 1.5 * s))), (90, 120, 160, 120))
    door = cv.intersect(cv.mask_ellipse((x + 20 * s, gy - 46 * s, x + 70 * s, gy + 40 * s)), cv.mask_rect((0, 0, cv.w, gy)))
    cv.paint(door, "#3a4a6a", "#5a7aa0", 2 * s)


def crystal(cv, x, gy, s, th, col="#7fd6ff"):
    for dx, h, w, tilt in ((-26, 80, 16, -12), (0, 120, 22, 0), (28, 90, 16, 14)):
        bx = x + dx * s
        top = (bx + tilt * s, gy - h * s)
        m = cv.mask_poly([(bx - w * s, gy), (bx - w * s + tilt * s * 0.8, gy - h * s * 0.8), top,
                          (bx + w * s + tilt * s * 0.8, gy - h * s * 0.8), (bx + w * s, gy)])
        cv.paint(m, ("h", lighter(col, 0.4), darker(col, 0.2)), darker(col, 0.6), 2 * s)
        cv.fill(cv.intersect(m, cv.mask_poly([top, (bx, gy), (bx - w * s, gy), (bx - w * s, gy - h * s * 0.8)])),
                (255, 255, 255, 70))


def lamp(cv, x, gy, s, th, glow="#ffe27a"):
    cv.paint(cv.mask_rect((x - 5 * s, gy - 140 * s, x + 5 * s, gy)), ("h", "#5a5a6a", "#2a2a3a"), INK, 2 * s)
    cv.paint(cv.mask_rrect((x - 18 * s, gy - 12 * s, x + 18 * s, gy), 4 * s), "#3a3a4a", INK, 2 * s)
    cv.fill(cv.mask_circle(x, gy - 156 * s, 40 * s), ("r", gfx.rgba(glow, 140), gfx.rgba(glow, 0), x, gy - 156 * s, 40 * s))
    cv.paint(cv.mask_rrect((x - 14 * s, gy - 176 * s, x + 14 * s, gy - 138 * s), 6 * s), ("v", "#fffbe0", glow), INK, 2 * s)
    cv.paint(cv.mask_poly([(x - 20 * s, gy - 174 * s), (x, gy - 192 * s), (x + 20 * s, gy - 174 * s)]), "#3a3a4a", INK, 2 * s)


def present(cv, x, gy, s, th):
    cv.paint(cv.mask_rect((x - 36 * s, gy - 60 * s, x + 36 * s, gy)), ("v", "#ff7b8f", "#e0304e"), INK, 2.5 * s)
    cv.paint(cv.mask_rect((x - 42 * s, gy - 74 * s, x + 42 * s, gy - 56 * s)), ("v", "#ff98a8", "#ff5a72"), INK, 2.5 * s)
    cv.fill(cv.mask_rect((x - 7 * s, gy - 74 * s, x + 7 * s, gy)), "#ffe14a")
    for sx in (-1, 1):
        cv.paint(cv.mask_ellipse((x + sx * 20 * s - 18 * s, gy - 96 * s, x + sx * 20 * s + 18 * s, gy - 72 * s)), "#ffe14a", INK, 2 * s)


def candy_cane(cv, x, gy, s, th):
    x -= 20 * s  # the hook reaches right: keep the whole cane inside its image
    pts = [(x, gy)] + [(x, gy - 100 * s)] + [(x + 22 * s - 22 * s * math.cos(a), gy - 100 * s - 22 * s * math.sin(a))
                                             for a in [k * math.pi / 12 for k in range(13)]]
    m = cv.mask_line(pts, 16 * s)
    cv.paint(m, "#ffffff", "#8a1a2a", 2.5 * s)
    for k in range(8):
        y = gy - k * 14 * s
        cv.fill(cv.intersect(m, cv.mask_poly([(x - 20 * s, y), (x + 20 * s, y - 10 * s), (x + 20 * s, y - 16 * s), (x - 20 * s, y - 6 * s)])),
                "#e0304e")


def dead_tree(cv, x, gy, s, th):
    col = th["trunk"]
    m = cv.mask_line([(x, gy), (x - 4 * s, gy - 80 * s), (x + 6 * s, gy - 150 * s)], 20 * s)
    for (a, b, c) in (((x - 2 * s, gy - 80 * s), (x - 40 * s, gy - 110 * s), (x - 56 * s, gy - 140 * s)),
                      ((x + 4 * s, gy - 110 * s), (x + 40 * s, gy - 130 * s), (x + 50 * s, gy - 160 * s)),
                      ((x + 6 * s, gy - 150 * s), (x - 16 * s, gy - 180 * s), (x - 10 * s, gy - 196 * s))):
        m = cv.union(m, cv.mask_line([a, b, c], 9 * s))
    cv.paint(m, ("h", lighter(col, 0.2), darker(col, 0.2)), "#120a18", 2.5 * s)
    cv.paint(cv.mask_ellipse((x - 8 * s, gy - 70 * s, x + 6 * s, gy - 52 * s)), "#120a18")


def glow_tree(cv, x, gy, s, th, col="#c58aff"):
    cv.paint(cv.mask_poly([(x - 9 * s, gy), (x - 5 * s, gy - 80 * s), (x + 5 * s, gy - 80 * s), (x + 9 * s, gy)]), th["trunk"], "#120a18", 2 * s)
    m = cv.union(cv.mask_ellipse((x - 54 * s, gy - 170 * s, x + 54 * s, gy - 70 * s)),
                 cv.mask_ellipse((x - 36 * s, gy - 200 * s, x + 36 * s, gy - 130 * s)))
    cv.fill(cv.grow(m, 10 * s), gfx.rgba(col, 50))
    cv.paint(m, ("v", lighter(col, 0.2), darker(col, 0.3)), "#1a0f2a", 2.5 * s)
    rnd = random.Random(int(x * 3))
    for _ in range(7):
        fx, fy = x + rnd.uniform(-40, 40) * s, gy + rnd.uniform(-180, -90) * s
        cv.fill(cv.mask_circle(fx, fy, 4 * s), ("r", "#ffffff", th["accent"], fx, fy, 4 * s))


def spooky_house(cv, x, gy, s, th):
    house(cv, x, gy, s, th, wall="#6a5a8a", roof="#3a2a55", spooky=True)


def pumpkin(cv, x, gy, s, th):
    m = cv.union(cv.mask_ellipse((x - 46 * s, gy - 70 * s, x + 2 * s, gy)), cv.mask_ellipse((x - 2 * s, gy - 70 * s, x + 46 * s, gy)),
                 cv.mask_ellipse((x - 28 * s, gy - 74 * s, x + 28 * s, gy)))
    cv.paint(m, ("v", "#ffb04a", "#e0701c"), "#5a2a0a", 2.5 * s)
    cv.paint(cv.mask_rrect((x - 5 * s, gy - 88 * s, x + 5 * s, gy - 66 * s), 3 * s), "#4a7a2a", INK, 1.5 * s)
    for dx in (-18, 18):
        cv.fill(cv.mask_poly([(x + dx * s - 8 * s, gy - 36 * s), (x + dx * s, gy - 50 * s), (x + dx * s + 8 * s, gy - 36 * s)]), "#ffe27a")
    cv.fill(cv.mask_poly([(x - 24 * s, gy - 24 * s), (x + 24 * s, gy - 24 * s), (x + 14 * s, gy - 12 * s), (x - 14 * s, gy - 12 * s)]), "#ffe27a")


def gravestone(cv, x, gy, s, th):
    m = cv.union(cv.mask_rect((x - 34 * s, gy - 70 * s, x + 34 * s, gy)), cv.mask_ellipse((x - 34 * s, gy - 104 * s, x + 34 * s, gy - 36 * s)))
    cv.paint(m, ("v", "#a8a4c0", "#6f6a8a"), "#1a1428", 2.5 * s)
    cv.fill(cv.mask_rect((x - 4 * s, gy - 84 * s, x + 4 * s, gy - 40 * s)), "#4a4466")
    cv.fill(cv.mask_rect((x - 16 * s, gy - 72 * s, x + 16 * s, gy - 64 * s)), "#4a4466")


def lantern_post(cv, x, gy, s, th):
    lamp(cv, x, gy, s, th, glow="#c58aff")


def ground_mound(cv, x, gy, s, th):
    m = cv.intersect(cv.mask_ellipse((x - 150 * s, gy - 60 * s, x + 150 * s, gy + 60 * s)), cv.mask_rect((0, 0, cv.w, gy)))
    cv.paint(m, ("v", lighter(th["ground"], 0.15), th["soil"]), "#120a18", 2.5 * s)
    for dx in (-90, -30, 40, 100):
        cv.fill(cv.mask_line([(x + dx * s, gy - 40 * s + abs(dx) * 0.25 * s), (x + dx * s + 6 * s, gy - 56 * s + abs(dx) * 0.25 * s)], 3 * s), th["leaf"])


def drawing(name):
    return globals()[name]


def render_object(fn, size, th, s=1.0, ss=4, **kw):
    """An object on a transparent image of the given size, standing on its bottom edge."""
    w, h = size
    cv = Canvas(w, h, ss)
    fn(cv, w / 2, h - 2, s, th, **kw)
    return cv.result()


def mixc(a, b, t):
    return mix(a, b, t)
