#!/usr/bin/python3
"""check_distinct.py ANALYZE BANK WORK

Measures every factory preset with ferrowind-analyze --preset NAME (the
response at -40 and -18 dBFS, 12 tones an octave, 48 kHz) and fails when two
presets lie within 1 dB of each other at every tone and level: each preset
must sound different from every other somewhere."""
import csv
import itertools
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

analyze, bank, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
names = re.findall(r"^\[(.*)\]$", open(bank, encoding="utf-8").read(), re.M)


def measure(name):
    out = os.path.join(work, re.sub(r"\W+", "-", name) + ".csv")
    subprocess.run([analyze, "--quiet", "--preset", name, "--response", "--level", "-40", "--level", "-18",
                    "--per-octave", "12", out], check=True)
    with open(out, newline="") as f:
        rows = list(csv.DictReader(f))
    return [(float(r["frequency_hz"]), level, float(r[f"gain_db_at_{level}_dbfs"]))
            for r in rows for level in ("-40", "-18")]


with ThreadPoolExecutor(4) as pool:
    curves = dict(zip(names, pool.map(measure, names)))

failures = []
for a, b in itertools.combinations(names, 2):
    gap, at = max((abs(x[2] - y[2]), x) for x, y in zip(curves[a], curves[b]))
    if gap < 1.0:
        failures.append(f"'{a}' and '{b}' lie within {gap:.2f} dB of each other everywhere "
                        f"(the largest gap at {at[0]:.0f} Hz, {at[1]} dBFS)")
for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
closest = min((max(abs(x[2] - y[2]) for x, y in zip(curves[a], curves[b])), a, b)
              for a, b in itertools.combinations(names, 2))
print(f"ok: {len(names)} presets; the closest two, '{closest[1]}' and '{closest[2]}', differ by up to "
      f"{closest[0]:.1f} dB")
