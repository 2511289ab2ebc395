"""Shared look of the menus: panels, glossy buttons, captions and small icons."""
import math

import gfx
import manifest
from gfx import Canvas, darker, lighter

INK = (70, 38, 20, 255)          # outline of panels and captions
CREAM = ("#fff8e6", "#fde9c0")   # panel inside
WOOD = ("#ffb347", "#e9782a")    # panel rim
GREEN = ("#8be35a", "#3fae2e")
ORANGE = ("#ffc34d", "#f08a1c")
BLUE = ("#7cc8ff", "#2f86e0")
RED = ("#ff7b6b", "#e0352b")
PURPLE = ("#c59bff", "#7b4fe0")
GREY = ("#d6d6d6", "#9a9a9a")

# Asset folder the menu generators write into; set once by their main().
_out_root = None


def set_output(root):
    global _out_root
    _out_root = root


def new(path, ss=4):
    """A canvas of the manifest's size for the asset, with that size."""
    w, h = manifest.size(path)
    return Canvas(w, h, ss), w, h


def save(cv, path):
    gfx.save(cv.result(), _out_root, path)


def panel(cv, box, r=28, rim=WOOD, inside=CREAM, border=10, shadow=True):
    x0, y0, x1, y1 = box
    m = cv.mask_rrect(box, r)
    cv.paint(m, ("v", rim[0], rim[1]), INK, 3.0, shadow=(0, 4, 4, 110) if shadow else None)
    cv.fill(cv.intersect(m, cv.mask_rrect((x0 + 4, y0 + 3, x1 - 4, y0 + 3 + (y1 - y0) * 0.2), r)),
            (255, 255, 255, 60))
    inner = cv.mask_rrect((x0 + border, y0 + border, x1 - border, y1 - border), max(4, r - border))
    cv.paint(inner, ("v", inside[0], inside[1]), darker(rim[1], 0.25), 2.0)
    return inner


def pill(cv, box, colours=GREEN, r=None, outline=INK, ow=3.0, shadow=True):
    x0, y0, x1, y1 = box
    r = (y1 - y0) / 2 if r is None else r
    m = cv.mask_rrect(box, r)
    cv.paint(m, ("v", colours[0], colours[1]), outline, ow, shadow=(0, 3, 2.5, 110) if shadow else None)
    # lower lip and gloss
    cv.fill(cv.intersect(m, cv.mask_rect((x0, y1 - (y1 - y0) * 0.22, x1, y1))), (0, 0, 0, 40))
    cv.fill(cv.intersect(cv.shrink(m, 3), cv.mask_rrect((x0 + 6, y0 + 4, x1 - 6, y0 + (y1 - y0) * 0.48), r * 0.8)),
            ("v", (255, 255, 255, 140), (255, 255, 255, 30)))
    return m


def round_button(cv, cx, cy, r, colours=ORANGE, outline=INK, ow=3.0):
    m = cv.mask_circle(cx, cy, r)
    cv.paint(m, ("v", colours[0], colours[1]), outline, ow, shadow=(0, 3, 2.5, 110))
    cv.fill(cv.intersect(m, cv.mask_rect((cx - r, cy + r * 0.55, cx + r, cy + r))), (0, 0, 0, 35))
    cv.fill(cv.mask_ellipse((cx - r * 0.7, cy - r * 0.85, cx + r * 0.7, cy - r * 0.05)),
            ("v", (255, 255, 255, 150), (255, 255, 255, 20)))
    return m


def caption(cv, xy, text, size, fill=("v", "#ffffff", "#fff1b8"), outline=INK, ow=None, shadow=True):
    ow = size * 0.12 if ow is None else ow
    return cv.text(xy, text, size, fill, outline, ow, shadow=(0, size * 0.06, size * 0.04, 120) if shadow else None)


def fit_size(text, width, size):
    while size > 8 and gfx.text_width(text, size) > width:
        size -= 1
    return size


# -- icons --------------------------------------------------------------------------------

def coin(cv, cx, cy, r):
    cv.paint(cv.mask_circle(cx, cy, r), ("v", "#ffe681", "#f0a91a"), "#8a5300", max(1.2, r * 0.1),
             shadow=(0, r * 0.08, r * 0.06, 100))
    cv.paint(cv.mask_circle(cx, cy, r * 0.72), ("v", "#f5b629", "#ffe27a"), None)
    cv.fill(cv.mask_arc((cx - r * 0.72, cy - r * 0.72, cx + r * 0.72, cy + r * 0.72), 0, 360, max(1, r * 0.07)),
            (150, 90, 0, 200))
    st = gfx.rounded_star_mask(cv, cx, cy + r * 0.03, r * 0.45, r * 0.2, round_px=r * 0.05)
    cv.paint(st, ("v", "#fff6c8", "#ffd54a"), (150, 90, 0, 220), max(0.8, r * 0.05))
    cv.fill(cv.mask_ellipse((cx - r * 0.6, cy - r * 0.8, cx - r * 0.05, cy - r * 0.35)), (255, 255, 255, 110))


def bolt(cv, cx, cy, r):
    """Stamina: a green circle with a lightning bolt."""
    cv.paint(cv.mask_circle(cx, cy, r), ("v", "#8af05a", "#2aa63a"), "#1c5a1c", max(1.2, r * 0.1),
             shadow=(0, r * 0.08, r * 0.06, 100))
    k = r / 26.0
    pts = [(cx + 4 * k, cy - 20 * k), (cx - 10 * k, cy + 3 * k), (cx - 1 * k, cy + 3 * k), (cx - 5 * k, cy + 20 * k),
           (cx + 11 * k, cy - 4 * k), (cx + 2 * k, cy - 4 * k)]
    cv.paint(cv.mask_poly(pts), ("v", "#fffbd0", "#ffd23a"), "#7a5a00", max(1, 1.6 * k))
    cv.fill(cv.mask_ellipse((cx - r * 0.6, cy - r * 0.85, cx + r * 0.1, cy - r * 0.35)), (255, 255, 255, 100))


def star(cv, cx, cy, r, colours=("#fff27a", "#ffb31a"), outline="#a35a00", ow=None):
    m = gfx.rounded_star_mask(cv, cx, cy, r, r * 0.48, round_px=r * 0.12)
    cv.paint(m, ("v", colours[0], colours[1]), outline, ow if ow is not None else max(1.2, r * 0.09),
             shadow=(0, r * 0.06, r * 0.05, 90))
    cv.fill(gfx.rounded_star_mask(cv, cx - r * 0.05, cy - r * 0.05, r * 0.62, r * 0.28, round_px=r * 0.06),
            (255, 255, 255, 70))
    return m


def heart(cv, cx, cy, r, colours=RED, outline="#6b0f0f"):
    pts = []
    for i in range(80):
        t = i / 80 * 2 * math.pi
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * r / 17, cy - y * r / 17))
    m = cv.mask_poly(pts)
    cv.paint(m, ("v", colours[0], colours[1]), outline, max(1.2, r * 0.12), shadow=(0, r * 0.08, r * 0.06, 90))
    cv.fill(cv.mask_ellipse((cx - r * 0.7, cy - r * 0.65, cx - r * 0.15, cy - r * 0.2)), (255, 255, 255, 140))


def plus(cv, cx, cy, r, fill="#ffffff", outline=INK):
    w = r * 0.38
    m = cv.union(cv.mask_rrect((cx - r, cy - w, cx + r, cy + w), w * 0.5),
                 cv.mask_rrect((cx - w, cy - r, cx + w, cy + r), w * 0.5))
    cv.paint(m, fill, outline, max(1, r * 0.18))


def arrow_right(cv, cx, cy, r, fill="#ffffff", outline=INK, ow=None):
    pts = [(cx - r * 0.75, cy - r * 0.38), (cx + r * 0.05, cy - r * 0.38), (cx + r * 0.05, cy - r * 0.8),
           (cx + r * 0.85, cy), (cx + r * 0.05, cy + r * 0.8), (cx + r * 0.05, cy + r * 0.38),
           (cx - r * 0.75, cy + r * 0.38)]
    m = cv.grow(cv.mask_poly(pts), r * 0.06)
    cv.paint(m, fill, outline, ow if ow is not None else max(1, r * 0.12))


def triangle_right(cv, cx, cy, r, fill="#ffffff", outline=INK):
    m = cv.grow(cv.mask_poly([(cx - r * 0.5, cy - r * 0.75), (cx + r * 0.8, cy), (cx - r * 0.5, cy + r * 0.75)]),
                r * 0.08)
    cv.paint(m, fill, outline, max(1, r * 0.12))


def restart_icon(cv, cx, cy, r, fill="#ffffff", outline=INK):
    ring = cv.subtract(cv.mask_circle(cx, cy, r), cv.mask_circle(cx, cy, r * 0.55))
    ring = cv.subtract(ring, cv.mask_poly([(cx, cy), (cx + r * 1.2, cy - r * 1.2), (cx + r * 1.2, cy - r * 0.1)]))
    head = cv.mask_poly([(cx + r * 0.35, cy - r * 1.15), (cx + r * 1.05, cy - r * 0.55), (cx + r * 0.2, cy - r * 0.15)])
    cv.paint(cv.union(ring, head), fill, outline, max(1, r * 0.13))


def home_icon(cv, cx, cy, r, fill="#ffffff", outline=INK):
    roof = cv.mask_poly([(cx - r, cy - r * 0.05), (cx, cy - r * 0.95), (cx + r, cy - r * 0.05)])
    body = cv.mask_rect((cx - r * 0.65, cy - r * 0.25, cx + r * 0.65, cy + r * 0.8))
    door = cv.mask_rrect((cx - r * 0.2, cy + r * 0.2, cx + r * 0.2, cy + r * 0.8), r * 0.08)
    cv.paint(cv.subtract(cv.union(roof, body), door), fill, outline, max(1, r * 0.13))


def menu_icon(cv, cx, cy, r, fill="#ffffff", outline=INK):
    bars = cv.union(*[cv.mask_rrect((cx - r * 0.8, cy + k * r * 0.55 - r * 0.16, cx + r * 0.8, cy + k * r * 0.55 + r * 0.16),
                                    r * 0.15) for k in (-1, 0, 1)])
    cv.paint(bars, fill, outline, max(1, r * 0.13))


def pause_icon(cv, cx, cy, r, fill="#ffffff", outline=INK):
    m = cv.union(cv.mask_rrect((cx - r * 0.55, cy - r * 0.7, cx - r * 0.15, cy + r * 0.7), r * 0.12),
                 cv.mask_rrect((cx + r * 0.15, cy - r * 0.7, cx + r * 0.55, cy + r * 0.7), r * 0.12))
    cv.paint(m, fill, outline, max(1, r * 0.13))


def question_icon(cv, cx, cy, r, fill="#ffffff", outline=INK):
    cv.text((cx, cy + r * 0.05), "?", r * 1.9, fill, outline, r * 0.13)


def lock_icon(cv, cx, cy, r, body=("#ffd35a", "#e09a1c"), outline="#5a3a0a"):
    shackle = cv.subtract(cv.mask_rrect((cx - r * 0.6, cy - r * 1.05, cx + r * 0.6, cy + r * 0.2), r * 0.6),
                          cv.mask_rrect((cx - r * 0.35, cy - r * 0.8, cx + r * 0.35, cy + r * 0.2), r * 0.35))
    cv.paint(shackle, ("v", "#e8edf2", "#9aa4b0"), "#3a4048", max(1, r * 0.1))
    b = cv.mask_rrect((cx - r * 0.85, cy - r * 0.25, cx + r * 0.85, cy + r * 0.95), r * 0.2)
    cv.paint(b, ("v", body[0], body[1]), outline, max(1, r * 0.1))
    cv.fill(cv.union(cv.mask_circle(cx, cy + r * 0.25, r * 0.18),
                     cv.mask_rect((cx - r * 0.07, cy + r * 0.3, cx + r * 0.07, cy + r * 0.65))), outline)


def check_icon(cv, cx, cy, r, fill="#ffffff", outline="#1d5a12"):
    m = cv.mask_line([(cx - r * 0.6, cy), (cx - r * 0.15, cy + r * 0.45), (cx + r * 0.65, cy - r * 0.5)], r * 0.32)
    cv.paint(m, fill, outline, max(1, r * 0.12))


def cross_icon(cv, cx, cy, r, fill="#ffffff", outline=INK):
    m = cv.union(cv.mask_line([(cx - r * 0.55, cy - r * 0.55), (cx + r * 0.55, cy + r * 0.55)], r * 0.34),
                 cv.mask_line([(cx - r * 0.55, cy + r * 0.55), (cx + r * 0.55, cy - r * 0.55)], r * 0.34))
    cv.paint(m, fill, outline, max(1, r * 0.12))


def gift(cv, cx, cy, r):
    box = cv.mask_rrect((cx - r * 0.8, cy - r * 0.2, cx + r * 0.8, cy + r * 0.85), r * 0.1)
    lid = cv.mask_rrect((cx - r * 0.95, cy - r * 0.5, cx + r * 0.95, cy - r * 0.1), r * 0.1)
    cv.paint(box, ("v", "#ff7b8f", "#e0304e"), "#6b0f22", max(1, r * 0.08))
    cv.paint(lid, ("v", "#ff98a8", "#ff5a72"), "#6b0f22", max(1, r * 0.08))
    rib = cv.union(cv.mask_rect((cx - r * 0.14, cy - r * 0.5, cx + r * 0.14, cy + r * 0.85)))
    cv.paint(rib, ("v", "#fff27a", "#ffbf1a"), None)
    for sx in (-1, 1):
        cv.paint(cv.mask_ellipse((cx + sx * r * 0.5 - r * 0.35, cy - r * 0.95, cx + sx * r * 0.5 + r * 0.35, cy - r * 0.45)),
                 ("v", "#fff27a", "#ffbf1a"), "#8a5a00", max(1, r * 0.07))


def halo(cv, cx, cy, r, rays=16, colour=(255, 236, 140), alpha=170):
    for k in range(rays):
        a0 = 2 * math.pi * k / rays
        a1 = a0 + math.pi / rays
        m = cv.mask_poly([(cx, cy), (cx + r * math.cos(a0), cy + r * math.sin(a0)),
                          (cx + r * math.cos(a1), cy + r * math.sin(a1))])
        cv.fill(m, ("r", colour + (alpha,), colour + (0,), cx, cy, r))
    cv.fill(cv.mask_circle(cx, cy, r * 0.45), ("r", (255, 255, 230, 220), (255, 240, 160, 0), cx, cy, r * 0.45))


def ribbon(cv, box, colours=RED, outline="#5a0f0f"):
    x0, y0, x1, y1 = box
    h = y1 - y0
    for sx in (-1, 1):  # tails
        xa = x0 + 4 if sx < 0 else x1 - 4
        xb = xa + sx * h * 0.9
        tail = cv.mask_poly([(xa, y0 + h * 0.3), (xb, y0 + h * 0.3), (xb - sx * h * 0.3, y0 + h * 0.8),
                             (xb, y1 + h * 0.25), (xa, y1 + h * 0.25)])
        cv.paint(tail, darker(colours[1], 0.25), outline, 2.5)
    m = cv.mask_rrect((x0, y0, x1, y1), 8)
    cv.paint(m, ("v", colours[0], colours[1]), outline, 3.0, shadow=(0, 3, 2.5, 110))
    cv.fill(cv.intersect(m, cv.mask_rect((x0, y0, x1, y0 + h * 0.4))), (255, 255, 255, 60))
    return m


def new_canvas(w, h, ss=4):
    return Canvas(w, h, ss)


def lighten(c):
    return lighter(c, 0.3)
