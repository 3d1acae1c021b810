#!/usr/bin/python3
"""Frames per second of the Python module's Ferrowind.process against the
core benchmark's, on one core: the core benchmark's stereo cases (11 and 15
stages, blocks of 1024 frames, through the processor this CPU selects) and
the same work through the module, 32-bit and 64-bit, in C and Fortran
order, each the median of several rounds. The goal is at least 95 % of the
core's rate. The machine's load is printed first: other work on a shared
machine lowers both figures, the module's round by round.

    /usr/bin/python3 bench/python_bench.py [BUILD_DIR] [CPU]

BUILD_DIR defaults to build/release (its python/ folder and bin/core_bench);
the process is pinned to CPU (default: the last one it may run on).
"""

import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release"))
sys.path.insert(0, os.path.join(build, "python"))

import numpy as np  # noqa: E402

import ferrowind  # noqa: E402

cpu = int(sys.argv[2]) if len(sys.argv) > 2 else max(os.sched_getaffinity(0))
os.sched_setaffinity(0, {cpu})

BLOCK = 1024
FRAMES = 1024 * 256  # a call: about six seconds of 44.1 kHz audio
ROUNDS = 7


def core_rates():
    """The core benchmark's frames per second (medians), by case, for the
    selected processor, read from the table it prints after its run."""
    pattern = f"stereo_(float|double)/(11|15)/{BLOCK}/"
    out = subprocess.run(["taskset", "-c", str(cpu), os.path.join(build, "bin", "core_bench"),
                          f"--benchmark_filter={pattern}", "--benchmark_repetitions=5",
                          "--benchmark_min_time=0.3"], check=True, capture_output=True, text=True).stdout
    lines = out[out.index("frames per second, and as a multiple"):].splitlines()
    header = lines[1].split()
    index = header.index(ferrowind.PROCESSOR)  # each row's cells line up with the header's words
    rates = {}
    for line in lines[2:]:
        cells = line.split()
        if len(cells) > index and cells[0].startswith("stereo_") and int(cells[2]) == BLOCK:
            rates[(cells[0], int(cells[1]))] = float(cells[index])
    return rates


def module_rate(dtype, stages, order):
    """The median frames per second of ROUNDS calls on FRAMES frames, as the
    core benchmark's table gives the median of its repetitions."""
    rng = np.random.default_rng(1)
    samples = (rng.uniform(-0.5, 0.5, (2, FRAMES))).astype(dtype)
    samples = np.asfortranarray(samples) if order == "F" else samples
    out = np.empty_like(samples)
    fw = ferrowind.Ferrowind(44100, satan=1.0 if stages == 15 else 0.5)
    fw.process(samples, out=out, block_size=BLOCK)  # warm the caches and the pages
    rates = []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        fw.process(samples, out=out, block_size=BLOCK)
        rates.append(FRAMES / (time.perf_counter() - start))
    return sorted(rates)[ROUNDS // 2]


def main():
    print(f"load average {' '.join(f'{x:.2f}' for x in os.getloadavg())} on {os.cpu_count()} cores; "
          f"pinned to CPU {cpu}; processor {ferrowind.PROCESSOR}; blocks of {BLOCK} frames")
    core = core_rates()
    print(f"{'case':24} {'core frames/s':>14} {'module C':>12} {'ratio':>7} {'module F':>12} {'ratio':>7}")
    worst = None
    for path, dtype in (("stereo_float", np.float32), ("stereo_double", np.float64)):
        for stages in (11, 15):
            reference = core[(path, stages)]
            c = module_rate(dtype, stages, "C")
            f = module_rate(dtype, stages, "F")
            print(f"{path + '/' + str(stages):24} {reference:14.0f} {c:12.0f} {c / reference:7.1%} "
                  f"{f:12.0f} {f / reference:7.1%}")
            worst = min(x for x in (worst, c / reference, f / reference) if x is not None)
    print(f"lowest ratio {worst:.1%} (goal: at least 95 %)")


if __name__ == "__main__":
    main()
