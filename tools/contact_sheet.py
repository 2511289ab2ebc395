#!/usr/bin/python3
"""Renders every image of the asset manifest (or those under given prefixes), labelled, into
one PNG for review.

Usage: contact_sheet.py ASSET_DIR OUT.png [--cell N] [--cols N] [PREFIX ...]
Images are looked up in ASSET_DIR, then in the source assets folder. Transparent pixels show
over a light checkerboard; big images are scaled down to the cell, small ones are shown 1:1
(or enlarged twice when tiny).
"""
import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "art"))
import gfx  # noqa: E402
import manifest  # noqa: E402

SOURCE_ASSETS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets")


def checker(w, h, s=8):
    im = Image.new("RGB", (w, h), (196, 206, 218))
    d = ImageDraw.Draw(im)
    for y in range(0, h, s):
        for x in range((y // s) % 2 * s, w, 2 * s):
            d.rectangle([x, y, x + s - 1, y + s - 1], fill=(172, 184, 198))
    return im


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("assets")
    ap.add_argument("out")
    ap.add_argument("--cell", type=int, default=180)
    ap.add_argument("--cols", type=int, default=10)
    ap.add_argument("prefixes", nargs="*")
    a = ap.parse_intermixed_args()
    paths = [p for p, _ in manifest.entries() if p.endswith((".png", ".jpg"))]
    if a.prefixes:
        paths = [p for p in paths if any(p.startswith(x) for x in a.prefixes)]
    cell, label_h = a.cell, 30
    cols = min(a.cols, max(1, len(paths)))
    rows = (len(paths) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * cell, rows * (cell + label_h)), (250, 250, 250))
    d = ImageDraw.Draw(sheet)
    try:
        small = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11)
    except OSError:
        small = ImageFont.load_default()
    for i, p in enumerate(paths):
        x, y = (i % cols) * cell, (i // cols) * (cell + label_h)
        f = os.path.join(a.assets, p)
        if not os.path.exists(f):
            f = os.path.join(SOURCE_ASSETS, p)
        box = checker(cell - 6, cell - 6)
        if os.path.exists(f):
            im = Image.open(f).convert("RGBA")
            iw, ih = im.size
            k = min((cell - 6) / iw, (cell - 6) / ih)
            if k >= 2 and max(iw, ih) < 60:
                k = 2
            elif k >= 1:
                k = 1
            th = im.resize((max(1, int(iw * k)), max(1, int(ih * k))), Image.LANCZOS)
            box.paste(th, ((box.width - th.width) // 2, (box.height - th.height) // 2), th)
            info = f"{iw}x{ih}"
        else:
            info = "MISSING"
            ImageDraw.Draw(box).line([0, 0, box.width, box.height], fill=(220, 0, 0), width=3)
        sheet.paste(box, (x + 3, y + 3))
        name = p
        while small.getlength(name) > cell - 8 and len(name) > 4:
            name = "…" + name[2:]
        d.text((x + 4, y + cell), name, fill=(20, 20, 20), font=small)
        d.text((x + 4, y + cell + 14), info, fill=(200, 0, 0) if info == "MISSING" else (90, 90, 90),
               font=small)
    sheet.save(a.out)
    print(f"{a.out}: {len(paths)} images")


if __name__ == "__main__":
    main()
