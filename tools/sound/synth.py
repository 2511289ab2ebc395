"""Tiny synthesiser: oscillators, envelopes, a few effects, and WAV/Ogg output.

All signals are numpy float arrays at RATE samples per second, mono. `write_ogg` normalises to
a safe peak (Vorbis decoding can overshoot the input a little, so the input peak is kept well
under the -1 dBFS that the decoded file must respect) and encodes with oggenc.
"""
import os
import subprocess
import tempfile
import wave

import numpy as np

RATE = 44100
PEAK = 10 ** (-3.0 / 20)  # input peak; decoded peaks stay below -1 dBFS


def t_axis(dur):
    return np.arange(int(round(dur * RATE))) / RATE


def n_samples(dur):
    return int(round(dur * RATE))


def freq(note):
    """MIDI note number to Hz."""
    return 440.0 * 2 ** ((note - 69) / 12.0)


def phase_of(f, n):
    """Phase (radians) for a frequency that may be an array (sweeps)."""
    f = np.broadcast_to(np.asarray(f, float), (n,))
    return 2 * np.pi * np.cumsum(f) / RATE


def osc(kind, f, dur, harmonics=8):
    n = n_samples(dur)
    ph = phase_of(f, n)
    if kind == "sine":
        return np.sin(ph)
    if kind == "tri":
        return (2 / np.pi) * np.arcsin(np.sin(ph))
    if kind == "square":  # band-limited enough for these short notes
        return sum(np.sin(ph * k) / k for k in range(1, 2 * harmonics, 2)) * (4 / np.pi)
    if kind == "saw":
        return sum(np.sin(ph * k) / k * (-1) ** (k + 1) for k in range(1, harmonics + 1)) * (2 / np.pi)
    if kind == "bell":  # inharmonic partials, each decaying faster the higher it is
        t = np.arange(n) / RATE
        out = np.zeros(n)
        for mul, amp, dec in ((1, 1.0, 3.0), (2.76, 0.5, 6.0), (5.4, 0.25, 10.0), (8.9, 0.12, 16.0)):
            out += amp * np.sin(ph * mul) * np.exp(-dec * t)
        return out / 1.6
    if kind == "pluck":
        t = np.arange(n) / RATE
        out = np.zeros(n)
        for k in range(1, 7):
            out += np.sin(ph * k) / k * np.exp(-t * (2 + 3 * k))
        return out
    raise ValueError(kind)


def noise(dur, seed=1):
    return np.random.default_rng(seed).uniform(-1, 1, n_samples(dur))


def env(n, a=0.005, d=0.05, s=0.7, r=0.05, hold=None):
    """ADSR over n samples; the release ends exactly at the last sample."""
    a_n, d_n, r_n = int(a * RATE), int(d * RATE), int(r * RATE)
    a_n = max(1, min(a_n, n // 3))
    r_n = max(1, min(r_n, n // 2))
    d_n = max(0, min(d_n, n - a_n - r_n))
    s_n = max(0, n - a_n - d_n - r_n)
    e = np.concatenate([
        np.linspace(0, 1, a_n, endpoint=False),
        np.linspace(1, s, d_n, endpoint=False),
        np.full(s_n, s),
        np.linspace(s, 0, r_n),
    ])
    return e[:n]


def exp_decay(n, rate):
    return np.exp(-rate * np.arange(n) / RATE)


def lowpass(x, cutoff):
    """One-pole low-pass."""
    a = np.exp(-2 * np.pi * cutoff / RATE)
    y = np.empty_like(x)
    acc = 0.0
    # vectorised with a recursive filter through scipy is not available; do it in blocks
    for i in range(len(x)):
        acc = (1 - a) * x[i] + a * acc
        y[i] = acc
    return y


def lowpass_fast(x, cutoff):
    """Moving-average low-pass (cheap, good enough for noise shaping)."""
    k = max(1, int(RATE / cutoff / 2))
    kernel = np.ones(k) / k
    return np.convolve(x, kernel, mode="same")


def mix_into(buf, sig, start):
    s = int(round(start * RATE)) if isinstance(start, float) else int(start)
    e = min(len(buf), s + len(sig))
    if e > s:
        buf[s:e] += sig[:e - s]


def mix_circular(buf, sig, start):
    """Adds sig at start, wrapping what passes the end round to the beginning (loops)."""
    s = int(round(start * RATE)) if isinstance(start, float) else int(start)
    n = len(buf)
    idx = (s + np.arange(len(sig))) % n
    np.add.at(buf, idx, sig)


def echo(x, delay, feedback=0.35, taps=4, circular=False):
    out = x.copy()
    d = int(delay * RATE)
    g = 1.0
    for k in range(1, taps + 1):
        g *= feedback
        if circular:
            out += g * np.roll(x, d * k)
        else:
            out[d * k:] += g * x[:len(x) - d * k] if d * k < len(x) else 0
    return out


def taper(x, ms=2.0):
    n = max(2, int(ms / 1000 * RATE))
    w = 0.5 - 0.5 * np.cos(np.linspace(0, np.pi, n))
    y = x.copy()
    y[:n] *= w
    y[-n:] *= w[::-1]
    y[0] = 0.0
    y[-1] = 0.0
    return y


def normalise(x, peak=PEAK):
    m = np.max(np.abs(x))
    return x if m == 0 else x * (peak / m)


def write_wav(path, x):
    data = np.clip(x, -1, 1)
    pcm = (data * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def write_ogg(oggenc, root, rel, x, quality=4, loop=False, peak_db=-3.0):
    """A loop is written as it is (it already starts at a zero crossing and wraps round
    continuously); anything else gets a short fade at both ends. peak_db sets the loudness:
    sounds heard very often sit lower than the rest."""
    x = np.asarray(x, float)
    x = normalise(x if loop else taper(x), min(PEAK, 10 ** (peak_db / 20)))
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, wav = tempfile.mkstemp(suffix=".wav")
    os.close(fd)
    try:
        write_wav(wav, x)
        tmp = path + ".tmp.ogg"
        subprocess.run([oggenc, "-Q", "-q", str(quality), "-o", tmp, wav], check=True)
        os.replace(tmp, path)
    finally:
        os.unlink(wav)
    return path
