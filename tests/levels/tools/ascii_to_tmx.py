#!/usr/bin/env python3
"""Turns an ASCII sketch of a level into a TMX file that Tiled opens.

Usage: ascii_to_tmx.py SKETCH.txt OUT.tmx

The sketch is 18 lines of 32 characters (one per 40 x 40 tile, top row first). Lines starting
with '!' are settings, lines starting with ';' are comments:
  !chapter N        tileset "tiles/chapterN.png" (default 0)
  !door enter=N     players each exit door "D" takes (default 1)
  !teaches TEXT     what the level teaches or combines: the map property "teaches" (the level
                    list of docs/levels.md is made from it by level_table.py)
  !obj NAME X Y [KEY=VALUE ...]
                    any object of the "obstacle" group as a point at (X, Y) in game pixels
                    (x from the left, y UP from the bottom of the level, as the game reads
                    them); "type" becomes the object's type, every other KEY a property.
                    See docs/levels.md for what (X, Y) means for each object kind.

Characters:
  #  ground (soil; grass on top where nothing solid is above, edges at open sides)
  =  floating platform          S B C M  stone, brick, crate, metal block
  t f r b m F g v  decorations (tuft, flower, rock, bush, mushroom, fence, sign, vine); not solid
  %  dark back wall (a layer under the ground: caves, tunnels); not solid
  P  player spawn (size type 0), standing on the cell's floor
  D  exit door, its bottom edge on the cell's floor
  *  star, at the cell's centre
  ^  spikes standing on the cell's floor ("sting", type bottom)
  R  control reverser ("reversedMove"), at the cell's centre
  .  or space: empty

Objects get an object type of the Tiled project (tools/tiled/objecttypes.xml): a kind whose
type the game does not read (door, star, reverser, switch, moving terrain) gets its own name as
its type, so Tiled shows it in its colour with its properties.

Solid cells become "terraObj" rectangles of the "physics" group: horizontal runs of a row,
merged downwards while the run below spans exactly the same columns, so floors are one
rectangle wherever the ground is flat. A platform run is only as high as the slab its tiles
draw (the upper 24 pixels of the row). Two more rectangles, just outside the left and right
edges of the screen and 200 pixels higher than it, keep the players on the screen (a pit
still lets them fall out at the bottom). Tile numbers follow docs/tilesets.md.
"""
import sys
from xml.sax.saxutils import escape

W, H, T = 32, 18, 40
SOLID = set("#=SBCM")
BLOCK_TILE = {"S": 12, "B": 13, "C": 14, "M": 15}
DECOR_TILE = {"t": 24, "f": 25, "r": 26, "b": 27, "m": 28, "F": 29, "g": 30, "v": 31}
KNOWN = SOLID | set(DECOR_TILE) | set("PD*^R.% ")
BACK_TILE = 23
# Kinds whose "type" the game does not read: their type names their Tiled object type.
TYPED_BY_NAME = {"door", "star", "reversedMove", "moveableSwitch", "moveTerra"}


def read_sketch(path):
    rows, settings = [], {"chapter": 0, "enter": 1, "objects": [], "teaches": ""}
    for n, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip("\n")
        if line.startswith(";"):
            continue
        if line.startswith("!"):
            words = line[1:].split()
            if words[:1] == ["chapter"] and len(words) == 2:
                settings["chapter"] = int(words[1])
            elif words[:1] == ["door"] and len(words) == 2 and words[1].startswith("enter="):
                settings["enter"] = int(words[1][len("enter="):])
            elif words[:1] == ["teaches"] and len(words) >= 2:
                settings["teaches"] = line[1:].split(None, 1)[1].strip()
            elif words[:1] == ["obj"] and len(words) >= 4:
                try:
                    x, y = int(words[2]), int(words[3])
                except ValueError:
                    sys.exit(f"{path}:{n}: !obj NAME X Y: X and Y are whole pixels")
                props = {}
                for word in words[4:]:
                    if "=" not in word:
                        sys.exit(f"{path}:{n}: {word!r} is not KEY=VALUE")
                    key, value = word.split("=", 1)
                    props[key] = value
                settings["objects"].append((words[1], x, y, props))
            else:
                sys.exit(f"{path}:{n}: unknown setting {line!r}")
            continue
        if len(line) > W:
            sys.exit(f"{path}:{n}: {len(line)} characters, at most {W}")
        bad = set(line) - KNOWN
        if bad:
            sys.exit(f"{path}:{n}: unknown characters {''.join(sorted(bad))!r}")
        rows.append(line.ljust(W, "."))
    if len(rows) != H:
        sys.exit(f"{path}: {len(rows)} rows, expected {H}")
    return rows, settings


def ground_tile(rows, r, c):
    def solid(rr, cc):
        if cc < 0 or cc >= W:
            return True  # the level's sides continue the ground
        if rr >= H:
            return True
        return rr >= 0 and rows[rr][cc] == "#"

    top = not solid(r - 1, c)
    left, right = not solid(r, c - 1), not solid(r, c + 1)
    bottom = not solid(r + 1, c)
    if top:
        return {(True, False): 0, (False, False): 1, (False, True): 2, (True, True): 3}[(left, right)]
    if bottom:
        return {(True, False): 16, (False, False): 17, (False, True): 18, (True, True): 19}[(left, right)]
    return {(True, False): 8, (False, False): 9, (False, True): 10, (True, True): 11}[(left, right)]


def platform_tile(rows, r, c):
    left = c == 0 or rows[r][c - 1] != "="
    right = c == W - 1 or rows[r][c + 1] != "="
    return {(True, False): 4, (False, False): 5, (False, True): 6, (True, True): 7}[(left, right)]


PLATFORM_SLAB = 24  # pixels: the drawn part of a platform tile, at its top
SIDE_WALL_ABOVE = 200  # pixels the side walls reach above the top of the screen


def rectangles(rows):
    """Solid cells as (x, y, width, height) in TMX pixels (y down)."""
    runs = []
    for r in range(H):
        c = 0
        while c < W:
            ch = rows[r][c]
            if ch in SOLID:
                platform = ch == "="
                start = c
                while c < W and rows[r][c] in SOLID and (rows[r][c] == "=") == platform:
                    c += 1
                runs.append([start, r, c - start, 1, platform])
            else:
                c += 1
    merged = []
    for run in runs:
        for m in merged:
            if not run[4] and not m[4] and m[0] == run[0] and m[2] == run[2] and m[1] + m[3] == run[1]:
                m[3] += 1
                break
        else:
            merged.append(run)
    return [(c0 * T, r0 * T, w * T, PLATFORM_SLAB if platform else h * T) for c0, r0, w, h, platform in merged]


def csv(layer):
    return "\n" + ",\n".join(",".join(str(g) for g in row) for row in layer) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows, settings = read_sketch(sys.argv[1])
    ground = [[0] * W for _ in range(H)]
    decor = [[0] * W for _ in range(H)]
    back = [[0] * W for _ in range(H)]
    for r in range(H):
        for c in range(W):
            ch = rows[r][c]
            if ch == "#":
                ground[r][c] = ground_tile(rows, r, c) + 1
            elif ch == "=":
                ground[r][c] = platform_tile(rows, r, c) + 1
            elif ch in BLOCK_TILE:
                ground[r][c] = BLOCK_TILE[ch] + 1
            elif ch in DECOR_TILE:
                decor[r][c] = DECOR_TILE[ch] + 1
            elif ch == "%":
                back[r][c] = BACK_TILE + 1

    objects = {"physics": [], "player": [], "obstacle": []}
    for x, y, w, h in rectangles(rows):
        objects["physics"].append(f'name="terraObj" x="{x}" y="{y}" width="{w}" height="{h}"')
    for x in (-T, W * T):
        objects["physics"].append(
            f'name="terraObj" x="{x}" y="-{SIDE_WALL_ABOVE}" width="{T}" height="{H * T + SIDE_WALL_ABOVE}"')
    for r in range(H):
        for c in range(W):
            ch = rows[r][c]
            cx, floor = c * T + T // 2, (r + 1) * T  # TMX pixels, y down
            if ch == "P":
                # The body's centre 31 pixels above the floor: it settles on it at once.
                objects["player"].append(f'name="player" type="0" x="{cx}" y="{floor - 31}"', )
            elif ch == "D":
                objects["obstacle"].append(
                    ("door", f'type="door" x="{cx}" y="{floor}"', {"enter": str(settings["enter"])}))
            elif ch == "*":
                objects["obstacle"].append(("star", f'type="star" x="{cx}" y="{r * T + T // 2}"', {}))
            elif ch == "^":
                objects["obstacle"].append(("sting", f'type="bottom" x="{cx}" y="{floor}"', {}))
            elif ch == "R":
                objects["obstacle"].append(
                    ("reversedMove", f'type="reversedMove" x="{cx}" y="{r * T + T // 2}"', {}))
    for name, x, y, props in settings["objects"]:
        props = dict(props)
        kind = props.pop("type", name if name in TYPED_BY_NAME else None)
        pos = (f'type="{kind}" ' if kind is not None else "") + f'x="{x}" y="{H * T - y}"'
        objects["obstacle"].append((name, pos, props))

    k = settings["chapter"]
    has_back = any(any(row) for row in back)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
           f'width="{W}" height="{H}" tilewidth="{T}" tileheight="{T}" infinite="0" nextlayerid="{7 if has_back else 6}" '
           f'nextobjectid="NEXT">',
           *([' <properties>',
              f'  <property name="teaches" value="{escape(settings["teaches"], {chr(34): "&quot;"})}"/>',
              ' </properties>'] if settings["teaches"] else []),
           f' <tileset firstgid="1" name="chapter{k}" tilewidth="{T}" tileheight="{T}" tilecount="32" columns="8">',
           f'  <image source="tiles/chapter{k}.png" width="320" height="160"/>',
           ' </tileset>',
           # Only a sketch with a back wall gets the layer (overlay_layers.py adds it otherwise).
           *([f' <layer id="6" name="back" width="{W}" height="{H}">',
              f'  <data encoding="csv">{csv(back)}</data>',
              ' </layer>'] if has_back else []),
           f' <layer id="1" name="ground" width="{W}" height="{H}">',
           f'  <data encoding="csv">{csv(ground)}</data>',
           ' </layer>',
           f' <layer id="2" name="decor" width="{W}" height="{H}">',
           f'  <data encoding="csv">{csv(decor)}</data>',
           ' </layer>']
    oid = 1
    for gid, group in ((3, "physics"), (4, "player"), (5, "obstacle")):
        out.append(f' <objectgroup id="{gid}" name="{group}">')
        for item in objects[group]:
            if group == "obstacle":
                name, pos, props = item
                out.append(f'  <object id="{oid}" name="{name}" {pos}>')
                if props:
                    out.append('   <properties>')
                    for key, value in props.items():
                        out.append(f'    <property name="{key}" value="{value}"/>')
                    out.append('   </properties>')
                out.append('   <point/>')
                out.append('  </object>')
            elif group == "player":
                out.append(f'  <object id="{oid}" {item}>')
                out.append('   <point/>')
                out.append('  </object>')
            else:
                out.append(f'  <object id="{oid}" {item}/>')
            oid += 1
        out.append(' </objectgroup>')
    out.append('</map>')
    text = "\n".join(out).replace('nextobjectid="NEXT"', f'nextobjectid="{oid}"') + "\n"
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
