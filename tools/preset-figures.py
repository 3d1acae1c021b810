#!/usr/bin/python3
"""Measures every factory preset with ferrowind-analyze and writes what the
docs show of them: a response plot a preset (docs/images/presets/SLUG.png, at
-40 and -18 dBFS), the table of docs/presets.md (between its
"<!-- preset-figures: begin table -->" and "end table" markers) and the
README's list of the bank (between "begin bank" and "end bank").

Run it after changing presets/factory.bank, the signal core or the analyser,
from anywhere:
    /usr/bin/python3 tools/preset-figures.py
It builds the release preset's analyser and plug-in first."""
import csv
import math
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.chdir(root)
subprocess.run(["cmake", "--preset", "release"], check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", "--preset", "release", "-j", "4", "--target", "ferrowind-analyze",
                "ferrowind_vst"], check=True, stdout=subprocess.DEVNULL)
analyze = os.path.join(root, "build/release/bin/ferrowind-analyze")
images = "docs/images/presets"
os.makedirs(images, exist_ok=True)
notice = "<!-- Made by tools/preset-figures.py; edit that script or presets/factory.bank, not these lines. -->"


def read_bank(path):
    """The bank file's presets in order: name, category, description and the
    parameters each moves, as the file gives them."""
    presets = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            presets.append({"name": line[1:-1], "moved": []})
            continue
        key, value = (part.strip() for part in line.split("=", 1))
        if key in ("category", "description"):
            presets[-1][key] = value
        else:
            presets[-1]["moved"].append((key, value))
    return presets


def slug(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def measure(preset, work):
    name = preset["name"]
    base = os.path.join(work, slug(name))
    run = lambda *args: subprocess.run([analyze, "--quiet", "--preset", name, *args], check=True)
    run("--response", "--level", "-40", "--level", "-18", os.path.join(images, slug(name) + ".png"))
    run("--response", "--level", "-40", "--level", "-18", base + "-response.csv")
    run("--harmonics", "--level", "-18", base + "-harmonics.csv")
    with open(base + "-response.csv", newline="") as f:
        rows = [r for r in csv.DictReader(f) if float(r["frequency_hz"]) <= 20000]
    curve = [(float(r["frequency_hz"]), float(r["gain_db_at_-18_dbfs"])) for r in rows]
    quiet = min(rows, key=lambda r: abs(math.log(float(r["frequency_hz"]) / 1000)))
    with open(base + "-harmonics.csv", newline="") as f:
        harmonics = list(csv.DictReader(f))
    gain = float(harmonics[0]["level_dbfs"]) + 18
    power = sum(10 ** (float(h["level_db"]) / 10) for h in harmonics[1:10])
    low, high = min(curve, key=lambda p: p[1]), max(curve, key=lambda p: p[1])
    return {
        "quiet": float(quiet["gain_db_at_-40_dbfs"]),
        "gain": gain,
        "thd": 100 * math.sqrt(power),
        "third": float(harmonics[2]["level_db"]),
        "low": low,
        "high": high,
    }


def hz(f):
    return f"{f / 1000:.1f} kHz" if f >= 1000 else f"{f:.0f} Hz"


def percent(p):
    return f"{p:.2g} %" if p < 10 else f"{p:.0f} %"


def replace_block(path, name, text):
    content = open(path, encoding="utf-8").read()
    begin, end = f"<!-- preset-figures: begin {name} -->", f"<!-- preset-figures: end {name} -->"
    if begin not in content or end not in content:
        sys.exit(f"{path} has no {begin} ... {end} block")
    head, rest = content.split(begin, 1)
    _, tail = rest.split(end, 1)
    open(path, "w", encoding="utf-8").write(f"{head}{begin}\n{notice}\n\n{text}\n{end}{tail}")


presets = read_bank("presets/factory.bank")
with tempfile.TemporaryDirectory() as work, ThreadPoolExecutor(4) as pool:
    results = list(pool.map(lambda p: measure(p, work), presets))

table = ["| Preset | Category | Parameters moved (the others at 0.5) | Gain at 1 kHz, -40 dBFS | Gain at 1 kHz, "
         "-18 dBFS | THD at -18 dBFS | 3rd harmonic | Response at -18 dBFS, 20 Hz to 20 kHz |",
         "|---|---|---|---|---|---|---|---|"]
for preset, r in zip(presets, results):
    moved = ", ".join(f"{k} {v}" for k, v in preset["moved"])
    table.append(f"| {preset['name']} | {preset['category']} | {moved} | {r['quiet']:+.1f} dB | {r['gain']:+.1f} dB | "
                 f"{percent(r['thd'])} | {r['third']:.0f} dB | {r['low'][1]:+.1f} dB ({hz(r['low'][0])}) to "
                 f"{r['high'][1]:+.1f} dB ({hz(r['high'][0])}) |")
plots = []
for preset in presets:
    plots.append(f"**{preset['name']}** ({preset['category']}): {preset['description']}.\n\n"
                 f'<img src="images/presets/{slug(preset["name"])}.png" width="480" '
                 f'alt="The response of {preset["name"]} at -40 and -18 dBFS">\n')
replace_block("docs/presets.md", "table", "\n".join(table) + "\n\n" + "\n".join(plots))

bank = [f"- **{p['name']}** ({p['category']}): {p['description']}." for p in presets]
replace_block("README.md", "bank", "\n".join(bank) + "\n")
print(f"measured {len(presets)} presets into docs/presets.md, {images}/ and the README's list")
