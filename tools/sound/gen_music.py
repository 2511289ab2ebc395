#!/usr/bin/python3
"""The four music tracks: menu and level loops, and the win and fail jingles.

A loop is an exact number of beats at a tempo whose beat is a whole number of samples; notes
that ring past the end are wrapped round to the start, and the loop is turned so that it starts
at a rising zero crossing, so playing it again and again gives no click.

Usage: gen_music.py OUT_DIR OGGENC
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import synth as s  # noqa: E402
from synth import RATE  # noqa: E402

NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi(name):
    """'C5', 'F#4', 'Eb5' -> MIDI number."""
    n = NOTE[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        n += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        n -= 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + n


def parse(line):
    """'E5:1 G5:.5 r:1' -> [(beat offset, beats, midi or None)]."""
    out, t = [], 0.0
    for tok in line.split():
        name, d = tok.split(":")
        d = float(d)
        out.append((t, d, None if name == "r" else midi(name)))
        t += d
    return out


CHORDS = {
    "C": (48, [0, 4, 7]), "Am": (45, [0, 3, 7]), "F": (41, [0, 4, 7]), "G": (43, [0, 4, 7]),
    "Dm": (50, [0, 3, 7]), "Em": (52, [0, 3, 7]), "Cm": (48, [0, 3, 7]), "Ab": (44, [0, 4, 7]),
    "G7": (43, [0, 4, 7, 10]),
}


class Song:
    def __init__(self, bpm, bars, beats_per_bar=4, loop=True, tail=0.0):
        self.beat = 60.0 / bpm
        spb = self.beat * RATE
        assert abs(spb - round(spb)) < 1e-9, "a beat must be a whole number of samples"
        self.spb = int(round(spb))
        self.bars, self.bpb, self.loop = bars, beats_per_bar, loop
        self.length = self.spb * beats_per_bar * bars
        self.buf = np.zeros(self.length + (0 if loop else int(tail * RATE)))

    def add(self, sig, beat):
        start = int(round(beat * self.spb))
        if self.loop:
            s.mix_circular(self.buf, sig, start)
        else:
            s.mix_into(self.buf, sig, start)

    def note(self, kind, m, beat, beats, amp, a=0.01, d=0.08, sus=0.7, r=0.08, vib=0.0, cut=None):
        dur = beats * self.beat
        n = s.n_samples(dur)
        f = np.full(n, s.freq(m))
        if vib:
            t = np.arange(n) / RATE
            f = f * (1 + vib * np.sin(2 * np.pi * 5.5 * t) * np.clip(t / 0.25, 0, 1))
        x = s.osc(kind, f, dur, harmonics=6) * s.env(n, a, d, sus, r)
        if cut:
            x = s.lowpass_fast(x, cut)
        self.add(amp * x, beat)

    def melody(self, text, bar0, kind, amp, octave=0, **kw):
        for t, d, m in parse(text):
            if m is not None:
                self.note(kind, m + 12 * octave, bar0 * self.bpb + t, d * 0.92, amp, **kw)

    def chords(self, names, kind="saw", amp=0.08, cut=1800):
        for b, name in enumerate(names):
            root, iv = CHORDS[name]
            for k in iv:
                self.note(kind, root + 12 + k, b * self.bpb, self.bpb * 0.98, amp, a=0.15, d=0.3, sus=0.7,
                          r=0.4, cut=cut)

    def bass(self, names, pattern=(0, 2), amp=0.32):
        for b, name in enumerate(names):
            root, iv = CHORDS[name]
            for i, beat in enumerate(pattern):
                m = root - 12 + (iv[2] if i % 2 else 0)
                self.note("tri", m, b * self.bpb + beat, 0.9, amp, a=0.005, d=0.1, sus=0.6, r=0.1)

    def arp(self, names, amp=0.14, step=0.5):
        for b, name in enumerate(names):
            root, iv = CHORDS[name]
            tones = [root + 12 + k for k in iv] + [root + 24]
            seq = tones + tones[-2:0:-1]
            for i in range(int(self.bpb / step)):
                self.note("pluck", seq[i % len(seq)] + 12, b * self.bpb + i * step, step * 1.6, amp,
                          a=0.002, d=0.05, sus=0.5, r=0.1)

    def drums(self, bars, amp=0.5, hats=True):
        kick_n = s.n_samples(0.18)
        kick = np.sin(s.phase_of(np.geomspace(150, 45, kick_n), kick_n)) * s.exp_decay(kick_n, 22)
        sn = s.noise(0.16, 7)
        snare = (s.lowpass_fast(sn, 6000) * 0.7 + np.sin(s.phase_of(np.full(len(sn), 190.0), len(sn))) * 0.4) \
            * s.exp_decay(len(sn), 26)
        hn = s.noise(0.05, 9)
        hat = (hn - s.lowpass_fast(hn, 3000)) * s.exp_decay(len(hn), 90)
        for b in bars:
            base = b * self.bpb
            for beat in (0, 2):
                self.add(kick * amp, base + beat)
            self.add(kick * amp * 0.6, base + 2.5)
            for beat in (1, 3):
                self.add(snare * amp * 0.55, base + beat)
            if hats:
                for i in range(8):
                    self.add(hat * amp * (0.35 if i % 2 else 0.22), base + i * 0.5)

    def render(self):
        x = self.buf
        if self.loop:
            x = s.echo(x, self.beat * 0.75, 0.22, 3, circular=True)
            # start at a rising zero crossing near the downbeat
            best = 0
            for i in range(1, min(len(x), 4000)):
                if x[i - 1] < 0 <= x[i]:
                    best = i
                    break
            x = np.roll(x, -best)
        else:
            x = s.echo(x, self.beat * 0.75, 0.22, 3)
            n = int(0.6 * RATE)
            x[-n:] *= np.linspace(1, 0, n)
        return x


def menu():
    song = Song(bpm=100, bars=16)
    prog = ["C", "Am", "F", "G", "C", "Am", "Dm", "G"] * 2
    song.chords(prog, amp=0.06)
    song.bass(prog, amp=0.26)
    song.arp(prog, amp=0.09)
    a = ["E5:1 G5:1 C6:1.5 B5:.5", "A5:2 E5:1 C5:1", "F5:1 A5:1 C6:1 A5:1", "G5:3 r:1",
         "E5:.5 F5:.5 G5:1 E5:1 C5:1", "A4:1 C5:1 E5:2", "F5:1 E5:1 D5:1 F5:1", "D5:2 B4:1 G4:1"]
    b = a[:7] + ["G5:1 F5:1 D5:1 B4:1"]
    for i, line in enumerate(a + b):
        song.melody(line, i, "tri", 0.3, a=0.01, d=0.1, sus=0.7, r=0.12, vib=0.004)
        song.melody(line, i, "bell", 0.09, octave=1)
    return song.render()


def game():
    song = Song(bpm=120, bars=16)
    prog = ["Am", "F", "C", "G"] * 4
    song.chords(prog, amp=0.05, cut=1500)
    song.bass(prog, pattern=(0, 1.5, 2, 3.5), amp=0.28)
    song.drums(range(16), amp=0.42)
    a = ["A4:.5 C5:.5 E5:.5 A5:.5 G5:1 E5:1", "F5:.5 E5:.5 C5:1 A4:1 C5:1",
         "E5:.5 G5:.5 C6:1 B5:.5 A5:.5 G5:1", "D5:1 G5:1 F5:.5 E5:.5 D5:1",
         "C5:.5 E5:.5 A5:1 A5:.5 B5:.5 C6:1", "A5:1 F5:1 C5:.5 D5:.5 F5:1",
         "E5:1 G5:.5 E5:.5 C5:1 E5:1", "D5:2 B4:1 r:1"]
    for i, line in enumerate(a):
        song.melody(line, i, "square", 0.16, a=0.005, d=0.06, sus=0.6, r=0.06, cut=3500)
    for i, line in enumerate(a):
        song.melody(line, 8 + i, "pluck", 0.3)
        song.melody(line, 8 + i, "square", 0.07, octave=-1, cut=2000)
    return song.render()


def game_win():
    song = Song(bpm=120, bars=4, loop=False, tail=2.0)
    prog = ["C", "F", "G", "C"]
    song.chords(prog, amp=0.07)
    song.bass(prog, pattern=(0, 1, 2, 3), amp=0.26)
    song.drums(range(3), amp=0.35, hats=True)
    lines = ["C5:.5 E5:.5 G5:.5 C6:1.5 r:1", "A5:.5 C6:.5 D6:.5 E6:1.5 r:1", "D6:.5 C6:.5 B5:.5 C6:.5 D6:1 G5:1",
             "C6:4"]
    for i, line in enumerate(lines):
        song.melody(line, i, "square", 0.16, a=0.005, d=0.06, sus=0.7, r=0.2, cut=4000)
        song.melody(line, i, "bell", 0.12)
    for m in (60, 64, 67, 72):
        song.note("saw", m + 12, 12, 4, 0.05, a=0.02, d=0.3, sus=0.7, r=1.6, cut=3000)
    return song.render()


def game_failed():
    song = Song(bpm=90, bars=3, loop=False, tail=1.5)
    prog = ["Cm", "Ab", "G7"]
    song.chords(prog, kind="tri", amp=0.09, cut=1200)
    song.bass(prog, pattern=(0, 2), amp=0.24)
    lines = ["G4:1 F#4:1 F4:1 r:1", "E4:1.5 Eb4:.5 D4:1 r:1", "C4:3 r:1"]
    for i, line in enumerate(lines):
        song.melody(line, i, "saw", 0.2, a=0.02, d=0.1, sus=0.8, r=0.2, vib=0.012, cut=1800)
    return song.render()


def main():
    out, oggenc = sys.argv[1], sys.argv[2]
    for name, fn, loop in (("menu", menu, True), ("game", game, True), ("gameWin", game_win, False),
                           ("gameFailed", game_failed, False)):
        s.write_ogg(oggenc, out, f"sound/music/{name}.ogg", fn(), loop=loop)


if __name__ == "__main__":
    main()
