#!/usr/bin/env python3
"""Writes the placeholder sounds of the audio bank (assets/audio/clips/*.wav) and the Ogg
Vorbis sample of the decoder tests (tests/data/audio/tone440.ogg, needs oggenc from
vorbis-tools). The output is deterministic; run it again after changing a sound."""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def envelope(i, n, attack=0.01, release=0.3):
    t = i / n
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (1.0 - t) / release) if release > 0 else 1.0
    return a * r


def tone(freqs, seconds, level=0.5, attack=0.01, release=0.3):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        f = freqs[min(len(freqs) - 1, i * len(freqs) // n)]
        out.append(level * envelope(i, n, attack, release) * math.sin(2 * math.pi * f * i / RATE))
    return out


def sweep(f0, f1, seconds, level=0.5):
    n = int(RATE * seconds)
    phase, out = 0.0, []
    for i in range(n):
        f = f0 + (f1 - f0) * i / n
        phase += 2 * math.pi * f / RATE
        out.append(level * envelope(i, n, 0.02, 0.4) * math.sin(phase))
    return out


def noise(seconds, level=0.4, seed=1, decay=True):
    rng = random.Random(seed)
    n = int(RATE * seconds)
    return [level * (1 - i / n if decay else 1) * envelope(i, n, 0.005, 0.1) * rng.uniform(-1, 1) for i in range(n)]


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def write_wav(path, samples, rate=RATE):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


SOUNDS = {
    "select.wav": tone([880], 0.12),
    "deny.wav": tone([220, 180], 0.25, level=0.45),
    "hit_electronic.wav": mix(noise(0.15, 0.3, seed=2), tone([1200], 0.15, 0.3)),
    "new_objective.wav": tone([660, 880, 990], 0.45),
    "set_attachment.wav": noise(0.08, 0.5, seed=3),
    "equip.wav": mix(noise(0.2, 0.35, seed=4), tone([140], 0.2, 0.3)),
    "death_interrupt.wav": sweep(440, 180, 0.5),
    "music_loop.wav": mix(tone([220], 2.0, 0.2, 0.0, 0.0), tone([277.18], 2.0, 0.15, 0.0, 0.0),
                          tone([329.63], 2.0, 0.15, 0.0, 0.0)),
    "loop_tail.wav": tone([330], 0.3, 0.3),
    "end_preparation.wav": tone([523.25, 659.25], 0.4, 0.45),
    "round_tension.wav": mix(tone([110], 1.5, 0.25, 0.0, 0.0), tone([116.54], 1.5, 0.2, 0.0, 0.0)),
    "music_loop2.wav": mix(tone([196], 2.5, 0.2, 0.0, 0.0), tone([246.94], 2.5, 0.15, 0.0, 0.0)),
    "vo_announcer.wav": mix(tone([180, 200, 170], 0.9, 0.35), noise(0.9, 0.05, seed=5)),
    "vo_operator.wav": mix(tone([240, 260], 0.6, 0.35), noise(0.6, 0.05, seed=6)),
    "end_match.wav": mix(tone([392, 523.25], 1.2, 0.3), tone([659.25], 1.2, 0.2)),
}


def main():
    clips = os.path.join(ROOT, "assets", "audio", "clips")
    os.makedirs(clips, exist_ok=True)
    for name, samples in SOUNDS.items():
        write_wav(os.path.join(clips, name), samples)
    oggenc = shutil.which("oggenc")
    if not oggenc:
        print("oggenc not found; the Ogg test sample was left as it is", file=sys.stderr)
        return
    data = os.path.join(ROOT, "tests", "data", "audio")
    os.makedirs(data, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "tone440.wav")
        write_wav(src, tone([440], 0.5, 0.5, 0.0, 0.0), rate=44100 // 2)
        subprocess.run([oggenc, "-Q", "--serial", "1", "-q", "4", "-o", os.path.join(data, "tone440.ogg"), src],
                       check=True)


if __name__ == "__main__":
    main()
