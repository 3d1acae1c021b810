"""Ferrowind.process against ferrowind-render, bit for bit, and what the
object keeps between calls."""

import numpy as np
import pytest

import ferrowind
from conftest import assert_same_bits, render_array, signal

# rate, channels, dtype, block (None: the renderer's default), settings
CASES = [
    (44100, 2, np.float32, None, {}),
    (44100, 1, np.float32, None, {}),
    (48000, 2, np.float64, None, {}),
    (48000, 1, np.float64, 1, {"hell": 0.9, "rarely": 0.1}),
    (96000, 2, np.float32, 64, {"satan": 1.0, "danger": 0.0, "swing": 0.3}),
    (22050, 2, np.float64, 1000, {"fizz": 0.05, "pick": 0.95}),
    (8000, 1, np.float32, 333, {"h_meat": 0.8, "l_meat": 0.2}),
    (192000, 2, np.float32, 4096, {"crtical": 0.7, "hell": 0.0}),
    (11025, 2, np.float32, 8192, {name: 1.0 for name in ferrowind.PARAMETERS}),
    (44100, 2, np.float64, 20000, {name: 0.0 for name in ferrowind.PARAMETERS}),
    (3000001, 2, np.float32, 512, {"pick": 0.123456789}),
    (100, 2, np.float64, 7, {"l_meat": 0.9}),
    (1, 1, np.float32, 8192, {}),
]


@pytest.mark.parametrize("rate, channels, dtype, block, settings", CASES)
def test_a_fresh_object_gives_the_renderers_bits(renderer, tmp_path, rate, channels, dtype, block, settings):
    samples = signal(channels, 20000).astype(dtype)
    expected = render_array(renderer, tmp_path, samples, rate, block=block, settings=settings)
    fw = ferrowind.Ferrowind(rate, **settings)
    options = {} if block is None else {"block_size": block}
    got = fw.process(samples if channels == 2 else samples[0], **options)
    assert_same_bits(expected if channels == 2 else expected[0], got)


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_every_memory_order_and_out_gives_the_same_bits(dtype):
    samples = signal(2, 5000).astype(dtype)
    expected = ferrowind.Ferrowind(48000, hell=0.8).process(samples)

    def fresh():
        return ferrowind.Ferrowind(48000, hell=0.8)

    assert_same_bits(expected, fresh().process(np.asfortranarray(samples)))
    assert fresh().process(np.asfortranarray(samples)).flags.f_contiguous
    wide = np.zeros((2, 10000), dtype=dtype)
    wide[:, ::2] = samples
    assert_same_bits(expected, fresh().process(wide[:, ::2]))
    reversed_view = np.ascontiguousarray(samples[::-1])[::-1]
    assert_same_bits(expected, fresh().process(reversed_view))
    in_place = samples.copy()
    assert fresh().process(in_place, out=in_place) is in_place
    assert_same_bits(expected, in_place)
    out = np.empty_like(samples, order="F")
    fresh().process(samples, out=out)
    assert_same_bits(expected, out)
    # Rows of one array, the output shifted onto the input's own memory.
    shared = np.zeros((3, 5000), dtype=dtype)
    shared[:2] = samples
    fresh().process(shared[:2], out=shared[1:])
    assert_same_bits(expected, shared[1:])


def test_mono_is_the_same_as_one_channel_rows():
    samples = signal(1, 3000).astype(np.float32)
    rows = ferrowind.Ferrowind(44100).process(samples)
    flat = ferrowind.Ferrowind(44100).process(samples[0])
    assert rows.shape == (1, 3000) and flat.shape == (3000,)
    assert_same_bits(rows[0], flat)


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_calls_continue_the_signal(dtype):
    samples = signal(2, 9000).astype(dtype)
    whole = ferrowind.Ferrowind(44100, swing=0.7).process(samples, block_size=512)
    fw = ferrowind.Ferrowind(44100, swing=0.7)
    pieces = [fw.process(samples[:, a:b], block_size=512) for a, b in ((0, 1), (1, 700), (700, 700), (700, 9000))]
    assert_same_bits(whole, np.concatenate(pieces, axis=1))


def test_reset_returns_to_a_fresh_object():
    samples = signal(2, 4000).astype(np.float32)
    fw = ferrowind.Ferrowind(44100, danger=0.9)
    first = fw.process(samples)
    fw.process(samples)
    fw.reset()
    assert_same_bits(first, fw.process(samples))
    fw.reset(seed=12345)
    assert fw.seed == 12345
    assert_same_bits(ferrowind.Ferrowind(44100, danger=0.9, seed=12345).process(samples), fw.process(samples))


def test_the_seed_sets_the_noise_words():
    assert ferrowind.Ferrowind(44100).noise_words == ferrowind.Ferrowind(44100, seed=1).noise_words
    # glibc's srandom treats 0 as 1.
    assert ferrowind.Ferrowind(44100, seed=0).noise_words == ferrowind.Ferrowind(44100).noise_words
    words = {ferrowind.Ferrowind(44100, seed=s).noise_words for s in (1, 2, 3, 2**32 - 1)}
    assert len(words) == 4
    for left, right in words:
        assert left >= 16386 and right >= 16386
    silence = np.zeros((2, 1000), dtype=np.float32)
    a = ferrowind.Ferrowind(44100, seed=2).process(silence)
    b = ferrowind.Ferrowind(44100, seed=3).process(silence)
    assert a.tobytes() != b.tobytes()


def test_the_processs_own_rand_does_not_move_the_words():
    import ctypes
    libc = ctypes.CDLL(None)
    libc.srand(99)
    for _ in range(5):
        libc.rand()
    assert ferrowind.Ferrowind(44100).noise_words == ferrowind.Ferrowind(44100, seed=1).noise_words
    # The default words are those a fresh process's first two draws give.
    libc.srand(1)
    first_draws = (libc.rand() * 4294967295 % 2**32, libc.rand() * 4294967295 % 2**32)
    assert ferrowind.Ferrowind(44100).noise_words == first_draws


def test_parameters_and_state():
    fw = ferrowind.Ferrowind(44100, hell=0.25, rarely=1)
    assert fw.hell == 0.25 and fw.rarely == 1.0 and fw.fizz == 0.5
    fw.h_meat = 0.1
    assert fw.h_meat == float(np.float32(0.1))
    assert list(fw.parameters) == list(ferrowind.PARAMETERS)
    state = fw.state
    assert len(state) == ferrowind.STATE_SIZE == 40
    assert np.frombuffer(state, dtype="<f4").tolist() == list(fw.parameters.values())
    again = ferrowind.Ferrowind.from_state(44100, state)
    assert again.parameters == fw.parameters
    # A restore limits each value to 0..1, a NaN to 0, as every format's does.
    odd = np.array([2.0, -1.0, np.nan, 0.5, 0.25, 1, 0, 0.75, -0.0, 0.3], dtype="<f4")
    fw.state = odd.tobytes()
    assert list(fw.parameters.values())[:4] == [1.0, 0.0, 0.0, 0.5]
    fw.state = bytearray(state)
    assert fw.state == state
    assert "hell=0.25" in repr(fw) and "seed=1" in repr(fw)
