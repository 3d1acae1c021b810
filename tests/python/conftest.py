"""What the module's tests share: the renderer to compare with, test signals,
float WAV files and the renderer's raw-sample round trip.

The package is imported from PYTHONPATH (the build tree's python/ folder, as
ctest sets it); the renderer is FERROWIND_RENDER or the release build's.
"""

from __future__ import annotations

import os
import pathlib
import struct
import subprocess

import numpy as np
import pytest

import ferrowind

SOURCE = pathlib.Path(__file__).resolve().parents[2]

# Programs the tests start (python -m ferrowind, Dask's workers) find the
# package from any folder.
os.environ["PYTHONPATH"] = os.pathsep.join(
    os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p)


def renderer_path() -> str:
    path = os.environ.get("FERROWIND_RENDER", str(SOURCE / "build" / "release" / "bin" / "ferrowind-render"))
    if not os.access(path, os.X_OK):
        pytest.fail(f"no renderer at {path} (build the release preset, or set FERROWIND_RENDER)")
    return path


@pytest.fixture(scope="session")
def renderer() -> str:
    return renderer_path()


def signal(channels: int, frames: int, seed: int = 7) -> np.ndarray:
    """(channels, frames) float64 test audio: noise and tones at several
    levels, a stretch of digital silence (where the input guard's noise
    comes in), loud peaks and tiny values."""
    rng = np.random.default_rng(seed)
    n = np.arange(frames)
    x = np.empty((channels, frames))
    for c in range(channels):
        tone = 0.5 * np.sin(2 * np.pi * (220.0 + 110 * c) * n / 44100.0)
        x[c] = tone + 0.2 * rng.standard_normal(frames)
    x[:, frames // 4: frames // 4 + frames // 8] = 0.0
    x[:, frames // 2: frames // 2 + 50] *= 4.0
    x[:, -100:] *= 1e-30
    return x


def write_raw(path, samples: np.ndarray) -> None:
    """(channels, frames) samples as the renderer's raw input: interleaved,
    little-endian, of the array's dtype."""
    np.ascontiguousarray(samples.T).astype(samples.dtype.newbyteorder("<")).tofile(path)


def render_array(renderer: str, tmp_path, samples: np.ndarray, rate: int, *, block: int | None = None,
                 settings: dict | None = None) -> np.ndarray:
    """What ferrowind-render writes for (channels, frames) samples: float32
    through the 32-bit path, float64 through --double, as raw samples of the
    same type; returned as (channels, frames)."""
    double = samples.dtype == np.float64
    channels = samples.shape[0]
    source, target = tmp_path / "in.raw", tmp_path / "out.raw"
    write_raw(source, samples)
    command = [renderer, "--quiet", "--rate", str(rate), "--channels", str(channels), "--encoding",
               "floating-point", "--input-bits", "64" if double else "32", "--bits", "64f" if double else "32f"]
    if double:
        command.append("--double")
    if block is not None:
        command += ["--block", str(block)]
    for symbol, value in (settings or {}).items():
        name = ferrowind.PARAMETER_NAMES[ferrowind.PARAMETERS.index(symbol)]
        command += ["--set", f"{name}={float(np.float32(value))!r}"]
    subprocess.run(command + [str(source), str(target)], check=True)
    out = np.fromfile(target, dtype=np.dtype("<f8" if double else "<f4")).astype(samples.dtype)
    return np.ascontiguousarray(out.reshape(-1, channels).T)


def write_wav(path, samples: np.ndarray, rate: int) -> None:
    """(channels, frames) samples as a 32-bit float WAV file."""
    channels, frames = samples.shape
    data = np.ascontiguousarray(samples.T).astype("<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    pathlib.Path(path).write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def first_difference(expected: np.ndarray, actual: np.ndarray) -> str:
    """Where two arrays first differ, in audio terms."""
    if expected.shape != actual.shape:
        return f"shape {actual.shape}, expected {expected.shape}"
    e = np.atleast_2d(expected)
    a = np.atleast_2d(actual)
    width = "<u4" if e.dtype == np.float32 else "<u8"
    diff = np.argwhere(e.view(width) != a.view(width))
    if diff.size == 0:
        return "no difference"
    c, i = diff[0]
    return (f"{len(diff)} samples differ; first at channel {c}, sample {i}: expected {e[c, i]!r} "
            f"(bits {e.view(width)[c, i]:#x}), got {a[c, i]!r} (bits {a.view(width)[c, i]:#x})")


def assert_same_bits(expected: np.ndarray, actual: np.ndarray) -> None:
    assert expected.dtype == actual.dtype, f"dtype {actual.dtype}, expected {expected.dtype}"
    assert expected.shape == actual.shape and expected.tobytes() == np.ascontiguousarray(actual).tobytes(), \
        first_difference(expected, actual)
