#!/usr/bin/env python3
"""Searches for a replay that wins a level with 3 stars (or, with --lose, one that loses it).

Usage: find_replay.py LEVEL OUT.replay [options]
  --build DIR      the build folder with tools/levelsim/levelsim and app/jumpgame (default build)
  --tmx FILE       the level file (default assets/map/levelLEVEL.tmx)
  --from FILE      a replay to start from (its run is explored first; e.g. the old replay of an
                   edited level, or a hand-made first guess)
  --lose           look for a run that loses the level instead (a fall, spikes, a wrong door)
  --seconds S      give up after S seconds of search (default 600)
  --workers N      simulations run side by side (default 4)
  --frames F       the longest run considered (default 3600, a minute)
  --seed N         random seed (default 1)
  --keep FILE      when no run is found, write the furthest run there (to see where it stops)

How it searches. The headless game runs in `levelsim` servers (tools/levelsim), which play a
prefix of input once and then fork a copy of the level for each continuation: a state
checkpoint, so a continuation costs only its own frames. The search keeps an archive of
"cells": the level's state reduced to what matters (stars, keys and locked doors left, players
in and on which 30-pixel cell, reversed controls, switches, block and moving terrain places),
each with the shortest run found that reaches it. Every round it picks cells, preferring those
furthest on (more stars, keys used, players in their doors) and, among them, those whose
players are closest to what is left to take (distances through the level's free space, around
walls, not straight lines) and those picked least often, and plays short random continuations
from them: walks left or right or standing still, with taps or holds of jump. New cells join
the archive. It stops at the first run that wins with 3 stars, then tidies it (drops key presses
that change nothing) and checks it with `jumpgame --headless --replay`.

What it cannot see: what a level means to teach. It finds every shortcut the physics allows
(the second jump a one-frame tap leaves, a star taken through a wall's corner); check the run
against the level's idea (tests/levels/teaching_levels_test.cpp checks the teaching levels) and
change the level, or write the replay by hand, when it cheats.

The replay is written with its "level" line, "expect won stars 3" (or "expect failed") and an
"end" line just after the decision. The committed replay is the truth: the levels tests only
play it. Exit status 0 when a replay was written and checked, 1 when none was found.
"""
import heapq
import json
import math
import os
import queue
import random
import re
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET

KEYS = ("left", "right", "jump")
CELL = 30          # pixels per archive cell
FIELD = 20         # pixels per distance-field cell
W, H = 1280, 720


# ---------------------------------------------------------------- the level file

def read_level(path):
    """Terrain rectangles and polygons (game coordinates, y up) and the object points."""
    root = ET.parse(path).getroot()
    height = int(root.get("height")) * int(root.get("tileheight"))
    solids, objects, spawns = [], [], []
    for group in root.findall("objectgroup"):
        name = group.get("name")
        for o in group.findall("object"):
            x, y = float(o.get("x", 0)), float(o.get("y", 0))
            w, h = float(o.get("width", 0)), float(o.get("height", 0))
            props = {p.get("name"): p.get("value") for p in o.findall("properties/property")}
            kind = o.get("name", "")
            gy = height - y - h
            if name == "physics":
                line = o.find("polyline")
                if line is None:
                    line = o.find("polygon")
                if line is not None:
                    pts = [tuple(map(float, p.split(","))) for p in line.get("points").split()]
                    solids.append(("poly", [(x + a, (height - y) + abs(b)) for a, b in pts]))
                else:
                    solids.append(("rect", (x, gy, w, h)))
            elif name == "player":
                spawns.append((x, gy))
            elif name == "obstacle":
                objects.append({"name": kind, "type": o.get("type", ""), "x": x, "y": gy, "props": props})
    return solids, objects, spawns


def inside_poly(px, py, poly):
    n, c = len(poly), False
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (y1 > py) != (y2 > py) and px < (x2 - x1) * (py - y1) / (y2 - y1 + 1e-9) + x1:
            c = not c
    return c


class DistanceField:
    """Distances in pixels through the level's free space (4-neighbour moves on a grid),
    from each target. Optimistic (it flies), but it goes round walls."""

    def __init__(self, solids):
        self.cols, self.rows = W // FIELD, H // FIELD
        self.free = [[True] * self.rows for _ in range(self.cols)]
        for c in range(self.cols):
            for r in range(self.rows):
                px, py = c * FIELD + FIELD / 2, r * FIELD + FIELD / 2
                for kind, s in solids:
                    if kind == "rect":
                        x, y, w, h = s
                        if x <= px <= x + w and y <= py <= y + h:
                            self.free[c][r] = False
                            break
                    elif len(s) >= 3 and inside_poly(px, py, s):
                        self.free[c][r] = False
                        break
        self.cache = {}

    def cell(self, x, y):
        return (min(self.cols - 1, max(0, int(x // FIELD))), min(self.rows - 1, max(0, int(y // FIELD))))

    def field(self, x, y):
        key = self.cell(x, y)
        if key in self.cache:
            return self.cache[key]
        dist = [[math.inf] * self.rows for _ in range(self.cols)]
        start = [key]
        if not self.free[key[0]][key[1]]:
            # A target inside terrain (a door's point on the floor): start from its free neighbours.
            start = [(key[0] + dc, key[1] + dr) for dc in (-1, 0, 1) for dr in (-1, 0, 1, 2)
                     if 0 <= key[0] + dc < self.cols and 0 <= key[1] + dr < self.rows
                     and self.free[key[0] + dc][key[1] + dr]] or [key]
        q = []
        for s in start:
            dist[s[0]][s[1]] = 0
            q.append(s)
        i = 0
        while i < len(q):
            c, r = q[i]
            i += 1
            for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                n = (c + dc, r + dr)
                if 0 <= n[0] < self.cols and 0 <= n[1] < self.rows and self.free[n[0]][n[1]] \
                        and dist[n[0]][n[1]] == math.inf:
                    dist[n[0]][n[1]] = dist[c][r] + FIELD
                    q.append(n)
        self.cache[key] = dist
        return dist

    def distance(self, target, x, y):
        d = self.field(*target)
        c, r = self.cell(x, y)
        best = d[c][r]
        if best == math.inf:  # the player's centre is in a wall's edge cell: its neighbours
            for dc in (-1, 0, 1):
                for dr in (-1, 0, 1):
                    cc, rr = c + dc, r + dr
                    if 0 <= cc < self.cols and 0 <= rr < self.rows:
                        best = min(best, d[cc][rr] + FIELD)
        return best if best < math.inf else 5000.0


# ---------------------------------------------------------------- the simulation servers

class Sim:
    def __init__(self, levelsim, level, env):
        self.p = subprocess.Popen([levelsim, str(level)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, env=env, bufsize=1 << 16)

    def request(self, prefix_end, prefix_events, segments):
        """segments: [(reports, event lines)] -> {seg index: [(frame, state)]}"""
        out = [f"prefix {prefix_end}"] + prefix_events
        for reports, events in segments:
            out.append("seg " + " ".join(map(str, reports)))
            out.extend(events)
        out.append("go")
        self.p.stdin.write("\n".join(out) + "\n")
        self.p.stdin.flush()
        results = {}
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("levelsim ended")
            if line.startswith("done"):
                return results
            if line.startswith("R "):
                _, i, frame, js = line.split(" ", 3)
                results.setdefault(int(i), []).append((int(frame), json.loads(js)))

    def close(self):
        try:
            self.p.stdin.write("quit\n")
            self.p.stdin.flush()
            self.p.wait(timeout=5)
        except Exception:
            self.p.kill()


# ---------------------------------------------------------------- runs as key states

class Node:
    """A run: its parent's run followed by `keys` (one key set per frame)."""
    __slots__ = ("parent", "keys", "frame", "state", "cell", "progress", "dist", "picked")

    def __init__(self, parent, keys, state):
        self.parent, self.keys, self.state = parent, keys, state
        self.frame = (parent.frame if parent else 0) + len(keys)
        self.picked = 0

    def key_states(self):
        chain, n = [], self
        while n:
            chain.append(n.keys)
            n = n.parent
        out = []
        for part in reversed(chain):
            out.extend(part)
        return out


def events_for(states, first_frame=1, held=frozenset()):
    """Key states (frames first_frame...) as replay event lines, starting with `held` down."""
    lines, prev = [], held
    for i, now in enumerate(states):
        f = first_frame + i
        for k in KEYS:
            if k in prev and k not in now:
                lines.append(f"{f} key up {k}")
        for k in KEYS:
            if k in now and k not in prev:
                lines.append(f"{f} key down {k}")
        prev = now
    return lines


def random_macro(rng, reversed_any):
    """A short stretch of play: a walk (or a stand) with a jump pattern."""
    n = rng.choice((6, 8, 10, 12, 15, 18, 24, 30, 40))
    r = rng.random()
    horiz = "right" if r < 0.42 else "left" if r < 0.8 else None
    jump = set()
    j = rng.random()
    if j < 0.35:
        pass
    elif j < 0.65:  # a tap or a short hold
        a = rng.randrange(0, n)
        jump = set(range(a, min(n, a + rng.choice((1, 2, 4, 6, 10)))))
    elif j < 0.85:  # a long hold: high jumps, again at every landing
        a = rng.randrange(0, max(1, n // 2))
        jump = set(range(a, n))
    else:
        jump = set(range(0, n))
    out = []
    for i in range(n):
        k = set()
        if horiz:
            k.add(horiz)
        if i in jump:
            k.add("jump")
        out.append(frozenset(k))
    return out


# ---------------------------------------------------------------- states, cells and progress

class Goal:
    def __init__(self, objects, spawns, field, lose):
        self.field = field
        self.lose = lose
        self.players = len(spawns)
        self.star_points = [(o["x"], o["y"]) for o in objects if o["name"] == "star"]
        self.hazards = [(o["x"], o["y"]) for o in objects if o["name"] == "sting"]
        self.switch_points = [(o["x"], o["y"]) for o in objects if o["name"] == "moveableSwitch"]
        self.has_movers = any(o["name"] == "moveTerra" for o in objects)
        self.door_enter = sum(int((o["props"].get("enter") or "0")[:1] or 0)
                              for o in objects if o["name"] == "door")

    def evaluate(self, node):
        """Fills in the node's cell, progress and distance; False for a dead end."""
        s, frame = node.state, node.frame
        alive = [p for p in s.get("players", []) if p["status"] == 1]
        entered = self.door_enter - sum(d["remaining"] for d in s.get("doors", []))
        if self.lose:
            if s["outcome"] == "failed":
                node.progress, node.dist, node.cell = 10 ** 6, 0, ("failed",)
                return True
            if s["outcome"] == "won":
                return False
        else:
            if s["outcome"] == "failed":
                return False
            if s["outcome"] == "won" and s["starsTaken"] < 3:
                return False
            # Someone lost on the way (spikes, a fall, a full door): a dead end.
            if len(alive) + entered < self.players:
                return False
        stars = s["starsTaken"]
        keys_left = s.get("keys", [])
        doors_left = s.get("keyDoors", [])
        held = [p["key"] for p in alive if p["key"] != "no"]
        useful_held = sum(1 for k in held if any(d["type"] == k for d in doors_left))
        opened = len(self.initial_key_doors) - len(doors_left)
        progress = 4 * stars + 2 * opened + useful_held + 3 * entered
        if s["outcome"] == "won":
            progress += 100
        stars_left = [tuple(p) for p in s.get("stars", [])]
        exits = [(d["pos"][0], d["pos"][1] - 60) for d in s.get("doors", []) if d["remaining"] > 0]
        dist = 0.0
        for p in alive:
            # What this player can go for: the stars; a key of a kind some locked door still
            # waits for, when its hands are free; the door its key opens; the exits once the
            # stars are in (or when nothing else is left for it).
            targets = list(stars_left)
            if p["key"] == "no":
                targets += [tuple(k["pos"]) for k in keys_left if any(d["type"] == k["type"] for d in doors_left)]
            else:
                targets += [tuple(d["pos"]) for d in doors_left if d["type"] == p["key"]]
            if stars >= 3 or not targets:
                targets += exits
            if self.lose:
                targets = list(self.hazards) or [(p["pos"][0], -100)]
            x, y = p["pos"]
            dist += min((self.field.distance(t, x, y) for t in targets), default=0.0)
        if self.lose:
            progress = 0
        node.progress, node.dist = progress, dist
        cell = [stars, tuple(sorted(int(p[0]) for p in s.get("stars", []))), len(keys_left), len(doors_left),
                tuple(sorted(held)), tuple(d["remaining"] for d in s.get("doors", []))]
        for p in s.get("players", []):
            cell.append((p["status"], int(p["pos"][0] // CELL), int(p["pos"][1] // CELL), p["reversed"],
                         p["key"], p["vel"][1] > 1.0))
        cell.append(tuple(s.get("switches", [])))
        cell.append(tuple((int(b[0] // 20), int(b[1] // 20)) for b in s.get("blocks", [])))
        if self.has_movers:
            cell.append((frame // 25) % 8)
        node.cell = tuple(cell)
        return True


# ---------------------------------------------------------------- the search

def search(args, level, tmx):
    solids, objects, spawns = read_level(tmx)
    field = DistanceField(solids)
    goal = Goal(objects, spawns, field, args["lose"])
    goal.initial_key_doors = [o for o in objects if o["name"] == "keyDoor"]
    rng = random.Random(args["seed"])
    env = dict(os.environ)
    sims = [Sim(args["levelsim"], level, env) for _ in range(args["workers"])]
    start = time.time()

    root = Node(None, [], None)
    root.state = sims[0].request(0, [], [([1], [])])[0][0][1]
    root.frame = 1
    root.keys = [frozenset()]
    if not goal.evaluate(root):
        raise SystemExit("the level is decided before it starts")
    archive = {root.cell: root}
    best_done = None
    counter = [0]

    def consider(node):
        nonlocal best_done
        if not goal.evaluate(node):
            return
        s = node.state
        if (args["lose"] and s["outcome"] == "failed") or \
                (not args["lose"] and s["outcome"] == "won" and s["starsTaken"] == 3):
            if best_done is None or node.frame < best_done.frame:
                best_done = node
            return
        old = archive.get(node.cell)
        if old is None or node.frame < old.frame:
            if old is not None:
                node.picked = old.picked
            archive[node.cell] = node

    # A first guess (--from): its run, cut every half second, joins the archive.
    if args["from"]:
        states = replay_key_states(args["from"])
        parent = root
        for a in range(1, len(states), 30):
            part = states[a:a + 30]
            res = sims[0].request(parent.frame, events_for(parent.key_states()),
                                  [([parent.frame + len(part)],
                                    events_for(part, parent.frame + 1, parent.key_states()[-1]))])
            frame, state = res[0][-1]
            node = Node(parent, part[:frame - parent.frame], state)
            consider(node)
            if best_done or state["outcome"] != "playing":
                break
            parent = node

    def pick():
        nodes = list(archive.values())
        top = max(n.progress for n in nodes)
        front = [n for n in nodes if n.progress >= top - 1]
        pool = front if rng.random() < 0.75 else nodes
        # Closer to what is left, picked less, earlier: weighted at random.
        ranked = sorted(pool, key=lambda n: n.dist)
        weights = []
        for i, n in enumerate(ranked):
            w = 1.0 / (1.0 + i / max(1.0, len(ranked) / 8.0))
            w /= math.sqrt(1.0 + n.picked)
            if n.frame > args["frames"] - 40:
                w *= 0.01
            weights.append(w)
        n = rng.choices(ranked, weights)[0]
        n.picked += 1
        return n

    jobs = queue.Queue()
    results = queue.Queue()

    def worker(sim):
        while True:
            job = jobs.get()
            if job is None:
                return
            parent, conts = job
            history = parent.key_states()
            segs = []
            for macros in conts:
                states, reports, f = [], [], parent.frame
                for m in macros:
                    states.extend(m)
                    f += len(m)
                    reports.append(f)
                segs.append((reports, events_for(states, parent.frame + 1, history[-1])))
            try:
                res = sim.request(parent.frame, events_for(history), segs)
            except Exception as e:  # a dead server: say so and stop this worker
                results.put(("error", str(e)))
                return
            results.put(("ok", parent, conts, res))

    threads = [threading.Thread(target=worker, args=(s,), daemon=True) for s in sims]
    for t in threads:
        t.start()

    rounds, evaluated, last_report = 0, 0, start
    in_flight = 0
    while best_done is None and time.time() - start < args["seconds"]:
        while in_flight < 2 * len(sims):
            parent = pick()
            reversed_any = any(p["reversed"] for p in parent.state.get("players", []))
            conts = [[random_macro(rng, reversed_any) for _ in range(rng.choice((1, 2, 3)))]
                     for _ in range(12)]
            jobs.put((parent, conts))
            in_flight += 1
        item = results.get()
        in_flight -= 1
        if item[0] == "error":
            raise SystemExit("levelsim: " + item[1])
        _, parent, conts, res = item
        rounds += 1
        for i, macros in enumerate(conts):
            reports = res.get(i, [])
            prev, used = parent, 0
            flat = [k for m in macros for k in m]
            for frame, state in reports:
                n = frame - parent.frame
                node = Node(prev, flat[used:n], state)
                used = n
                prev = node
                evaluated += 1
                consider(node)
        if time.time() - last_report > 10:
            last_report = time.time()
            top = max(archive.values(), key=lambda n: (n.progress, -n.dist))
            print(f"{time.time() - start:6.0f} s: {evaluated} states, {len(archive)} cells, "
                  f"furthest: progress {top.progress} stars {top.state['starsTaken']} "
                  f"distance {top.dist:.0f} frame {top.frame}", flush=True)
    for _ in threads:
        jobs.put(None)
    # The servers answer what is still queued before they are free for the tidying.
    for t in threads:
        t.join()
    print(f"search: {evaluated} states in {time.time() - start:.0f} s, {len(archive)} cells", flush=True)
    if best_done is None:
        top = max(archive.values(), key=lambda n: (n.progress, -n.dist))
        s = top.state
        print(f"furthest run: frame {top.frame}, stars taken {s['starsTaken']}, stars left "
              f"{[tuple(p) for p in s.get('stars', [])]}, keys left {[k['type'] for k in s.get('keys', [])]}, "
              f"locked doors left {[d['type'] for d in s.get('keyDoors', [])]}, players "
              f"{[(p['status'], p['pos'], p['key']) for p in s.get('players', [])]}", flush=True)
        if args.get("keep"):
            with open(args["keep"], "w", encoding="utf-8") as f:
                f.write(f"level {level}\n" + "\n".join(events_for(top.key_states()[:top.frame])) +
                        f"\nend {top.frame}\n")
            print(f"furthest run written to {args['keep']}", flush=True)
    return best_done, sims


def replay_key_states(path):
    """The key states of a replay, frame by frame from frame 1."""
    down, events, end = set(), {}, 0
    for line in open(path, encoding="utf-8"):
        w = line.split("#")[0].split()
        if not w:
            continue
        if w[0] == "end":
            end = int(w[1])
        elif len(w) == 4 and w[1] == "key" and w[3] in KEYS:
            events.setdefault(int(w[0]), []).append((w[2], w[3]))
    last = max([end] + list(events))
    out = []
    for f in range(1, last + 1):
        for kind, key in events.get(f, []):
            (down.add if kind == "down" else down.discard)(key)
        out.append(frozenset(down))
    return out


def decided_frame(sim, states, lose):
    """The frame a run of key states is decided in (won 3 stars / failed), or None."""
    res = sim.request(0, [], [([len(states) + 30], events_for(states))])
    frame, state = res[0][-1]
    ok = state["outcome"] == ("failed" if lose else "won") and (lose or state["starsTaken"] == 3)
    return frame if ok else None


def tidy(sim, states, lose, budget_s=60):
    """Drops key presses that change nothing: each hold, in turn, is removed while the run
    still reaches its end. Returns the key states up to the deciding frame."""
    start = time.time()

    def padded(st, frame):
        # The keys stay as they were after the last state until the level is decided.
        return (st + [st[-1]] * max(0, frame - len(st)))[:frame] if st else st

    frame = decided_frame(sim, states, lose)
    if frame is None:
        return states
    states = padded(states, frame)
    changed = True
    while changed and time.time() - start < budget_s:
        changed = False
        for key in ("jump", "left", "right"):
            i = 0
            while i < len(states) and time.time() - start < budget_s:
                if key in states[i] and (i == 0 or key not in states[i - 1]):
                    j = i
                    while j < len(states) and key in states[j]:
                        j += 1
                    trial = states[:i] + [s - {key} for s in states[i:j]] + states[j:]
                    f = decided_frame(sim, trial, lose)
                    if f is not None:
                        states, changed = padded(trial, f), True
                        continue
                    i = j
                else:
                    i += 1
    return states


def main():
    argv = sys.argv[1:]
    opts = {"build": "build", "tmx": None, "from": None, "keep": None, "lose": False, "seconds": 600.0, "workers": 4,
            "frames": 3600, "seed": 1}
    pos = []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--lose":
            opts["lose"] = True
        elif a in ("--build", "--tmx", "--from", "--keep"):
            opts[a[2:]] = argv[i + 1]
            i += 1
        elif a in ("--seconds",):
            opts["seconds"] = float(argv[i + 1])
            i += 1
        elif a in ("--workers", "--frames", "--seed"):
            opts[a[2:]] = int(argv[i + 1])
            i += 1
        else:
            pos.append(a)
        i += 1
    if len(pos) != 2:
        sys.exit(__doc__)
    level, out = int(pos[0]), pos[1]
    src = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
    tmx = opts["tmx"] or os.path.join(src, "assets", "map", f"level{level}.tmx")
    opts["levelsim"] = os.path.join(opts["build"], "tools", "levelsim", "levelsim")
    game = os.path.join(opts["build"], "app", "jumpgame")
    for exe in (opts["levelsim"], game):
        if not os.access(exe, os.X_OK):
            sys.exit(f"find_replay: {exe} is not built (cmake --build {opts['build']})")

    done, sims = search(opts, level, tmx)
    if done is None:
        for s in sims:
            s.close()
        print("find_replay: no run found", file=sys.stderr)
        sys.exit(1)
    states = tidy(sims[0], done.key_states()[:done.frame], opts["lose"])
    for s in sims:
        s.close()
    expect = "expect failed" if opts["lose"] else "expect won stars 3"
    what = "loses" if opts["lose"] else "wins with 3 stars"
    with open(out, "w", encoding="utf-8") as f:
        f.write(f"# Level {level}: a run that {what}, found with tests/levels/tools/find_replay.py.\n")
        f.write(f"level {level}\n")
        for line in events_for(states):
            f.write(line + "\n")
        f.write(expect + "\n")
        # A few frames past the decision, before a spent life could rebuild the level.
        f.write(f"end {len(states) + 5}\n")
    r = subprocess.run([game, "--headless", "--data-dir", os.path.join("/tmp", f"find-replay-{os.getpid()}"),
                        "--replay", out], capture_output=True, text=True)
    last = r.stdout.strip().splitlines()[-1] if r.stdout.strip() else ""
    print(f"{out}: {len(states) / 60:.1f} s of play; jumpgame says: {last}")
    if r.returncode != 0:
        print(r.stderr, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
