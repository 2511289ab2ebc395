#!/usr/bin/python3
"""Draws every level of a chapter, as the game shows it when the level starts, into one
labelled PNG per chapter, to look over a chapter's art at a glance.

Usage: level_sheet.py [--build DIR] [--out DIR] [--chapter K ...] [--frame N] [--width W]
                      [--cols N] [--shots DIR] [--jobs N]

Each level is started in the built game (`jumpgame --level N`, a fresh save in a temporary
folder), run for a few frames and saved with `--screenshot`, so the sheet shows the real
tilesets, backgrounds, objects and on-screen controls. The teaching card of the first levels is
closed first (Enter in frame 1). Each cell is labelled with the level number and what
`jumpgame --check-level` says of the file. Every game runs alone on an X server of its own
(Xvfb, one per job): two game windows on one display hide each other, and a hidden game stops
its frames.

Writes OUT/sheet-chapterK.png for each chapter asked for (default: all four). A level without
a file yet is a grey cell, a level the game could not draw a red one; the second makes the run
exit 1 once every sheet is written.
"""
import argparse
import concurrent.futures
import os
import queue
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS_PER_CHAPTER = 19
CHAPTERS = 4
LOOKS = ["meadow", "desert", "snow", "night"]
SCREEN = (1280, 720)
# Closes the teaching card of levels 1 to 4; a level without a card ignores the key.
SHOT_REPLAY = "1 key down enter\n2 key up enter\n"
TIMEOUT = 60  # seconds for one game; a level takes about one


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    try:
        return ImageFont.truetype(os.path.join("/usr/share/fonts/truetype/dejavu", name), size)
    except OSError:
        return ImageFont.load_default()


def level_file(n):
    return os.path.join(SOURCE, "assets", "map", f"level{n}.tmx")


class Display:
    """An Xvfb server of our own, for one game at a time."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp"], pass_fds=[write], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.server.wait()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)

    def close(self):
        self.server.terminate()
        self.server.wait()


def shoot(game, display, n, frame, work):
    """One level's screenshot and check: (image or None, check line, error or None)."""
    tmx = level_file(n)
    if not os.path.exists(tmx):
        return None, "no level file yet", None
    try:
        check = subprocess.run([game, "--check-level", tmx], capture_output=True, text=True,
                               timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, "", f"the level check took more than {TIMEOUT} s"
    lines = [l for l in check.stdout.splitlines() if l.strip()]
    if check.returncode == 0:
        verdict = "no faults"
    else:
        verdict = f"{len(lines)} fault{'s' if len(lines) != 1 else ''}: " + (
            lines[0].split(": ", 1)[-1] if lines else check.stderr.strip())
    data = os.path.join(work, f"data{n}")
    os.makedirs(data)
    replay = os.path.join(work, f"level{n}.replay")
    with open(replay, "w") as f:
        f.write(f"level {n}\n{SHOT_REPLAY}end {frame + 10}\n")
    png = os.path.join(work, f"level{n}.png")
    try:
        run = subprocess.run([game, "--level", str(n), "--replay", replay, "--frames", str(frame),
                              "--screenshot", png, "--data-dir", data], capture_output=True,
                             text=True, env=display.env, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, verdict, f"no picture after {TIMEOUT} s"
    if run.returncode != 0 or not os.path.exists(png):
        why = (run.stderr.strip().splitlines() or [f"exit status {run.returncode}"])[-1]
        return None, verdict, why
    with Image.open(png) as im:
        return im.convert("RGB"), verdict, None


def fit(text, f, width):
    if f.getlength(text) <= width:
        return text
    while len(text) > 1 and f.getlength(text + "…") > width:
        text = text[:-1]
    return text + "…"


def sheet(chapter, shots, width, cols):
    """The chapter's sheet from {level: (image, verdict, error)}."""
    cell_h = width * SCREEN[1] // SCREEN[0]
    pad, label_h, title_h = 8, 40, 44
    levels = sorted(shots)
    rows = (len(levels) + cols - 1) // cols
    out = Image.new("RGB", (pad + cols * (width + pad), title_h + rows * (cell_h + label_h + pad)),
                    (38, 40, 46))
    d = ImageDraw.Draw(out)
    big, small = font(22, bold=True), font(13)
    first, last = levels[0], levels[-1]
    d.text((pad, 10), f"Chapter {chapter} ({LOOKS[chapter - 1]}): levels {first}–{last}",
           fill=(240, 240, 240), font=big)
    for i, n in enumerate(levels):
        image, verdict, error = shots[n]
        x = pad + (i % cols) * (width + pad)
        y = title_h + (i // cols) * (cell_h + label_h + pad)
        if image is not None:
            out.paste(image.resize((width, cell_h), Image.LANCZOS), (x, y))
        else:
            colour = (150, 40, 40) if error else (90, 92, 98)
            d.rectangle([x, y, x + width - 1, y + cell_h - 1], fill=colour)
            d.text((x + 10, y + cell_h // 2 - 8), fit(error or verdict, small, width - 20),
                   fill=(240, 240, 240), font=small)
        d.text((x, y + cell_h + 3), f"Level {n}", fill=(240, 240, 240), font=font(15, bold=True))
        ok = verdict == "no faults"
        d.text((x, y + cell_h + 21), fit(verdict, small, width),
               fill=(150, 210, 150) if ok else (240, 150, 120), font=small)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"),
                    help="the build folder with app/jumpgame (default: build)")
    ap.add_argument("--out", default=".", help="folder for sheet-chapterK.png (default: .)")
    ap.add_argument("--chapter", type=int, action="append", choices=range(1, CHAPTERS + 1),
                    help="a chapter to draw, 1 to 4 (may be given several times; default: all)")
    ap.add_argument("--frame", type=int, default=4,
                    help="the frame of the level that is shown (default: 4)")
    ap.add_argument("--width", type=int, default=320, help="width of a level's picture (default: 320)")
    ap.add_argument("--cols", type=int, default=5, help="levels in a row (default: 5)")
    ap.add_argument("--shots", help="also keep each level's full-size picture, levelN.png, here")
    ap.add_argument("--jobs", type=int, default=4, help="games run at once (default: 4)")
    a = ap.parse_args()
    if a.frame < 1 or a.width < 40 or a.cols < 1 or a.jobs < 1:
        ap.error("--frame must be at least 1, --width 40, --cols and --jobs 1")

    game = os.path.join(a.build, "app", "jumpgame")
    if not os.access(game, os.X_OK):
        sys.exit(f"level_sheet: {game} is not there; build the game first")
    if not shutil.which("Xvfb"):
        sys.exit("level_sheet: Xvfb is not installed (Debian package xvfb)")
    os.makedirs(a.out, exist_ok=True)
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)

    failed = []
    displays = queue.Queue()

    def shoot_on_free_display(n, work):
        display = displays.get()
        try:
            return shoot(game, display, n, a.frame, work)
        finally:
            displays.put(display)

    started = []
    try:
        for _ in range(a.jobs):
            started.append(Display())
            displays.put(started[-1])
    except (OSError, RuntimeError) as e:
        for display in started:
            display.close()
        sys.exit(f"level_sheet: cannot start Xvfb: {e}")
    with tempfile.TemporaryDirectory(prefix="level-sheet-") as work, \
            concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        try:
            chapters = a.chapter or range(1, CHAPTERS + 1)
            levels = {c: range((c - 1) * LEVELS_PER_CHAPTER + 1, c * LEVELS_PER_CHAPTER + 1)
                      for c in chapters}
            futures = {n: pool.submit(shoot_on_free_display, n, work)
                       for c in chapters for n in levels[c]}
            all_shots = {n: f.result() for n, f in futures.items()}
        finally:
            for display in started:
                display.close()
        for chapter in chapters:
            shots = {n: all_shots[n] for n in levels[chapter]}
            if a.shots:
                for n, (image, _, _) in shots.items():
                    if image is not None:
                        image.save(os.path.join(a.shots, f"level{n}.png"))
            for n, (image, verdict, error) in shots.items():
                if error:
                    failed.append(n)
                    print(f"level_sheet: level {n} was not drawn: {error}", file=sys.stderr)
                elif image is None:
                    print(f"level_sheet: level {n}: {verdict}", file=sys.stderr)
            path = os.path.join(a.out, f"sheet-chapter{chapter}.png")
            sheet(chapter, shots, a.width, a.cols).save(path, optimize=True)
            drawn = sum(1 for s in shots.values() if s[0] is not None)
            print(f"{path}: {drawn} of {len(shots)} levels drawn, {os.path.getsize(path) // 1024} KB")
    if failed:
        sys.exit(f"level_sheet: {len(failed)} levels could not be drawn: {failed}")


if __name__ == "__main__":
    main()
