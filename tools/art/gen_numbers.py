#!/usr/bin/python3
"""Digit atlases for the character-map labels: one row of equal cells in character-code order
from the atlas's first character (cell sizes and character counts from the manifest).

Usage: gen_numbers.py OUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402
import manifest  # noqa: E402
from gfx import Canvas  # noqa: E402
from PIL import Image  # noqa: E402

# atlas -> (fill gradient top, bottom, outline colour, weight); each suits what it sits on
STYLES = {
    "number/number0.png": ("#6b3a12", "#3f1f06", "#fff6dc", 0.9),
    "number/overNumber.png": ("#fffbd0", "#ffc43a", "#6b3a12", 1.0),
    "number/topUINumber.png": ("#ffffff", "#fff0b0", "#3a2410", 0.9),
    "number/headImageNumber.png": ("#fffbd0", "#ffd23a", "#5a2a08", 0.9),
    "number/selectPassNum.png": ("#ffffff", "#eaf6ff", "#143c6e", 1.0),
    "number/confirmNumber.png": ("#fffbd0", "#ffb31a", "#6b2a06", 1.0),
    "number/payCoinBodyNumber.png": ("#ffffff", "#fff3c0", "#1d5a12", 1.0),
}


def glyph(c, ch, style):
    """One character with its outline, drawn large and cropped to its ink."""
    top, bottom, ol, weight = style
    size = ch * 1.1
    cv = Canvas(int(size * 1.6), int(size * 1.6), 4)
    m = cv.mask_text((cv.w / 2, cv.h / 2), c, size, anchor="mm")
    bold = cv.grow(m, size * 0.03 * weight)
    bb = bold.getbbox()
    cv.paint(bold, ("v", top, bottom, bb[1] / cv.ss, bb[3] / cv.ss), ol, size * 0.085)
    img = cv.result()
    return img.crop(img.getbbox())


def atlas(out, path):
    a = manifest.attrs(path)
    cw, ch = (int(v) for v in a["cell"].split("x"))
    first, count = a["first"], int(a["chars"])
    sheet = Image.new("RGBA", (cw * count, ch), (0, 0, 0, 0))
    # every digit gets the same height, filling the cell; narrow the glyphs (not below 70 %) when
    # the cell is narrower than the font's digits, so that small atlases stay legible
    digits = [glyph(chr(ord("0") + d), ch, STYLES[path]) for d in range(10)]
    gh = max(g.height for g in digits)
    target_h = ch - 2
    k = target_h / gh
    widest = max(g.width for g in digits) * k
    squeeze = max(0.7, min(1.0, (cw - 2) / widest))
    for i in range(count):
        c = chr(ord(first) + i)
        g = glyph(c, ch, STYLES[path])
        w = max(1, round(g.width * k * squeeze))
        h = max(1, round(g.height * k))
        if w > cw - 1:  # a wide sign such as "/" keeps inside its cell
            h = max(1, round(h * (cw - 1) / w))
            w = cw - 1
        g = g.resize((w, h), Image.LANCZOS)
        if c in "0123456789":
            y = (ch - h) // 2
        else:  # punctuation keeps its place on the baseline or the middle
            y = ch - 1 - h if c in ".," else (ch - h) // 2
        sheet.alpha_composite(g, (i * cw + (cw - w) // 2, y))
    gfx.save(sheet, out, path)


def main():
    out = sys.argv[1]
    for path in STYLES:
        atlas(out, path)


if __name__ == "__main__":
    main()
