#!/usr/bin/python3
"""Provides the game's font, "font/HKYuanMini.ttf".

It is the first face of WenQuanYi Micro Hei (Debian package fonts-wqy-microhei, Apache-2.0),
which carries both the CJK ideographs and Latin letters and digits (the character names and
descriptions mix them: "76人", "IT黄", "Unbelievable！"). The package ships a TrueType
collection; the first face is copied out into a plain TrueType file, so that any loader opens it.
Then every text the game draws with the font is checked for missing glyphs.

Usage: gen_font.py OUT_DIR
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import texts  # noqa: E402

SOURCE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def extract_face(data, index=0):
    if data[:4] != b"ttcf":
        return data
    count = struct.unpack(">I", data[8:12])[0]
    if index >= count:
        raise ValueError("no such face")
    off = struct.unpack(">I", data[12 + 4 * index:16 + 4 * index])[0]
    sfnt, num = struct.unpack(">IH", data[off:off + 6])
    header = data[off:off + 12]
    records = []
    for i in range(num):
        tag, csum, toff, tlen = struct.unpack(">4sIII", data[off + 12 + 16 * i:off + 28 + 16 * i])
        records.append((tag, csum, toff, tlen))
    out = bytearray(header)
    table_start = 12 + 16 * num
    pos = table_start
    dir_entries = []
    bodies = []
    for tag, csum, toff, tlen in records:
        body = data[toff:toff + tlen]
        dir_entries.append(struct.pack(">4sIII", tag, csum, pos, tlen))
        pad = (4 - tlen % 4) % 4
        bodies.append(body + b"\0" * pad)
        pos += tlen + pad
    for e in dir_entries:
        out += e
    for b in bodies:
        out += b
    return bytes(out)


def missing_glyphs(path, strings):
    import numpy as np
    from PIL import ImageFont
    f = ImageFont.truetype(path, 32)

    def glyph(ch):
        return np.array(f.getmask(ch))

    notdef = glyph("\ue000")
    bad = set()
    for s in strings:
        for ch in s:
            if ch.isspace():
                continue
            g = glyph(ch)
            if g.shape == notdef.shape and (g == notdef).all():
                bad.add(ch)
    return sorted(bad)


def main():
    out = sys.argv[1]
    dest = os.path.join(out, "font", "HKYuanMini.ttf")
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    if not os.path.exists(SOURCE):
        sys.exit(f"gen_font: {SOURCE} is missing: install the Debian package fonts-wqy-microhei "
                 "(tools/install-deps.sh does)")
    with open(SOURCE, "rb") as f:
        face = extract_face(f.read(), 0)
    tmp = dest + ".tmp"
    with open(tmp, "wb") as f:
        f.write(face)
    os.replace(tmp, dest)
    bad = missing_glyphs(dest, texts.ALL_FONT_TEXTS)
    if bad:
        sys.exit(f"gen_font: {dest} lacks glyphs for: {' '.join(bad)}")


if __name__ == "__main__":
    main()
