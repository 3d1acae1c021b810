"""Threads: processing lets other Python threads run, objects of their own
on many threads give what they give alone, and threads sharing one object
take turns."""

import threading

import numpy as np

import ferrowind
from conftest import assert_same_bits, signal


def test_other_threads_run_while_an_object_processes():
    # With the interpreter's lock held for the whole call, no other Python
    # thread could look at the output until it was complete.
    samples = signal(2, 400_000).astype(np.float32)
    out = np.full_like(samples, np.nan)
    worker = threading.Thread(target=lambda: ferrowind.Ferrowind(44100).process(samples, out=out, block_size=256))
    worker.start()
    seen_partly_written = False
    while worker.is_alive() and not seen_partly_written:
        seen_partly_written = not np.isnan(out[0, 0]) and np.isnan(out[1, -1])
    worker.join()
    assert seen_partly_written, "no other thread ran while process() wrote its output"
    assert not np.isnan(out).any()


def test_objects_on_many_threads_give_what_they_give_alone():
    inputs = [signal(2, 30_000, seed=s).astype(np.float32 if s % 2 else np.float64) for s in range(8)]
    alone = [ferrowind.Ferrowind(44100 + 100 * s, hell=s / 8).process(x) for s, x in enumerate(inputs)]
    results = [None] * 8
    start = threading.Barrier(8)

    def run(s):
        fw = ferrowind.Ferrowind(44100 + 100 * s, hell=s / 8)
        start.wait()
        results[s] = fw.process(inputs[s], block_size=128)

    threads = [threading.Thread(target=run, args=(s,)) for s in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for expected, got in zip(alone, results):
        assert_same_bits(expected, got)


def test_threads_sharing_one_object_take_turns():
    chunk = signal(2, 20_000).astype(np.float32)
    serial = ferrowind.Ferrowind(48000)
    in_turn = [serial.process(chunk).tobytes() for _ in range(6)]
    shared = ferrowind.Ferrowind(48000)
    results = []
    lock = threading.Lock()
    start = threading.Barrier(6)

    def run():
        start.wait()
        out = shared.process(chunk, block_size=64)
        with lock:
            results.append(out.tobytes())

    threads = [threading.Thread(target=run) for _ in range(6)]
    for t in threads:
        t.start()
    # Parameters may be set from any thread while others process.
    for _ in range(100):
        shared.fizz = 0.5
    for t in threads:
        t.join()
    # Each call saw the state some number of whole calls left: one of the
    # serial outputs each, all of them once.
    assert sorted(results) == sorted(in_turn)
    assert shared.noise_words == serial.noise_words


def test_other_threads_run_while_a_file_renders(tmp_path):
    from conftest import write_wav
    write_wav(tmp_path / "long.wav", signal(2, 600_000), 44100)
    done = threading.Event()
    worker = threading.Thread(target=lambda: (ferrowind.render_file(tmp_path / "long.wav", tmp_path / "out.wav",
                                                                    block_size=256), done.set()))
    worker.start()
    # The render writes under a hidden name in the folder until it is complete.
    seen_partial = False
    while worker.is_alive() and not seen_partial:
        seen_partial = any(p.name.startswith(".out.wav.partial-") for p in tmp_path.iterdir())
    worker.join()
    assert done.is_set() and seen_partial, "no other thread ran while render_file wrote its output"
