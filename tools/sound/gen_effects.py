#!/usr/bin/python3
"""Sound effects, synthesised: short and clean.

Usage: gen_effects.py OUT_DIR OGGENC
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import synth as s  # noqa: E402
from synth import RATE  # noqa: E402


def tone(kind, f, dur, a=0.003, d=0.05, sus=0.6, r=0.05, amp=1.0):
    x = s.osc(kind, f, dur)
    return amp * x * s.env(len(x), a, d, sus, r)


def button_touch():
    n = s.n_samples(0.07)
    f = np.linspace(1250, 700, n)
    x = np.sin(s.phase_of(f, n)) * s.exp_decay(n, 60)
    click = s.lowpass_fast(s.noise(0.07, 3), 5000) * s.exp_decay(n, 300) * 0.4
    return x + click


def eat_star():
    out = np.zeros(s.n_samples(0.55))
    for i, (note, t) in enumerate(((88, 0.0), (95, 0.07), (100, 0.14))):
        b = s.osc("bell", s.freq(note), 0.4) * (0.9 - 0.15 * i)
        s.mix_into(out, b, t)
    sh = s.osc("sine", np.linspace(3000, 5200, s.n_samples(0.3)), 0.3) * s.exp_decay(s.n_samples(0.3), 14) * 0.12
    s.mix_into(out, sh, 0.05)
    return out


def player_jump():
    n = s.n_samples(0.16)
    f = np.linspace(330, 880, n) ** 1.0
    x = s.osc("square", f, 0.16, harmonics=4) * 0.5 * s.env(n, 0.004, 0.04, 0.7, 0.06)
    return s.lowpass_fast(x, 4000)


def player_die():
    dur = 0.75
    n = s.n_samples(dur)
    t = np.arange(n) / RATE
    f = 620 * np.exp(-t * 2.3) * (1 + 0.06 * np.sin(2 * np.pi * 9 * t))
    x = s.osc("tri", f, dur) * s.env(n, 0.005, 0.1, 0.8, 0.25)
    thud = np.sin(s.phase_of(np.linspace(140, 50, s.n_samples(0.2)), s.n_samples(0.2))) * s.exp_decay(s.n_samples(0.2), 18)
    out = x * 0.8
    s.mix_into(out, thud * 0.6, 0)
    return out


def enter_door():
    out = np.zeros(s.n_samples(0.8))
    sw = s.lowpass_fast(s.noise(0.45, 5), 2500)
    n = len(sw)
    sw *= np.sin(np.linspace(0, np.pi, n)) ** 2 * 0.35
    s.mix_into(out, sw, 0)
    for i, note in enumerate((76, 79, 84, 88)):
        s.mix_into(out, s.osc("bell", s.freq(note), 0.45) * 0.55, 0.08 + i * 0.07)
    return out


def article_jump():
    dur = 0.28
    n = s.n_samples(dur)
    t = np.arange(n) / RATE
    f = 180 + 260 * np.sin(np.clip(t / dur, 0, 1) * np.pi * 0.9) + 25 * np.sin(2 * np.pi * 28 * t)
    return s.osc("sine", f, dur) * s.env(n, 0.004, 0.05, 0.8, 0.1) * 0.9


def unlock_chapter():
    out = np.zeros(s.n_samples(1.6))
    for i, note in enumerate((60, 64, 67, 72)):
        s.mix_into(out, tone("square", s.freq(note), 0.18, sus=0.5, r=0.06, amp=0.22), i * 0.1)
        s.mix_into(out, s.osc("bell", s.freq(note + 12), 0.4) * 0.3, i * 0.1)
    for note in (72, 76, 79, 84):
        s.mix_into(out, tone("saw", s.freq(note), 0.95, a=0.01, d=0.2, sus=0.5, r=0.5, amp=0.16), 0.42)
    return s.lowpass_fast(out, 6000)


def buy_success():
    out = np.zeros(s.n_samples(0.9))
    for i, note in enumerate((91, 96)):
        s.mix_into(out, s.osc("bell", s.freq(note), 0.6) * 0.8, i * 0.09)
    n = s.n_samples(0.5)
    shimmer = s.noise(0.5, 9) * s.exp_decay(n, 8) * 0.15
    s.mix_into(out, s.lowpass_fast(shimmer, 9000) - s.lowpass_fast(shimmer, 2500), 0.12)
    return out


def lottery_award():
    out = np.zeros(s.n_samples(2.0))
    seq = [(67, 0.0, 0.12), (72, 0.12, 0.12), (76, 0.24, 0.12), (79, 0.36, 0.24), (76, 0.62, 0.12), (79, 0.74, 0.9)]
    for note, t, d in seq:
        s.mix_into(out, tone("square", s.freq(note), d + 0.05, sus=0.6, r=0.05, amp=0.28), t)
        s.mix_into(out, tone("tri", s.freq(note - 12), d + 0.05, sus=0.7, r=0.05, amp=0.3), t)
    for note in (72, 76, 79):
        s.mix_into(out, tone("saw", s.freq(note), 1.1, a=0.02, d=0.2, sus=0.5, r=0.6, amp=0.12), 0.74)
    for k in range(8):
        s.mix_into(out, s.osc("bell", s.freq(96 + (k % 3) * 3), 0.3) * 0.2, 0.75 + k * 0.08)
    return s.lowpass_fast(out, 7000)


def lottery_music():
    """The 6 s draw: a drum roll over a rising arpeggio, ending on a chord."""
    dur = 6.2
    out = np.zeros(s.n_samples(dur))
    t = 0.0
    k = 0
    while t < 5.6:
        rate = 0.16 - 0.1 * (t / 5.6)
        hit = s.lowpass_fast(s.noise(0.06, 20 + k), 3500) * s.exp_decay(s.n_samples(0.06), 55)
        s.mix_into(out, hit * (0.25 + 0.25 * t / 5.6), t)
        t += rate
        k += 1
    notes = [60, 64, 67, 72]
    for b in range(22):
        note = notes[b % 4] + 12 * (b // 8) // 1
        s.mix_into(out, tone("pluck", s.freq(min(note, 96)), 0.22, amp=0.3), b * 0.25)
    for note in (72, 76, 79, 84):
        s.mix_into(out, tone("saw", s.freq(note), 0.6, a=0.01, d=0.1, sus=0.6, r=0.35, amp=0.12), 5.6)
    return out


def touch_lottery():
    n = s.n_samples(0.12)
    x = s.lowpass_fast(s.noise(0.12, 31), 6000) * s.exp_decay(n, 70)
    knock = np.sin(s.phase_of(np.full(n, 520.0), n)) * s.exp_decay(n, 45) * 0.6
    return x * 0.6 + knock


EFFECTS = {
    "articleJump": article_jump, "buttonTouch": button_touch, "buySuccess": buy_success,
    "eatStar": eat_star, "lotteryAward": lottery_award, "lotteryMusic": lottery_music,
    "playerDie": player_die, "playerEnterDoor": enter_door, "playerJump": player_jump,
    "touchLottery": touch_lottery, "unlockChapter": unlock_chapter,
}


# Peak levels (dBFS) of the dense sounds that play all the time: a jump on every take-off, an
# article for every piece of scenery that pops up on the wheel.
PEAKS = {"playerJump": -10.0, "articleJump": -10.0, "buttonTouch": -5.0}


def main():
    out, oggenc = sys.argv[1], sys.argv[2]
    for name, fn in EFFECTS.items():
        s.write_ogg(oggenc, out, f"sound/effect/{name}.ogg", fn(), peak_db=PEAKS.get(name, -3.0))


if __name__ == "__main__":
    main()
