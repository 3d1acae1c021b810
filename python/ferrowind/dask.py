"""Render many files on a Dask cluster, one task a file.

    >>> from ferrowind.dask import render_files
    >>> results = render_files("library/*.wav", "rendered", hell=0.7)  # doctest: +SKIP
    >>> print(format_table(results))                                    # doctest: +SKIP

Without a client, render_files starts a ``distributed.LocalCluster`` of
worker processes on this machine (one a core, one thread each) and closes it
afterwards. Each output is what ``ferrowind-render`` or
``ferrowind.render_file`` writes for that file alone, byte for byte: every
task starts from a fresh object with the same seed. A file that fails is
reported in its row and the others finish.

On a real cluster
-----------------
1. Start a scheduler and workers (``dask scheduler``, then
   ``dask worker tcp://SCHEDULER:8786 --nworkers N --nthreads 1`` on each
   machine; one thread a worker process, as the module's work holds no
   Python lock, is the simplest layout, or several threads a process).
2. Install the package on every worker as on the client: the Debian
   package ``python3-ferrowind`` (or ``pip install --no-build-isolation .``
   from the source tree), the same version everywhere.
3. Put inputs and outputs on storage every worker mounts at the same path
   (NFS, a cluster file system), and give absolute paths: tasks carry path
   names, not audio. Each output is written under a temporary name in its
   own directory and renamed when complete, so a reader never sees half a
   file.
4. Pass the client: ``render_files(paths, "/shared/out",
   client=Client("tcp://SCHEDULER:8786"))``.
"""

from __future__ import annotations

import glob as _glob
import os
import time
from typing import Iterable, List, NamedTuple, Optional, Sequence, Union

import ferrowind

__all__ = ["FileResult", "expand_inputs", "format_table", "render_files"]


class FileResult(NamedTuple):
    """One row of a batch: the input, where it went, the frames rendered,
    the seconds its render took on its worker, and the error (None when the
    file was written)."""

    path: str
    output: str
    frames: int
    seconds: float
    error: Optional[str]


def expand_inputs(inputs: Union[str, os.PathLike, Iterable[Union[str, os.PathLike]]]) -> List[str]:
    """A glob pattern (a str holding *, ? or [) as its sorted matches, a single
    path as itself, any other iterable as its paths in order; each made
    absolute, as workers elsewhere need."""
    if isinstance(inputs, (str, os.PathLike)):
        pattern = os.fspath(inputs)
        if _glob.has_magic(pattern):
            names = sorted(_glob.glob(pattern, recursive=True))
            if not names:
                raise ValueError(f"no file matches {pattern!r}")
        else:
            names = [pattern]
    else:
        names = [os.fspath(name) for name in inputs]
    if not names:
        raise ValueError("no input files")
    return [os.path.abspath(name) for name in names]


def _render_one(path: str, output: str, options: dict) -> FileResult:
    """One task: runs on a worker, never raises for the file's own faults."""
    start = time.perf_counter()
    try:
        result = ferrowind.render_file(path, output, **options)
    except (ferrowind.RenderError, ValueError, TypeError, OSError) as error:
        return FileResult(path, output, 0, time.perf_counter() - start, str(error))
    return FileResult(path, output, result.frames, time.perf_counter() - start, None)


def render_files(
    inputs,
    out_dir,
    *,
    client=None,
    suffix: str = "",
    type: Optional[str] = None,
    progress: bool = True,
    workers: Optional[int] = None,
    **options,
) -> List[FileResult]:
    """Render every input into ``out_dir`` under its own name (plus
    ``suffix``, before the extension; ``type`` picks the output format and
    its extension), as ``ferrowind-render --out-dir``, one Dask task a file.

    ``inputs`` is a list of paths or a glob pattern. ``client`` is a
    ``distributed.Client``; without one a LocalCluster of ``workers`` worker
    processes (default: one a core) runs the batch and is closed afterwards.
    ``progress`` shows Dask's own progress bar while the tasks run. The other
    options and the parameters are render_file's (``hell=0.7``,
    ``block_size``, ``double``, ``bits``...).

    Returns one FileResult a file, in input order. Before any task runs,
    raises RenderError when two inputs would write one output or an output
    would replace an input, and ValueError for a malformed option or an
    ``out_dir`` that is not a directory.
    """
    paths = expand_inputs(inputs)
    out_dir = os.path.abspath(os.fspath(out_dir))
    if not os.path.isdir(out_dir):
        raise ValueError(f"the output directory {out_dir!r} does not exist or is not a directory")
    outputs = [ferrowind.output_path(path, out_dir, suffix, type) for path in paths]
    ferrowind._check_file_roles(paths, outputs, bool(options.get("overwrite_input", False)),
                                bool(options.get("force", False)))
    if type is not None:
        options["type"] = type
    # Checked here once, so that a mistyped option fails now rather than in every task.
    ferrowind._check_arguments(ferrowind._renderer_arguments(
        paths[0], outputs[0], **{k: v for k, v in options.items() if k not in ferrowind.PARAMETERS and k != "seed"}))

    import distributed

    own_cluster = None
    if client is None:
        own_cluster = distributed.LocalCluster(
            n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
            dashboard_address=":0")
        client = distributed.Client(own_cluster)
    try:
        futures = [client.submit(_render_one, path, output, options, pure=False,
                                 key=f"ferrowind-{index}-{os.path.basename(path)}")
                   for index, (path, output) in enumerate(zip(paths, outputs))]
        if progress:
            distributed.progress(futures)
        rows = []
        for path, output, future in zip(paths, outputs, futures):
            try:
                rows.append(future.result())
            except Exception as error:  # the task itself failed: a lost worker, say
                rows.append(FileResult(path, output, 0, 0.0, f"{error.__class__.__name__}: {error}"))
        return rows
    finally:
        if own_cluster is not None:
            client.close()
            own_cluster.close()


def format_table(results: Sequence[FileResult]) -> str:
    """The rows as an aligned text table, failing files' errors in full."""
    header = ("path", "frames", "seconds", "error")
    rows = [(r.path, str(r.frames), f"{r.seconds:.3f}", r.error or "") for r in results]
    widths = [max(len(h), *(len(row[i]) for row in rows)) if rows else len(h) for i, h in enumerate(header)]
    lines = ["  ".join(cell.ljust(w) for cell, w in zip(header, widths)).rstrip()]
    lines += ["  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip() for row in rows]
    return "\n".join(lines)
