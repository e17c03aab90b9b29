#!/usr/bin/env python3
"""One random source: every draw comes from engine::Random (src/engine/random.*).

Finds std::random_device, rand()/srand() and standard random engines anywhere else in the
sources, tests and benchmarks, and fails with the file and line. A subsystem that needs its own
stream holds an engine::Random seeded from engine::Random::Global().

Usage: check_random.py [ROOT]   (exits 1 on a finding)
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
allowed = {os.path.join("src", "engine", "random.hpp"), os.path.join("src", "engine", "random.cpp")}
patterns = [
    (re.compile(r"\brandom_device\b"), "std::random_device"),
    (re.compile(r"(?<![\w.:>])s?rand\s*\("), "rand()"),
    (re.compile(r"\b(?:mt19937(?:_64)?|minstd_rand0?|default_random_engine|ranlux\w*|knuth_b|"
                r"linear_congruential_engine|mersenne_twister_engine|subtract_with_carry_engine|"
                r"independent_bits_engine|shuffle_order_engine|discard_block_engine)\b"), "a standard random engine"),
    (re.compile(r"\b(?:arc4random|drand48|lrand48|random_r|getrandom)\s*\("), "a C library random source"),
    # Hand-rolled generators: splitmix/xorshift/PCG/LCG constants.
    (re.compile(r"0x9E3779B97F4A7C15|0xBF58476D1CE4E5B9|0x5851F42D4C957F2D|6364136223846793005|\b1103515245\b",
                re.IGNORECASE), "an ad-hoc random engine"),
]


def strip_comments(line, state):
    out, i = [], 0
    while i < len(line):
        if state["block"]:
            j = line.find("*/", i)
            if j < 0:
                return "".join(out)
            state["block"] = False
            i = j + 2
        elif line.startswith("//", i):
            break
        elif line.startswith("/*", i):
            state["block"] = True
            i += 2
        elif line[i] == '"':
            j = i + 1
            while j < len(line) and line[j] != '"':
                j += 2 if line[j] == "\\" else 1
            out.append('""')
            i = j + 1
        else:
            out.append(line[i])
            i += 1
    return "".join(out)


findings = []
for top in ("src", "tests", "bench"):
    for d, _, files in os.walk(os.path.join(root, top)):
        for f in sorted(files):
            if not f.endswith((".hpp", ".cpp", ".h", ".cc")):
                continue
            path = os.path.join(d, f)
            rel = os.path.relpath(path, root)
            if rel in allowed:
                continue
            state = {"block": False}
            with open(path, encoding="utf-8", errors="replace") as fh:
                for n, raw in enumerate(fh, 1):
                    code = strip_comments(raw, state)
                    for rx, what in patterns:
                        if rx.search(code):
                            findings.append(f"{rel}:{n}: {what}; draw from engine::Random (or one seeded from it)")
for line in findings:
    print(line)
if findings:
    print(f"random check: {len(findings)} finding(s)")
    sys.exit(1)
print("random check: clean")
