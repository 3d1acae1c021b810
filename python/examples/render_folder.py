#!/usr/bin/python3
"""Render a folder of audio files with Ferrowind on a Dask cluster, and
print a table of what happened.

    /usr/bin/python3 render_folder.py 'samples/*.wav' rendered/ --set hell=0.7
    /usr/bin/python3 render_folder.py 'samples/*.wav' rendered/ --scheduler tcp://head:8786

Without --scheduler a LocalCluster on this machine does the work (--workers
processes). With one, every worker must have the package installed and see
the same paths (shared storage); see ferrowind.dask's documentation.

It also shows the array interface: a stream processed in chunks gives the
samples it gives in one call.
"""

import argparse
import sys

import numpy as np

import ferrowind
import ferrowind.dask


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("inputs", help="a glob pattern (quote it) or a file")
    parser.add_argument("out_dir")
    parser.add_argument("--set", action="append", default=[], metavar="SYMBOL=VALUE")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=4, help="LocalCluster worker processes (default 4)")
    args = parser.parse_args()
    parameters = {name: float(value) for name, value in (s.split("=", 1) for s in args.set)}

    client = None
    if args.scheduler:
        import distributed
        client = distributed.Client(args.scheduler)
    results = ferrowind.dask.render_files(args.inputs, args.out_dir, client=client, workers=args.workers,
                                          bits="32f", progress=sys.stderr.isatty(), **parameters)
    print(ferrowind.dask.format_table(results))

    # The same processing on arrays: one object a stream, fed in chunks of
    # any size, remembers the signal between them.
    tone = np.sin(2 * np.pi * 440 * np.arange(48000) / 48000).astype(np.float32)
    stereo = np.stack([tone, 0.5 * tone])
    whole = ferrowind.Ferrowind(48000, **parameters).process(stereo)
    stream = ferrowind.Ferrowind(48000, **parameters)
    chunks = [stream.process(stereo[:, i:i + 1234]) for i in range(0, stereo.shape[1], 1234)]
    print("chunks and whole agree:", np.array_equal(np.concatenate(chunks, axis=1), whole))
    done = [r for r in results if r.error is None]
    return 1 if len(done) < len(results) else 0


if __name__ == "__main__":
    sys.exit(main())
