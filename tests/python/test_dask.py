"""ferrowind.dask on a LocalCluster of worker processes: outputs equal lone
renders byte for byte, and a corrupt file is reported while the others finish."""

import os

import pytest

import ferrowind
import ferrowind.dask
from conftest import signal, write_wav

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    # The workers import the package from the same PYTHONPATH as this test.
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as c:
        yield c


@pytest.fixture(scope="module")
def library(tmp_path_factory):
    folder = tmp_path_factory.mktemp("library")
    for i in range(24):
        channels = 1 + i % 2
        rate = (44100, 48000, 22050)[i % 3]
        write_wav(folder / f"take{i:02}.wav", signal(channels, 4000 + 997 * i, seed=i), rate)
    (folder / "take99.wav").write_bytes(b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00" + b"\x00" * 24)
    return folder


def test_a_batch_equals_lone_renders_and_reports_the_corrupt_file(client, library, tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    settings = dict(hell=0.7, swing=0.2, block_size=1000)
    results = ferrowind.dask.render_files(str(library / "*.wav"), out, client=client, suffix="_fw", progress=False,
                                          **settings)
    assert [os.path.basename(r.path) for r in results] == sorted(p.name for p in library.iterdir())
    good, bad = results[:24], results[24]
    assert bad.error is not None and "take99.wav" in bad.error and bad.frames == 0
    assert not os.path.exists(bad.output)
    for i, row in enumerate(good):
        assert row.error is None, row.error
        assert row.frames == 4000 + 997 * i and row.seconds > 0
        alone = tmp_path / f"alone{i}.wav"
        ferrowind.render_file(row.path, alone, **settings)
        assert os.path.basename(row.output) == f"take{i:02}_fw.wav"
        assert open(row.output, "rb").read() == alone.read_bytes(), f"{row.output} differs from a lone render"
    # Nothing else (no temporary files) in the folder.
    assert len(list(out.iterdir())) == 24
    table = ferrowind.dask.format_table(results)
    assert table.splitlines()[0].split() == ["path", "frames", "seconds", "error"]
    assert len(table.splitlines()) == 26


def test_clashing_outputs_are_refused_before_any_task(client, library, tmp_path):
    twin = tmp_path / "twin"
    twin.mkdir()
    (twin / "take00.wav").write_bytes((library / "take00.wav").read_bytes())
    with pytest.raises(ferrowind.RenderError, match="take00"):
        ferrowind.dask.render_files([library / "take00.wav", twin / "take00.wav"], tmp_path, client=client)
    with pytest.raises(ValueError, match="not a directory"):
        ferrowind.dask.render_files([library / "take00.wav"], tmp_path / "missing", client=client)
    with pytest.raises(ValueError, match="no file matches"):
        ferrowind.dask.render_files(str(tmp_path / "*.flac"), tmp_path, client=client)
    with pytest.raises(ValueError, match="--bits"):
        ferrowind.dask.render_files([library / "take00.wav"], tmp_path, client=client, bits="12")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["twin"]


def test_without_a_client_a_local_cluster_runs_the_batch_with_dasks_progress_bar(library, tmp_path, capfd):
    results = ferrowind.dask.render_files([library / "take01.wav", library / "take02.wav"], tmp_path,
                                          workers=2, type="flac")
    assert [r.error for r in results] == [None, None]
    assert sorted(p.name for p in tmp_path.iterdir()) == ["take01.flac", "take02.flac"]
    assert "100% Completed" in capfd.readouterr().out


def test_the_command_line_renders_on_a_scheduler(client, library, tmp_path):
    import subprocess
    import sys
    out = tmp_path / "out"
    out.mkdir()
    done = subprocess.run([sys.executable, "-m", "ferrowind", "--quiet", "--scheduler", client.scheduler.address,
                           "--set", "pick=0.8", "--out-dir", str(out), str(library / "take03.wav"),
                           str(library / "take04.wav")], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    for name in ("take03.wav", "take04.wav"):
        ferrowind.render_file(library / name, tmp_path / name, pick=0.8)
        assert (out / name).read_bytes() == (tmp_path / name).read_bytes()
