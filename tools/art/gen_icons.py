#!/usr/bin/python3
"""The application icon at 48, 128 and 256 pixels: the first character standing on a grassy
hill under a sky, with a star, on a rounded square. The desktop menu shows the installed copies
(hicolor theme); the window uses the 256-pixel one.

Usage: gen_icons.py OUT_DIR
"""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_characters  # noqa: E402
import gfx  # noqa: E402
import manifest  # noqa: E402
from gfx import Canvas, darker, lighter  # noqa: E402

SIZES = (48, 128, 256)
BASE = 256  # drawn once at this size (supersampled), then scaled down for the others


def icon():
    cv = Canvas(BASE, BASE, 4)
    m = 10  # transparent margin, as icon themes expect
    tile = cv.mask_rrect((m, m, BASE - m, BASE - m), 46)
    cv.paint(tile, ("v", "#5cc4ff", "#c9efff"), shadow=(0, 3, 4, 90))
    # A soft sun glow behind the star.
    cv.fill(cv.intersect(tile, cv.mask_circle(196, 60, 52)), ("r", (255, 246, 200, 200), (255, 246, 200, 0),
                                                                196, 60, 52))
    star = gfx.rounded_star_mask(cv, 196, 62, 28, 12, round_px=3)
    cv.paint(star, ("v", "#fff27a", "#ffb52e"), "#c46f12", 2.5)
    cv.gloss(star, 120, 0.5)
    # The hill: grass over soil, clipped to the tile.
    hill = cv.intersect(tile, cv.union(cv.mask_ellipse((-60, 176, 330, 330)), cv.mask_rect((m, 214, BASE - m, BASE))))
    cv.fill(hill, ("v", "#b77a45", darker("#b77a45", 0.2)))
    grass = cv.intersect(hill, cv.subtract(cv.mask_ellipse((-60, 176, 330, 330)),
                                           cv.mask_ellipse((-52, 194, 322, 340))))
    cv.fill(grass, ("v", lighter("#7ed957", 0.1), "#3f9e2e"))
    # The hero, big and sharp: its frame is taken before the sprite's own downsampling.
    hero = gen_characters.character_image(0, "stay0", supersampled=True)
    w, h = gen_characters.W, gen_characters.H
    scale = 1.3
    big = hero.resize((int(w * scale * cv.ss), int(h * scale * cv.ss)), Image.LANCZOS)
    feet_y = gen_characters.FOOT_Y * scale
    x = 112 - w * scale / 2
    y = 212 - feet_y
    layer = Image.new("RGBA", cv.img.size, (0, 0, 0, 0))
    layer.alpha_composite(big, dest=(int(round(x * cv.ss)), int(round(y * cv.ss))))
    # Keep the hero inside the rounded tile.
    alpha = Image.composite(layer.getchannel("A"), Image.new("L", cv.img.size, 0), tile)
    layer.putalpha(alpha)
    cv.img.alpha_composite(layer)
    # A thin light rim gives the tile an edge on dark panels.
    rim = cv.subtract(tile, cv.shrink(tile, 2))
    cv.fill(rim, (255, 255, 255, 90))
    return cv.img


def main():
    out = sys.argv[1]
    big = icon()
    for size in SIZES:
        rel = f"icons/jumpgame-{size}.png"
        assert manifest.size(rel) == (size, size), rel
        gfx.save(big.resize((size, size), Image.LANCZOS), out, rel)


if __name__ == "__main__":
    main()
