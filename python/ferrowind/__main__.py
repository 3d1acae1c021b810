"""python3 -m ferrowind: ferrowind-render's command line on the linked core.

    python3 -m ferrowind [options] INPUT OUTPUT
    python3 -m ferrowind [options] --out-dir DIR INPUT...

The options are the renderer's where they apply to the core (there is no
plug-in to load, so no --plugin, --list or presets), plus --seed and
--scheduler. Exit status: 0 when every file was written, 1 when one could
not be, 2 for a malformed command line.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import sys

import ferrowind
import ferrowind.dask


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog="python3 -m ferrowind",
        description="Runs audio files through Ferrowind's processing, bit for bit as ferrowind-render does "
                    "with the Ferrowind plug-in, and writes the results.",
        epilog=f"ferrowind {ferrowind.__version__}; parameters: {', '.join(ferrowind.PARAMETERS)}")
    p.add_argument("files", nargs="*", metavar="FILE", help="INPUT OUTPUT, or with --out-dir the inputs")
    p.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                   help="set a parameter, by its symbol, its name (any letter case) or its index, to a VALUE "
                        "from 0 to 1; may be repeated")
    p.add_argument("--block", type=int, default=ferrowind.DEFAULT_BLOCK_SIZE, metavar="N",
                   help=f"frames per processing call (default {ferrowind.DEFAULT_BLOCK_SIZE})")
    p.add_argument("--double", action="store_true", help="process 64-bit samples")
    p.add_argument("--bits", metavar="16|24|32f|64f", help="output samples (default 32f; 24 for FLAC)")
    p.add_argument("--type", metavar="wav|aiff|flac|raw", help="the output's format, over its extension")
    p.add_argument("--rate", type=int, metavar="HZ", help="raw input: its sample rate")
    p.add_argument("--channels", type=int, metavar="1|2", help="raw input: its channels")
    p.add_argument("--encoding", metavar="ENC", help="raw input: signed-integer, unsigned-integer, "
                                                     "floating-point, a-law or u-law")
    p.add_argument("--input-bits", type=int, metavar="N", help="raw input: bits a sample")
    p.add_argument("--overwrite-input", action="store_true", help="let OUTPUT replace INPUT")
    p.add_argument("--force", action="store_true", help="replace a write-protected OUTPUT")
    p.add_argument("--out-dir", metavar="DIR", help="render each INPUT into DIR under its own name")
    p.add_argument("--suffix", default="", metavar="TEXT", help="with --out-dir: add TEXT to each name")
    p.add_argument("--jobs", type=int, metavar="N", help="with --out-dir: files rendered at once on this "
                                                         "machine (default: one per core)")
    p.add_argument("--scheduler", metavar="ADDRESS", help="with --out-dir: render on the Dask cluster whose "
                                                          "scheduler is at ADDRESS (tcp://HOST:8786)")
    p.add_argument("--mix", type=float, metavar="P", help="P per cent of processed signal, the rest the dry input")
    p.add_argument("--gain", type=float, metavar="DB", help="raise (or lower) the result by DB decibels")
    p.add_argument("--match-loudness", action="store_true", help="scale the result to the input's loudness")
    p.add_argument("--seed", type=int, default=ferrowind.DEFAULT_SEED,
                   help="seed of the noise words (default: the renderer's)")
    p.add_argument("--quiet", action="store_true", help="no progress bar and no summary lines")
    p.add_argument("--version", action="version", version=f"ferrowind {ferrowind.__version__}")
    return p


def _parameter(name: str) -> str:
    """A --set name as a symbol: a symbol, a name in any letter case, or an index."""
    for symbol, display in zip(ferrowind.PARAMETERS, ferrowind.PARAMETER_NAMES):
        if name == symbol or name.lower() == display.lower():
            return symbol
    if name.isdigit() and int(name) < len(ferrowind.PARAMETERS):
        return ferrowind.PARAMETERS[int(name)]
    raise ValueError(f"--set: no parameter is named {name!r} (the parameters are "
                     f"{', '.join(ferrowind.PARAMETERS)})")


def _settings(texts) -> dict:
    values = {}
    for text in texts:
        name, equals, value = text.rpartition("=")
        if not equals or not name:
            raise ValueError(f"--set takes NAME=VALUE, not {text!r}")
        try:
            number = float(value)
        except ValueError:
            number = float("nan")
        if not 0.0 <= number <= 1.0:
            raise ValueError(f"--set {text}: the value must be a number from 0 to 1")
        values[_parameter(name)] = number
    return values


def main(argv=None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    try:
        parameters = _settings(args.set)
    except ValueError as error:
        parser.error(str(error))
    options = dict(block_size=args.block, double=args.double, bits=args.bits, type=args.type, rate=args.rate,
                   channels=args.channels, encoding=args.encoding, input_bits=args.input_bits,
                   overwrite_input=args.overwrite_input, force=args.force, mix=args.mix, gain=args.gain,
                   match_loudness=args.match_loudness, seed=args.seed, **parameters)
    if args.out_dir is None:
        if args.jobs is not None or args.suffix or args.scheduler:
            parser.error("--jobs, --suffix and --scheduler go with --out-dir only")
        if len(args.files) != 2:
            parser.error("give INPUT OUTPUT, or --out-dir DIR INPUT...")
        try:
            result = ferrowind.render_file(*args.files, progress=not args.quiet, **options)
        except ValueError as error:
            parser.error(str(error))
        except ferrowind.RenderError as error:
            print(f"ferrowind: {error}", file=sys.stderr)
            return 1
        if not args.quiet:
            kind = "mono" if result.channels == 1 else "stereo"
            print(f"wrote {result.seconds:.2f} s of {kind} to {os.path.abspath(args.files[1])}", file=sys.stderr)
        return 0

    if not args.files:
        parser.error("--out-dir needs at least one INPUT")
    if args.jobs is not None and args.jobs < 1:
        parser.error("--jobs takes a whole number from 1")
    try:
        if args.scheduler:
            import distributed
            with distributed.Client(args.scheduler) as client:
                rows = ferrowind.dask.render_files(args.files, args.out_dir, client=client, suffix=args.suffix,
                                                   progress=not args.quiet, **options)
        else:
            rows = _render_here(args, options)
    except ValueError as error:
        parser.error(str(error))
    except ferrowind.RenderError as error:
        print(f"ferrowind: {error}", file=sys.stderr)
        return 1
    failed = [row for row in rows if row.error is not None]
    for row in failed:
        print(f"ferrowind: {row.error}", file=sys.stderr)
    if not args.quiet:
        print(f"wrote {len(rows) - len(failed)} of {len(rows)} files to {os.path.abspath(args.out_dir)}",
              file=sys.stderr)
    return 1 if failed else 0


def _render_here(args, options):
    """The batch on this machine's threads (the renderer's work holds no Python lock)."""
    batch = ferrowind.dask
    paths = batch.expand_inputs(args.files)
    if not os.path.isdir(args.out_dir):
        raise ValueError(f"the output directory {args.out_dir!r} does not exist or is not a directory")
    outputs = [ferrowind.output_path(path, args.out_dir, args.suffix, args.type) for path in paths]
    ferrowind._check_file_roles(paths, outputs, args.overwrite_input, args.force)
    jobs = args.jobs or len(os.sched_getaffinity(0))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(lambda pair: batch._render_one(*pair, options), zip(paths, outputs)))


if __name__ == "__main__":
    sys.exit(main())
