#!/usr/bin/python3
"""Every committed level opens in Tiled: Tiled's own tmxrasterizer renders it without an error,
at one 1280 x 720 screen, with its tile layers drawn from the chapter's tileset (the image is
found through the same relative path the game uses); and every object type a level uses is one
of the object types of the Tiled project (tools/tiled), which names that file and the level
folder.

Usage: tiled_files_test.py SOURCE_DIR TILES_DIR
  TILES_DIR is the build's generated map/tiles folder. Says SKIPPED without tmxrasterizer.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from PIL import Image


def main():
    src, tiles = sys.argv[1], sys.argv[2]
    maps = os.path.join(src, "assets", "map")
    levels = sorted((f for f in os.listdir(maps) if f.startswith("level") and f.endswith(".tmx")),
                    key=lambda f: int(f[5:-4]))
    failures = []

    # The project and its object types.
    tiled = os.path.join(src, "tools", "tiled")
    project = json.load(open(os.path.join(tiled, "jumpgame.tiled-project")))
    if project.get("objectTypesFile") != "objecttypes.xml":
        failures.append("the project does not name objecttypes.xml")
    if os.path.normpath(os.path.join(tiled, project["folders"][0])) != os.path.normpath(maps):
        failures.append("the project's folder is not assets/map")
    types = {}
    for t in ET.parse(os.path.join(tiled, "objecttypes.xml")).getroot().findall("objecttype"):
        types[t.get("name")] = {p.get("name"): p.get("default") for p in t.findall("property")}
        if not t.get("color", "").startswith("#"):
            failures.append(f"object type {t.get('name')} has no colour")
    for f in levels:
        root = ET.parse(os.path.join(maps, f)).getroot()
        for group in root.findall("objectgroup"):
            if group.get("name") == "physics":
                continue  # a terrain type is the fixture's role text, not a kind
            for o in group.findall("object"):
                t = o.get("type") or o.get("class") or ""
                if t and t not in types:
                    failures.append(f"{f}: object {o.get('id')} \"{o.get('name')}\" has the type \"{t}\", "
                                    "which is no object type of tools/tiled/objecttypes.xml")

    # tmxrasterizer, if it is there.
    raster = shutil.which("tmxrasterizer")
    if not raster:
        print("SKIPPED: tmxrasterizer (Debian package tiled) is not installed")
        for line in failures:
            print("FAIL", line)
        return 1 if failures else 0
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp())
    work = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(work, "map"))
        os.symlink(os.path.abspath(tiles), os.path.join(work, "map", "tiles"))
        for f in levels:
            level = os.path.join(work, "map", f)
            shutil.copy(os.path.join(maps, f), level)
            groups = [g.get("name") for g in ET.parse(level).getroot().findall("objectgroup")]
            for what, extra in (("whole", []), ("tiles", sum((["--hide-layer", g] for g in groups), []))):
                out = os.path.join(work, f"{f}-{what}.png")
                r = subprocess.run([raster] + extra + [level, out], capture_output=True, text=True, env=env)
                said = [l for l in (r.stdout + r.stderr).splitlines() if l.strip() and "QStandardPaths" not in l]
                if r.returncode != 0 or said:
                    failures.append(f"{f}: tmxrasterizer exits {r.returncode}: " + " / ".join(said))
                    continue
                im = Image.open(out).convert("RGBA")
                if im.size != (1280, 720):
                    failures.append(f"{f}: rendered at {im.size}, not 1280 x 720")
                if what == "tiles":
                    drawn = sum(1 for a in im.getchannel("A").getdata() if a > 0)
                    if drawn < 1280 * 720 // 20:
                        failures.append(f"{f}: the tile layers draw {drawn} pixels: is the tileset image found?")
            print(f"ok   {f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for line in failures:
        print("FAIL", line)
    print(f"{len(levels)} levels, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
