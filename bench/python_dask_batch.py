#!/usr/bin/python3
"""How much faster ferrowind.dask renders a batch on a LocalCluster of N
worker processes than on one: 64 one-minute stereo files (44100 Hz, 16-bit
noise) through the module at its defaults, 32-bit float output, each
cluster size run three times and the middle time kept; the goal is at least
0.7 N times the rate of one worker. The machine's load is printed before
each run, since other work on a shared machine slows the larger clusters
most.

    /usr/bin/python3 bench/python_dask_batch.py [BUILD_DIR] [N...]

BUILD_DIR defaults to build/release (its python/ folder); N to 1, 4 and 8.
"""

import os
import shutil
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release"))
sizes = [int(n) for n in sys.argv[2:]] or [1, 4, 8]
# The workers are other processes: they find the package on PYTHONPATH.
os.environ["PYTHONPATH"] = os.path.join(build, "python") + os.pathsep + os.environ.get("PYTHONPATH", "")
sys.path.insert(0, os.path.join(build, "python"))

import distributed  # noqa: E402
import numpy as np  # noqa: E402

import ferrowind  # noqa: E402
import ferrowind.dask  # noqa: E402

FILES, SECONDS, RATE = 64, 60, 44100


def make_inputs(folder):
    rng = np.random.default_rng(5)
    for i in range(FILES):
        raw = os.path.join(folder, "noise.raw")
        rng.integers(-20000, 20000, (SECONDS * RATE, 2), dtype="<i2").tofile(raw)
        # --mix 0: the file holds the input unprocessed.
        ferrowind.render_file(raw, os.path.join(folder, f"take{i:02}.wav"), rate=RATE, channels=2,
                              encoding="signed-integer", bits="16", mix=0)
        os.remove(raw)


def seconds_for(workers, inputs, out):
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        times = []
        for _ in range(3):
            shutil.rmtree(out, ignore_errors=True)
            os.mkdir(out)
            load = " ".join(f"{x:.2f}" for x in os.getloadavg())
            start = time.perf_counter()
            rows = ferrowind.dask.render_files(inputs, out, client=client, progress=False)
            times.append(time.perf_counter() - start)
            failed = [r for r in rows if r.error]
            if failed:
                sys.exit(f"{len(failed)} files failed: {failed[0].error}")
            print(f"  {workers} workers: {times[-1]:.2f} s (load average before: {load})", flush=True)
        return sorted(times)[1]


def main():
    work = tempfile.mkdtemp(prefix="ferrowind-dask-batch-")
    try:
        inputs = os.path.join(work, "in")
        os.mkdir(inputs)
        print(f"making {FILES} files of {SECONDS} s of stereo noise in {inputs}", flush=True)
        make_inputs(inputs)
        paths = os.path.join(inputs, "*.wav")
        results = {n: seconds_for(n, paths, os.path.join(work, "out")) for n in sizes}
        one = results.get(1)
        print(f"{'workers':>7} {'seconds':>8} {'speed-up':>9} {'per worker':>10}")
        for n, t in results.items():
            speedup = one / t if one else float("nan")
            print(f"{n:7} {t:8.2f} {speedup:9.2f} {speedup / n:10.2f}")
        print(f"{os.cpu_count()} cores; load average now {' '.join(f'{x:.2f}' for x in os.getloadavg())}; "
              "goal: speed-up at least 0.7 N")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
