"""Ferrowind, the multi-stage saturating equaliser, for numpy arrays and files.

    >>> import numpy as np, ferrowind
    >>> fw = ferrowind.Ferrowind(48000, hell=0.7, satan=0.25)
    >>> wet = fw.process(np.zeros((2, 4800), dtype=np.float32))
    >>> ferrowind.render_file("in.wav", "out.wav", hell=0.7)   # doctest: +SKIP

A fresh Ferrowind gives, bit for bit, what ferrowind-render writes for the
same samples, settings and block size: float32 arrays take the plug-in's
32-bit path (processReplacing), float64 arrays its 64-bit one (--double).
ferrowind.dask renders many files on a Dask cluster.
"""

from __future__ import annotations

import numbers
import os
from dataclasses import dataclass
from typing import Optional

from ._ferrowind import (
    DEFAULT_BLOCK_SIZE,
    DEFAULT_SEED,
    MAXIMUM_BLOCK_SIZE,
    PARAMETER_NAMES,
    PARAMETERS,
    PROCESSOR,
    STATE_SIZE,
    Ferrowind,
    RenderError,
    __version__,
    _check_arguments,  # noqa: F401 (for ferrowind.dask and the command line)
    _check_file_roles,  # noqa: F401
    _render_file,
)

__all__ = [
    "DEFAULT_BLOCK_SIZE",
    "DEFAULT_SEED",
    "MAXIMUM_BLOCK_SIZE",
    "PARAMETER_NAMES",
    "PARAMETERS",
    "PROCESSOR",
    "STATE_SIZE",
    "Ferrowind",
    "Loudness",
    "RenderError",
    "RenderResult",
    "__version__",
    "output_path",
    "render_file",
]


@dataclass(frozen=True)
class Loudness:
    """What match_loudness measured and applied."""

    input_lufs: float
    rendered_lufs: float  # before the match
    gain_db: float


@dataclass(frozen=True)
class RenderResult:
    """One rendered file."""

    frames: int
    sample_rate: int
    channels: int
    loudness: Optional[Loudness] = None

    @property
    def seconds(self) -> float:
        """The length of the audio."""
        return self.frames / self.sample_rate


def _path(name: str, value) -> str:
    try:
        return os.fspath(value)
    except TypeError:
        raise TypeError(f"{name} must be a path (str or os.PathLike), not {type(value).__name__}") from None


def _whole(name: str, value) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    return str(int(value))


def _real(name: str, value) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    return repr(float(value))


def _word(name: str, value) -> str:
    if isinstance(value, numbers.Integral) and not isinstance(value, bool):
        return str(int(value))
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    return value


def _renderer_arguments(
    input,
    output,
    *,
    block_size=DEFAULT_BLOCK_SIZE,
    double=False,
    bits=None,
    type=None,
    rate=None,
    channels=None,
    encoding=None,
    input_bits=None,
    overwrite_input=False,
    force=False,
    mix=None,
    gain=None,
    match_loudness=False,
) -> list:
    """The renderer's command line for one file, which checks every value."""
    arguments = ["--block", _whole("block_size", block_size)]
    for name, value, option, form in (
        ("bits", bits, "--bits", _word),
        ("type", type, "--type", _word),
        ("rate", rate, "--rate", _whole),
        ("channels", channels, "--channels", _whole),
        ("encoding", encoding, "--encoding", _word),
        ("input_bits", input_bits, "--input-bits", _whole),
        ("mix", mix, "--mix", _real),
        ("gain", gain, "--gain", _real),
    ):
        if value is not None:
            arguments += [option, form(name, value)]
    for value, option in ((double, "--double"), (overwrite_input, "--overwrite-input"), (force, "--force"),
                          (match_loudness, "--match-loudness")):
        if value:
            arguments.append(option)
    return arguments + ["--", _path("input", input), _path("output", output)]


def render_file(input, output, *, seed: int = DEFAULT_SEED, progress: bool = False, **options) -> RenderResult:
    """Render one audio file into another, as ``ferrowind-render INPUT OUTPUT``.

    The input is WAV, AIFF, FLAC (anything libsndfile reads) or raw samples
    (give rate, channels and encoding), mono or stereo, and is processed at
    its own sample rate; the output's format follows its extension (or
    ``type``). The output appears only once it is complete, replacing a
    regular file of that name; an output that names the input (however
    spelled, through links too) is refused unless ``overwrite_input``.

    Options, as the renderer's: ``block_size`` (--block), ``double``
    (--double: the 64-bit path), ``bits`` ("16", "24", "32f", "64f"),
    ``type`` ("wav", "aiff", "flac", "raw"), ``rate``, ``channels``,
    ``encoding``, ``input_bits`` (raw input), ``overwrite_input``, ``mix``
    (per cent), ``gain`` (dB), ``match_loudness``. The parameters go by their
    symbols (``hell=0.7``). ``seed`` seeds the noise words (the default is
    the renderer's); ``progress`` draws the renderer's progress bar on a
    terminal.

    Raises ValueError for a malformed option, TypeError for a wrong type and
    RenderError for a file that cannot be read or written.
    """
    parameters = {k: options.pop(k) for k in list(options) if k in PARAMETERS}
    try:
        arguments = _renderer_arguments(input, output, **options)
    except TypeError as error:
        if "unexpected keyword argument" in str(error):
            name = str(error).rsplit(" ", 1)[-1]
            raise TypeError(f"render_file() got an unexpected keyword argument {name} "
                            f"(the parameters are {', '.join(PARAMETERS)})") from None
        raise
    result = _render_file(arguments, seed, bool(progress), **parameters)
    loudness = result["loudness"]
    return RenderResult(
        frames=result["frames"],
        sample_rate=result["sample_rate"],
        channels=result["channels"],
        loudness=Loudness(**loudness) if loudness is not None else None,
    )


_EXTENSIONS = {"wav": ".wav", "aiff": ".aiff", "flac": ".flac", "raw": ".raw"}


def output_path(input, out_dir, suffix: str = "", type: Optional[str] = None) -> str:
    """Where a batch writes an input, as ``ferrowind-render --out-dir``:
    OUT_DIR/NAME+SUFFIX.EXT, the input's own extension unless ``type`` names
    a format."""
    if "/" in suffix:
        raise ValueError(f"suffix {suffix!r} holds a '/': it is added to file names")
    stem, extension = os.path.splitext(os.path.basename(_path("input", input)))
    if type is not None:
        if type not in _EXTENSIONS:
            raise ValueError(f"type takes wav, aiff, flac or raw, not {type!r}")
        extension = _EXTENSIONS[type]
    return os.path.join(_path("out_dir", out_dir), stem + suffix + extension)
