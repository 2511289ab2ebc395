#!/usr/bin/env python3
"""Prints the level list of docs/levels.md from the committed files, and the object-kind counts.

Usage: level_table.py [FIRST-LAST] [--counts]     (default: every level, 1-76)

For each assets/map/levelN.tmx: its chapter, what it teaches or combines (the map property
"teaches", or else the first sentence of its sketch's comment in tests/levels/sketches), its
players, the object kinds it uses and the length of its winning replay
(tests/levels/levelN.replay, "end" line) in seconds. With --counts: in how many levels each
object kind appears (keys and locked doors also by colour), how many levels have two or more
players (and how many have 1, 2, 3...), and the replays' total length.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

SRC = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
KINDS = [("star", "stars"), ("key", "keys"), ("door", "exit doors"), ("keyDoor", "locked doors"),
         ("moveable", "blocks"), ("moveableSwitch", "switches"), ("sting", "spikes"),
         ("moveTerra", "moving terrain"), ("portal", "portals"), ("reversedMove", "reversers")]
# Kinds every level has; the list names the others.
ALWAYS = {"star", "door"}
# Kinds counted by colour as well.
COLOURED = {"key": "keys", "keyDoor": "locked doors"}
COLOURS = ["gold", "silver", "copper"]


def describe(n, root):
    for p in root.findall("properties/property"):
        if p.get("name") == "teaches":
            return p.get("value")
    sketch = os.path.join(SRC, "tests", "levels", "sketches", f"level{n}.txt")
    if os.path.exists(sketch):
        text = []
        for line in open(sketch, encoding="utf-8"):
            if not line.startswith(";"):
                break
            text.append(line[1:].strip())
        t = " ".join(text)
        t = re.sub(r"^Level \d+: ", "", t)
        return t.split(". ")[0].rstrip(".")
    return ""


def replay_seconds(n):
    path = os.path.join(SRC, "tests", "levels", f"level{n}.replay")
    if not os.path.exists(path):
        return None
    end = 0
    for line in open(path, encoding="utf-8"):
        w = line.split("#")[0].split()
        if w and w[0] == "end":
            end = int(w[1])
        elif w and w[0].isdigit():
            end = max(end, int(w[0]))
    return end / 60.0


def levels(first=1, last=76):
    out = []
    for n in range(first, last + 1):
        if not os.path.exists(os.path.join(SRC, "assets", "map", f"level{n}.tmx")):
            continue
        root = ET.parse(os.path.join(SRC, "assets", "map", f"level{n}.tmx")).getroot()
        players = sum(len(g.findall("object")) for g in root.findall("objectgroup") if g.get("name") == "player")
        kinds = set()
        for g in root.findall("objectgroup"):
            if g.get("name") == "obstacle":
                for o in g.findall("object"):
                    kinds.add(o.get("name"))
                    # Keys and locked doors also by their colour ("key gold", "keyDoor copper").
                    if o.get("name") in COLOURED:
                        kinds.add(f"{o.get('name')} {o.get('type')}")
        out.append((n, (n - 1) // 19 + 1, describe(n, root), players, kinds, replay_seconds(n)))
    return out


def main():
    span = [a for a in sys.argv[1:] if a[:1].isdigit()]
    first, _, last = (span[0] if span else "1-76").partition("-")
    rows = levels(int(first), int(last or first))
    if "--counts" in sys.argv:
        for kind, label in KINDS:
            print(f"{label}: {sum(1 for r in rows if kind in r[4])} levels")
            if kind in COLOURED:
                for colour in COLOURS:
                    n = sum(1 for r in rows if f"{kind} {colour}" in r[4])
                    print(f"  {colour} {label}: {n} levels")
        print(f"two or more players: {sum(1 for r in rows if r[3] >= 2)} levels")
        for players in sorted({r[3] for r in rows}):
            print(f"  {players} player{'s' if players != 1 else ''}: {sum(1 for r in rows if r[3] == players)} levels")
        total = sum(r[5] or 0 for r in rows)
        print(f"winning replays: {total:.1f} s of play in all")
        return
    print("| Level | Chapter | Teaches or combines | Players | Object kinds | Winning replay |")
    print("|---:|---:|---|---:|---|---:|")
    for n, chapter, what, players, kinds, seconds in rows:
        names = ", ".join(label for kind, label in KINDS if kind in kinds and kind not in ALWAYS) or "—"
        length = f"{seconds:.1f} s" if seconds is not None else "none yet"
        print(f"| {n} | {chapter} | {what} | {players} | {names} | {length} |")


if __name__ == "__main__":
    main()
