#!/usr/bin/env python3
"""Chapter 3 sketches to level files: ascii_to_tmx.py, then two walls at the screen's sides.

Usage: levels3_sketch.py SKETCH.txt OUT.tmx

The sketch is read exactly as ascii_to_tmx.py reads it (see its docstring). The level gets two
terrain rectangles 4 pixels wide along the left and right edges of the screen, from the bottom to
the top, so no player walks out of the picture.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ascii_to_tmx  # noqa: E402

WALLS = ('  <object id="{a}" name="terraObj" x="0" y="0" width="4" height="720"/>\n'
         '  <object id="{b}" name="terraObj" x="1276" y="0" width="4" height="720"/>\n')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ascii_to_tmx.main()
    path = sys.argv[2]
    text = open(path, encoding="utf-8").read()
    marker = 'name="physics">\n'
    start = text.index('nextobjectid="') + len('nextobjectid="')
    next_id = int(text[start:text.index('"', start)])
    text = text.replace(f'nextobjectid="{next_id}"', f'nextobjectid="{next_id + 2}"', 1)
    text = text.replace(marker, marker + WALLS.format(a=next_id, b=next_id + 1), 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
