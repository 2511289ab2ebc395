#!/usr/bin/env python3
"""Adds a back-wall layer and more decoration to a level file made by ascii_to_tmx.py.

Usage: overlay_layers.py OVERLAY.txt LEVEL.tmx

The overlay is 18 lines of 32 characters, like the sketch it goes with (lines starting with ';'
are comments), drawn over the same cells, and optionally 18 more for a second sheet over the
first (so a decoration can stand in front of the back wall):
  %            the dark back wall (tile 23), in a layer "back" under the ground
  t f r b m F g v
               decorations (tuft, flower, rock, bush, mushroom, fence, sign, vine) in the
               "decor" layer, where the sketch put none
  . or space   nothing
The sketch's own cells can hold objects (a star, a spawn, a door) where the overlay puts a
decoration behind them. Run it after every ascii_to_tmx.py of the sketch:

  python3 ../tools/ascii_to_tmx.py level58.txt ../../../assets/map/level58.tmx
  python3 ../tools/overlay_layers.py level58.overlay.txt ../../../assets/map/level58.tmx
"""
import re
import sys

W, H = 32, 18
BACK_TILE = 23
DECOR_TILE = {"t": 24, "f": 25, "r": 26, "b": 27, "m": 28, "F": 29, "g": 30, "v": 31}


def read_overlay(path):
    rows = []
    for n, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip("\n")
        if line.startswith(";"):
            continue
        if len(line) > W:
            sys.exit(f"{path}:{n}: {len(line)} characters, at most {W}")
        bad = set(line) - set(DECOR_TILE) - set("%. ")
        if bad:
            sys.exit(f"{path}:{n}: unknown characters {''.join(sorted(bad))!r}")
        rows.append(line.ljust(W, "."))
    if len(rows) not in (H, 2 * H):
        sys.exit(f"{path}: {len(rows)} rows, expected {H} or {2 * H}")
    return [rows[i:i + H] for i in range(0, len(rows), H)]


def layer_cells(xml, name):
    m = re.search(r'(<layer id="\d+" name="%s"[^>]*>\s*<data encoding="csv">)(.*?)(</data>)' % name, xml, re.S)
    if not m:
        return None, None
    cells = [[int(v) for v in row.strip().rstrip(",").split(",")] for row in m.group(2).strip().split("\n")]
    return m, cells


def csv(cells):
    return "\n" + ",\n".join(",".join(str(g) for g in row) for row in cells) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sheets = read_overlay(sys.argv[1])
    xml = open(sys.argv[2], encoding="utf-8").read()
    m, ground = layer_cells(xml, "ground")
    dm, decor = layer_cells(xml, "decor")
    if ground is None or decor is None:
        sys.exit(f"{sys.argv[2]}: no ground and decor layers (make it with ascii_to_tmx.py first)")
    if re.search(r'<layer id="\d+" name="back"', xml):
        sys.exit(f"{sys.argv[2]}: already has a back layer (make it anew with ascii_to_tmx.py)")
    back = [[0] * W for _ in range(H)]
    for rows in sheets:
        for r in range(H):
            for c in range(W):
                ch = rows[r][c]
                if ch == "%":
                    back[r][c] = BACK_TILE + 1
                elif ch in DECOR_TILE and decor[r][c] == 0:
                    if ground[r][c]:
                        sys.exit(f"{sys.argv[1]}: row {r + 1}, column {c + 1}: a decoration over solid ground")
                    decor[r][c] = DECOR_TILE[ch] + 1
    xml = xml[:dm.start(2)] + csv(decor) + xml[dm.end(2):]
    back_layer = (f' <layer id="6" name="back" width="{W}" height="{H}">\n'
                  f'  <data encoding="csv">{csv(back)}</data>\n </layer>\n')
    at = xml.index(' <layer id="1" name="ground"')
    xml = xml[:at] + back_layer + xml[at:]
    xml = xml.replace('nextlayerid="6"', 'nextlayerid="7"')
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(xml)


if __name__ == "__main__":
    main()
