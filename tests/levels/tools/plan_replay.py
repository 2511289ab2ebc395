#!/usr/bin/env python3
"""Writes replays from plans: short lists of moves that a level author reads and edits, played
on the headless game by build/tests/level_planner, with a search that tunes a plan's numbers
until every waypoint of it is met and the level is won with 3 stars.

Usage:
  plan_replay.py show   LEVEL PLAN [--every N]    play the plan, print the trace and the result
  plan_replay.py write  LEVEL PLAN OUT.replay     play it; if it wins with 3 stars, write the
                                                  replay ("level", events, "expect won stars 3",
                                                  "end" a second after the win)
  plan_replay.py lose   LEVEL PLAN OUT.replay     the same for a plan that loses ("expect failed")
  plan_replay.py search LEVEL PLAN [--tries N] [--seed S]
                                                  tune the plan's numbers; the best plan is
                                                  written back to PLAN (the old one to PLAN.old)
Options: --planner PATH (default build/tests/level_planner).

A plan has one move per line; "#" starts a comment:
  R 40          hold right for 40 frames (L: left, W: neither)
  R 40 j5       ... and press jump 5 frames into the move, for 3 frames (a full jump)
  R 40 j5:1     ... a one-frame tap (a low jump); several j's may follow
  J 12          hold jump for 12 frames with no direction (hops again on each landing)
  ? player0 in X1 Y1 X2 Y2     waypoint: that player's centre inside the box (game pixels,
                               y up), at some frame after the previous waypoint
  ? stars N     waypoint: N stars taken
  ? gone player1               waypoint: that player is no longer in the level
  ? player0 key gold           waypoint: that player carries a key of that kind ("no": none)
  ? player0 reversed           waypoint: that player's left and right are swapped ("normal": not)
  ? won         waypoint: the level is won
A move's numbers may be fixed with "=" (R =40): the search leaves them alone.

The committed replay is the truth; the plan is kept beside the sketch (tests/levels/sketches/)
so the replay can be searched again after the level changes.
"""
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DEFAULT_PLANNER = os.path.join(ROOT, "build", "tests", "level_planner")
MOVE = re.compile(r"^([RLWJ])\s+(=?)(\d+)((?:\s+j=?\d+(?::=?\d+)?)*)\s*$")
MAX_MOVE = 240  # frames: longer moves are split by the author, not grown by the search
JUMP = re.compile(r"j(=?)(\d+)(?::(=?)(\d+))?")


class Plan:
    def __init__(self, text):
        self.items = []  # ("move", dict) or ("goal", words)
        for n, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#")[0].strip()
            if not line:
                continue
            if line.startswith("?"):
                self.items.append(("goal", line[1:].split()))
                continue
            m = MOVE.match(line)
            if not m:
                sys.exit(f"plan line {n}: cannot read {raw!r}")
            jumps = []
            for jm in JUMP.finditer(m.group(4) or ""):
                jumps.append({"at": int(jm.group(2)), "at_fixed": jm.group(1) == "=",
                              "hold": int(jm.group(4)) if jm.group(4) else 3,
                              "hold_fixed": jm.group(3) == "="})
            self.items.append(("move", {"dir": m.group(1), "n": int(m.group(3)),
                                        "fixed": m.group(2) == "=", "jumps": jumps}))

    def copy(self):
        p = Plan("")
        p.items = [(k, dict(v, jumps=[dict(j) for j in v["jumps"]]) if k == "move" else list(v))
                   for k, v in self.items]
        return p

    def text(self):
        out = []
        for kind, v in self.items:
            if kind == "goal":
                out.append("? " + " ".join(v))
                continue
            line = f"{v['dir']} {'=' if v['fixed'] else ''}{v['n']}"
            for j in v["jumps"]:
                line += f" j{'=' if j['at_fixed'] else ''}{j['at']}"
                if j["hold"] != 3 or j["hold_fixed"]:
                    line += f":{'=' if j['hold_fixed'] else ''}{j['hold']}"
            out.append(line)
        return "\n".join(out) + "\n"

    def events(self):
        """Key events (frame, line) from frame 1, and the frame after the last move."""
        ev, frame, held = [], 1, None
        jump_until = 0
        for kind, v in self.items:
            if kind != "move":
                continue
            d = {"R": "right", "L": "left", "W": None, "J": None}[v["dir"]]
            if d != held:
                if held:
                    ev.append((frame, 0, f"{frame} key up {held}"))
                if d:
                    ev.append((frame, 1, f"{frame} key down {d}"))
                held = d
            presses = [(j["at"], j["hold"]) for j in v["jumps"]]
            if v["dir"] == "J":
                presses.append((0, v["n"]))
            for at, hold in presses:
                a = frame + min(at, max(v["n"] - 1, 0))
                if a <= jump_until:  # overlapping presses merge into the earlier one
                    continue
                b = a + max(hold, 1)
                ev.append((a, 1, f"{a} key down jump"))
                ev.append((b, 0, f"{b} key up jump"))
                jump_until = b
            frame += v["n"]
        if held:
            ev.append((frame, 0, f"{frame} key up {held}"))
        ev.sort(key=lambda e: (e[0], e[1]))
        return [e[2] for e in ev], frame

    def goals(self):
        return [v for k, v in self.items if k == "goal"]


class Planner:
    def __init__(self, path):
        if not os.path.exists(path):
            sys.exit(f"{path} does not exist: build it with cmake --build build --target level_planner")
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)

    def run(self, level, lines, max_frames, every=1, objects=False):
        self.proc.stdin.write(f"run {level} {every} {max_frames}{' objects' if objects else ''}\n" +
                              "\n".join(lines) + "\ngo\n")
        self.proc.stdin.flush()
        trace, result, self.objects = [], None, {}
        while True:
            line = self.proc.stdout.readline()
            if not line:
                sys.exit("level_planner stopped")
            line = line.rstrip("\n")
            if line == ".":
                break
            if line.startswith("t "):
                trace.append(parse_trace(line))
            elif line.startswith("o "):
                w = line.split()
                parts = [(w[i], float(w[i + 1]), float(w[i + 2])) for i in range(2, len(w) - 2, 3)]
                self.objects[int(w[1])] = " ".join(f"{k}{x:.0f},{y:.0f}" for k, x, y in parts if k != "*")
                if trace and trace[-1][0] == int(w[1]):
                    trace[-1] = trace[-1][:3] + ([(x, y) for k, x, y in parts if k == "*"],)
            elif line.startswith("r "):
                w = line.split()
                result = (w[1], int(w[2]), int(w[3]))
            elif line.startswith("e "):
                sys.exit("level_planner: " + line[2:])
        return trace, result


def parse_trace(line):
    head, _, rest = line.partition(" ")
    w = line.split(" ", 3)
    frame, stars, players = int(w[1]), int(w[2]), {}
    if len(w) > 3:
        for part in w[3].split("|"):
            a = part.split()
            players[a[0]] = {"status": int(a[1]), "x": float(a[2]), "y": float(a[3]),
                             "ground": a[4] == "1", "key": a[5], "reversed": a[6] == "1"}
    return frame, stars, players, []


def goal_distance(goal, state, result_won):
    """0 when the goal holds in this traced state, else how far from it (pixels or steps)."""
    frame, stars, players, left = state
    if goal[0] == "stars":
        missing = int(goal[1]) - stars
        if missing <= 0:
            return 0.0
        # Towards the nearest star not taken yet, so the search has a slope to follow.
        near = min((((p["x"] - x) ** 2 + (p["y"] - y) ** 2) ** 0.5 for p in players.values()
                    if p["status"] == 1 for x, y in left), default=999.0)
        return (missing - 1) * 1000.0 + min(near, 999.0)
    if goal[0] == "won":
        return 0.0 if result_won and result_won <= frame else 1000.0
    if goal[0] == "gone":
        return 0.0 if goal[1] not in players else 500.0
    name = goal[0]
    if len(goal) == 2 and goal[1] in ("reversed", "normal"):
        p = players.get(name)
        return 0.0 if p and p["reversed"] == (goal[1] == "reversed") else 300.0
    if len(goal) == 3 and goal[1] == "key":
        p = players.get(name)
        return 0.0 if p and p["key"] == goal[2] else 300.0
    if len(goal) == 6 and goal[1] == "in":
        x1, y1, x2, y2 = map(float, goal[2:])
        p = players.get(name)
        if not p or p["status"] != 1:
            return 5000.0
        dx = max(x1 - p["x"], 0, p["x"] - x2)
        dy = max(y1 - p["y"], 0, p["y"] - y2)
        return (dx * dx + dy * dy) ** 0.5
    sys.exit(f"unknown goal {' '.join(goal)!r}")


def evaluate(planner, level, plan, extra=240, objects=True):
    lines, last = plan.events()
    trace, result = planner.run(level, lines, last + extra, objects=objects)
    goals = plan.goals()
    won_frame = result[2] if result[0] == "won" else 0
    met, gi, best = 0, 0, 0.0
    for state in trace:
        if gi >= len(goals):
            break
        d = goal_distance(goals[gi], state, won_frame)
        if d == 0:
            gi += 1
            met += 1
            best = 0.0
            continue
        best = d if best == 0 or d < best else best
    if gi < len(goals) and best == 0:
        best = goal_distance(goals[gi], trace[-1], won_frame) if trace else 1e6
    done = result[0] == "won" and result[1] == 3
    score = met * 10000.0 - min(best, 9999.0) + (100000.0 if done else 0.0) + result[1] * 50.0
    return score, trace, result, met


def segment_moves(plan, met):
    """The moves that lead to the first waypoint not met yet (and the one before them): the
    ones a change can help, since the moves before them already meet the earlier waypoints."""
    seen, start, moves = 0, 0, []
    for kind, v in plan.items:
        if kind == "goal":
            seen += 1
            if seen == met:
                start = len(moves)
            if seen > met:
                break
        else:
            moves.append(v)
    return moves[max(0, start - 1):] or moves


def mutate(plan, rng, met=0):
    p = plan.copy()
    moves = [v for k, v in p.items if k == "move"]
    if not moves:
        return p
    op = rng.random()
    focus = segment_moves(p, met) if rng.random() < 0.9 else moves
    v = rng.choice(focus)
    if op < 0.5:
        if not v["fixed"]:
            v["n"] = min(MAX_MOVE, max(1, v["n"] + rng.choice([-1, 1]) * rng.choice([1, 1, 2, 3, 5, 8, 13])))
    elif op < 0.8:
        if v["jumps"]:
            j = rng.choice(v["jumps"])
            if rng.random() < 0.1 and not j["at_fixed"]:
                j["at"] = rng.randrange(max(v["n"], 1))
            elif rng.random() < 0.75 and not j["at_fixed"]:
                j["at"] = max(0, j["at"] + rng.choice([-1, 1]) * rng.choice([1, 1, 2, 3, 5]))
            elif not j["hold_fixed"]:
                j["hold"] = rng.choice([1, 2, 3, 3, 4, 6])
    elif op < 0.90:
        # A jump more or less: the plan may be missing one, or have one too many.
        if v["jumps"] and (rng.random() < 0.5 or len(v["jumps"]) >= 3):
            v["jumps"].remove(rng.choice(v["jumps"]))
        elif v["dir"] != "J":
            v["jumps"].append({"at": rng.randrange(max(v["n"], 1)), "at_fixed": False,
                               "hold": rng.choice([1, 3, 3, 4]), "hold_fixed": False})
    else:
        # Lengthen one move and shorten its neighbour: shifts a turn in time.
        i = moves.index(v)
        if i + 1 < len(moves) and not v["fixed"] and not moves[i + 1]["fixed"]:
            k = rng.choice([1, 2, 3, 5])
            if rng.random() < 0.5:
                k = -k
            if v["n"] + k >= 1 and moves[i + 1]["n"] - k >= 1 and v["n"] + k <= MAX_MOVE:
                v["n"] += k
                moves[i + 1]["n"] -= k
    return p


def write_replay(path, level, plan, result, expect):
    lines, last = plan.events()
    # A lost level restarts with the next chance about half a second after the loss: a
    # losing replay ends before that, on the lost attempt.
    end = max(last, result[2] + (60 if expect.startswith("expect won") else 10))
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# Level {level}: written from its plan by tests/levels/tools/plan_replay.py.\n")
        f.write(f"level {level}\n")
        for line in lines:
            f.write(line + "\n")
        f.write(expect + "\n")
        f.write(f"end {end}\n")


def main():
    args = sys.argv[1:]

    def option(name, default, conv=str):
        if name in args:
            i = args.index(name)
            value = conv(args[i + 1])
            del args[i:i + 2]
            return value
        return default

    planner_path = option("--planner", DEFAULT_PLANNER)
    every = option("--every", 10, int)
    tries = option("--tries", 3000, int)
    seed = option("--seed", 1, int)
    if len(args) < 3:
        sys.exit(__doc__)
    cmd, level, plan_path = args[0], int(args[1]), args[2]
    plan = Plan(open(plan_path, encoding="utf-8").read())
    planner = Planner(planner_path)

    if cmd == "show":
        score, trace, result, met = evaluate(planner, level, plan, objects=True)
        for state in trace:
            frame, stars, players, _ = state
            if frame % every and state is not trace[-1]:
                continue
            ps = "  ".join(f"{n[-1]}:{p['x']:.0f},{p['y']:.0f}{'g' if p['ground'] else ' '}"
                           f"{'' if p['key'] == 'no' else p['key'][0]}{'~' if p['reversed'] else ''}"
                           f"{'' if p['status'] == 1 else '!'}"
                           for n, p in players.items())
            print(f"{frame:5d} s{stars}  {ps}   {planner.objects.get(frame, '')}")
        print(f"result {result[0]} stars {result[1]} at {result[2]}; waypoints met {met} of "
              f"{len(plan.goals())}")
    elif cmd in ("write", "lose"):
        if len(args) != 4:
            sys.exit(__doc__)
        score, trace, result, met = evaluate(planner, level, plan)
        want = ("won", 3) if cmd == "write" else ("failed",)
        if result[:len(want)] != want:
            sys.exit(f"the plan ends {result[0]} with {result[1]} stars, not {' '.join(map(str, want))}")
        write_replay(args[3], level, plan, result,
                     "expect won stars 3" if cmd == "write" else "expect failed")
        print(f"wrote {args[3]}: {result[0]} stars {result[1]} at frame {result[2]}")
    elif cmd == "search":
        rng = random.Random(seed)
        best = plan
        best_score, _, best_result, met = evaluate(planner, level, plan)
        print(f"start: score {best_score:.0f}, waypoints {met}, {best_result}", flush=True)
        for t in range(tries):
            if best_result[0] == "won" and best_result[1] == 3 and met == len(plan.goals()):
                break
            cand = mutate(best, rng, met)
            for _ in range(rng.choice([0, 0, 1, 2])):
                cand = mutate(cand, rng, met)
            s, _, r, m = evaluate(planner, level, cand)
            if s >= best_score:
                if s > best_score:
                    print(f"try {t}: score {s:.0f}, waypoints {m}, {r}", flush=True)
                best, best_score, best_result, met = cand, s, r, m
        os.replace(plan_path, plan_path + ".old")
        with open(plan_path, "w", encoding="utf-8") as f:
            f.write(best.text())
        print(f"best: {best_result}, waypoints {met} of {len(plan.goals())}; written to {plan_path}")
        if not (best_result[0] == "won" and best_result[1] == 3):
            sys.exit(1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
