#!/usr/bin/env python3
"""Searches for a replay that wins a level with 3 stars, on the headless game.

Usage: find_replay.py JUMPGAME LEVEL SEED.replay OUT.replay [--tries N] [--seed S]

The seed replay is a first guess (hold right, a few jumps). The search keeps a replay as a list
of key holds (key, first frame, last frame) and improves it by random changes: moving a hold's
start or end, adding or removing a jump, pausing a walk, adding a short walk left. Each candidate
is played by `JUMPGAME --headless --replay`; its score is the result (won, stars) and, while not
won, how far right the living players got and how many are left. The best replay is written
with its "level" line, an "end" line a second after the win and "expect won stars 3".

The committed replay is the truth: the levels tests only play it. Run this again after changing
a level, starting from the old replay.

What the search cannot see: the stars of a run that is not won (only a won run's result line
names them), and any way that leads left (it rewards getting right). It also finds every
shortcut the physics allows, such as the second jump a one-frame tap leaves; check the result
against what the level teaches (tests/levels/teaching_levels_test.cpp) and prefer a short
replay written by hand (docs/levels.md).
"""
import os
import random
import re
import subprocess
import sys
import tempfile

KEYS = ("left", "right", "jump")


def read_holds(path):
    level, holds, down, end = None, [], {}, 0
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].split()
        if not line:
            continue
        if line[0] == "level":
            level = int(line[1])
        elif line[0] == "end":
            end = int(line[1])
        elif line[0] == "expect":
            pass
        elif line[1] == "key":
            f, kind, key = int(line[0]), line[2], line[3]
            if kind == "down":
                down[key] = f
            elif key in down:
                holds.append([key, down.pop(key), f])
    for key, f in down.items():
        holds.append([key, f, max(end, f + 1)])
    return level, holds, end


def events(holds):
    """Holds as key events; holds of one key that overlap are merged."""
    out = []
    for key in KEYS:
        mine = sorted((h for h in holds if h[0] == key), key=lambda h: h[1])
        merged = []
        for _, a, b in mine:
            if merged and a <= merged[-1][1] + 1:
                merged[-1][1] = max(merged[-1][1], b)
            else:
                merged.append([a, b])
        for a, b in merged:
            out.append((a, 1, f"{a} key down {key}"))
            out.append((b, 0, f"{b} key up {key}"))
    out.sort()
    return [e[2] for e in out]


def write(path, level, holds, end, expect=None):
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"level {level}\n")
        for line in events(holds):
            f.write(line + "\n")
        if expect:
            f.write(expect + "\n")
        f.write(f"end {end}\n")


def play(game, path, datadir):
    r = subprocess.run([game, "--headless", "--data-dir", datadir, "--replay", path], capture_output=True, text=True)
    out = r.stdout
    m = re.search(r"result won stars (\d)", out)
    xs = [float(x) for x in re.findall(r" x (-?[\d.]+)", out)]
    return (m is not None, int(m.group(1)) if m else 0, xs)


def score(result):
    """Won runs by their stars; others by how far right the living players got and how many."""
    won, stars, xs = result
    if won:
        return 10000 + 1000 * stars
    return sum(xs) / 10.0 + 200 * len(xs)


def mutate(holds, end, rng):
    h = [list(x) for x in holds]
    op = rng.random()
    if op < 0.45 and h:
        x = rng.choice(h)
        i = rng.choice((1, 2))
        x[i] = max(1, x[i] + rng.randint(-12, 12))
        if x[2] <= x[1]:
            x[2] = x[1] + 1
    elif op < 0.65:
        a = rng.randint(1, max(2, end - 10))
        h.append(["jump", a, a + rng.randint(3, 14)])
    elif op < 0.75:
        jumps = [x for x in h if x[0] == "jump"]
        if jumps:
            h.remove(rng.choice(jumps))
    elif op < 0.85:
        rights = [x for x in h if x[0] == "right" and x[2] - x[1] > 20]
        if rights:
            x = rng.choice(rights)
            cut = rng.randint(x[1] + 5, x[2] - 5)
            gap = rng.randint(2, 25)
            h.remove(x)
            h.append(["right", x[1], cut])
            h.append(["right", cut + gap, x[2]])
    elif op < 0.92:
        a = rng.randint(1, max(2, end - 10))
        h.append(["left", a, a + rng.randint(3, 30)])
    else:
        lefts = [x for x in h if x[0] == "left"]
        if lefts:
            h.remove(rng.choice(lefts))
    return h


def main():
    args = sys.argv[1:]
    tries, seed = 3000, 1
    if "--tries" in args:
        i = args.index("--tries")
        tries = int(args[i + 1])
        del args[i:i + 2]
    if "--seed" in args:
        i = args.index("--seed")
        seed = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 4:
        sys.exit(__doc__)
    game, level, seed_path, out_path = args[0], int(args[1]), args[2], args[3]
    rng = random.Random(seed)
    _, holds, end = read_holds(seed_path)
    end = max(end, 60)
    tmp = tempfile.mkdtemp()
    cand = os.path.join(tmp, "c.replay")
    datadir = os.path.join(tmp, "data")

    def evaluate(h):
        write(cand, level, h, end)
        return play(game, cand, datadir)

    best, best_res = holds, evaluate(holds)
    best_score = score(best_res)
    for t in range(tries):
        if best_res[0] and best_res[1] == 3:
            break
        h = mutate(best, end, rng)
        res = evaluate(h)
        s = score(res)
        if s >= best_score:
            best, best_res, best_score = h, res, s
        if t % 200 == 0:
            print(f"try {t}: best {best_res[:2]} score {best_score:.1f}", flush=True)
    won, stars, _ = best_res
    print(f"best: won={won} stars={stars}")
    if not (won and stars == 3):
        write(out_path, level, best, end)
        sys.exit(1)
    # The shortest end that still wins: every level is won within a second of its last event.
    last = max(x[2] for x in best)
    for e in range(last + 1, end + 1, 10):
        write(cand, level, best, e)
        r = play(game, cand, datadir)
        if r[0] and r[1] == 3:
            end = e
            break
    write(out_path, level, best, end + 60, "expect won stars 3")


if __name__ == "__main__":
    main()
