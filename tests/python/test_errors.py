"""Wrong types, shapes, rates and values raise TypeError or ValueError with a
message that names the fault, and leave the object as it was."""

import numpy as np
import pytest

import ferrowind

STEREO = np.zeros((2, 16), dtype=np.float32)


def make(**kw):
    return lambda: ferrowind.Ferrowind(**kw)


def process(samples, **kw):
    return lambda: ferrowind.Ferrowind(44100).process(samples, **kw)


read_only = STEREO.copy()
read_only.flags.writeable = False

CASES = [
    ("rate zero", make(sample_rate=0), ValueError, "sample_rate must be a positive"),
    ("rate negative", make(sample_rate=-44100), ValueError, "sample_rate"),
    ("rate nan", make(sample_rate=float("nan")), ValueError, "sample_rate"),
    ("rate infinite", make(sample_rate=float("inf")), ValueError, "sample_rate"),
    ("rate text", make(sample_rate="44100"), TypeError, "sample_rate"),
    ("value above 1", make(sample_rate=44100, hell=1.5), ValueError, "hell takes a number from 0 to 1, not 1.5"),
    ("value below 0", make(sample_rate=44100, fizz=-0.01), ValueError, "fizz"),
    ("value nan", make(sample_rate=44100, pick=float("nan")), ValueError, "pick"),
    ("value text", make(sample_rate=44100, satan="0.5"), TypeError, "satan takes a number"),
    ("value none", make(sample_rate=44100, satan=None), TypeError, "satan takes a number"),
    ("unknown parameter", make(sample_rate=44100, volume=0.5), TypeError, "'volume' (the parameters are hell"),
    ("display name", make(sample_rate=44100, Hell=0.5), TypeError, "'Hell'"),
    ("seed negative", make(sample_rate=44100, seed=-1), ValueError, "seed must be from 0 to 4294967295"),
    ("seed too large", make(sample_rate=44100, seed=2**32), ValueError, "seed must be from 0"),
    ("seed float", make(sample_rate=44100, seed=1.0), TypeError, "seed must be an int"),
    ("a list", process([[0.0] * 4] * 2), TypeError, "numpy array of float32 or float64 samples, not list"),
    ("int16", process(STEREO.astype(np.int16)), TypeError, "float32 or float64 samples in native byte order, not int16"),
    ("float16", process(STEREO.astype(np.float16)), TypeError, "not float16"),
    ("complex", process(STEREO.astype(np.complex64)), TypeError, "complex64"),
    ("big-endian", process(STEREO.astype(">f4")), TypeError, "native byte order"),
    ("scalar", process(np.array(0.5, dtype=np.float32)), ValueError, "not shape ()"),
    ("three dimensions", process(np.zeros((1, 2, 16), np.float32)), ValueError, "not shape (1, 2, 16)"),
    ("three channels", process(np.zeros((3, 16), np.float32)), ValueError, "1 or 2 channels"),
    ("frames in rows", process(np.zeros((16, 2), np.float32)), ValueError, "pass the array's .T"),
    ("out of another dtype", process(STEREO, out=np.zeros((2, 16))), TypeError, "out must hold float32"),
    ("out of another shape", process(STEREO, out=np.zeros((2, 15), np.float32)), ValueError,
     "out must have the input's shape (2, 16), not (2, 15)"),
    ("out read-only", process(STEREO, out=read_only), ValueError, "out is read-only"),
    ("out a list", process(STEREO, out=[0.0]), TypeError, "out must be a numpy array"),
    ("block zero", process(STEREO, block_size=0), ValueError, "block_size must be from 1 to 1048576 frames, not 0"),
    ("block too large", process(STEREO, block_size=2**20 + 1), ValueError, "block_size"),
    ("block float", process(STEREO, block_size=512.0), TypeError, "block_size must be an int"),
    ("state short", lambda: ferrowind.Ferrowind.from_state(44100, b"\0" * 39), ValueError,
     "a state is 40 bytes, not 39"),
    ("state text", lambda: ferrowind.Ferrowind.from_state(44100, "0" * 40), TypeError, "a state is 40 bytes"),
]


@pytest.mark.parametrize("name, call, error, message", CASES, ids=[c[0] for c in CASES])
def test_wrong_arguments_raise_clear_errors(name, call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert message in str(caught.value)


def test_a_refused_assignment_changes_nothing():
    fw = ferrowind.Ferrowind(44100, hell=0.25)
    state = fw.state
    for value, error in ((1.01, ValueError), (float("nan"), ValueError), ("1", TypeError), (None, TypeError)):
        with pytest.raises(error):
            fw.hell = value
    with pytest.raises(ValueError):
        fw.state = b"\0" * 41
    assert fw.state == state
    with pytest.raises(AttributeError):
        fw.volume = 0.5
    with pytest.raises(AttributeError):
        fw.sample_rate = 48000


def test_a_refused_call_leaves_the_signal_alone():
    samples = np.random.default_rng(3).standard_normal((2, 2000)).astype(np.float32)
    fw = ferrowind.Ferrowind(44100)
    fw.process(samples[:, :1000])
    with pytest.raises(ValueError):
        fw.process(samples, out=np.zeros((2, 5), np.float32))
    with pytest.raises(TypeError):
        fw.process(samples.astype(np.int32))
    reference = ferrowind.Ferrowind(44100)
    reference.process(samples[:, :1000])
    assert fw.process(samples[:, 1000:]).tobytes() == reference.process(samples[:, 1000:]).tobytes()


def test_empty_arrays_process_to_empty_arrays():
    fw = ferrowind.Ferrowind(44100)
    assert fw.process(np.zeros((2, 0), np.float32)).shape == (2, 0)
    assert fw.process(np.zeros(0, np.float64)).shape == (0,)
    assert fw.noise_words == ferrowind.Ferrowind(44100).noise_words
