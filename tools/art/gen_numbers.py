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


def atlas(out, path):
    a = manifest.attrs(path)
    cw, ch = (int(v) for v in a["cell"].split("x"))
    first, count = a["first"], int(a["chars"])
    top, bottom, ol, weight = STYLES[path]
    cv = Canvas(cw * count, ch, 4)
    ow = max(1.2, ch * 0.075)
    size = ch * 1.02
    # the widest digit must fit its cell with its outline
    while gfx.text_width("0", size) + 2 * ow + 2 > cw and size > 6:
        size -= 0.5
    for i in range(count):
        c = chr(ord(first) + i)
        cx, cy = i * cw + cw / 2, ch / 2
        m = cv.mask_text((cx, cy), c, size, anchor="mm")
        bold = cv.grow(m, ch * 0.025 * weight)
        bb = bold.getbbox()
        if not bb:
            continue
        fill = ("v", top, bottom, bb[1] / cv.ss, bb[3] / cv.ss)
        cv.paint(bold, fill, ol, ow)
    gfx.save(cv.result(), out, path)


def main():
    out = sys.argv[1]
    for path in STYLES:
        atlas(out, path)


if __name__ == "__main__":
    main()
