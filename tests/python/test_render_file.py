"""render_file and python -m ferrowind against ferrowind-render, byte for
byte, with the renderer's refusals and its atomic writes."""

import os
import signal as signals
import subprocess
import sys

import pytest

import ferrowind
from conftest import signal, write_wav

# render_file's options, the renderer's arguments for them
CASES = [
    ({}, []),
    ({"hell": 0.75, "h_meat": 0.25}, ["--set", "Hell=0.75", "--set", "H Meat=0.25"]),
    ({"block_size": 100, "double": True, "bits": "64f"}, ["--block", "100", "--double", "--bits", "64f"]),
    ({"bits": "16", "satan": 1.0}, ["--bits", "16", "--set", "3=1"]),
    ({"bits": 24, "type": "aiff"}, ["--bits", "24", "--type", "aiff"]),
    ({"mix": 40, "gain": -3.5}, ["--mix", "40", "--gain", "-3.5"]),
    ({"input_gain": 6, "mix": 50, "gain": -6}, ["--input-gain", "6", "--mix", "50", "--gain", "-6"]),
    ({"match_loudness": True, "double": True}, ["--match-loudness", "--double"]),
]


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("inputs")
    names = {}
    for channels, rate in ((2, 44100), (1, 48000)):
        path = folder / f"tone{channels}.wav"
        write_wav(path, signal(channels, 30000), rate)
        names[channels] = path
    return names


@pytest.mark.parametrize("channels", [1, 2])
@pytest.mark.parametrize("options, arguments", CASES)
def test_render_file_writes_the_renderers_bytes(renderer, inputs, tmp_path, channels, options, arguments):
    ours, theirs = tmp_path / "ours.wav", tmp_path / "theirs.wav"
    result = ferrowind.render_file(inputs[channels], ours, **options)
    subprocess.run([renderer, "--quiet", *arguments, str(inputs[channels]), str(theirs)], check=True)
    assert ours.read_bytes() == theirs.read_bytes()
    assert (result.frames, result.channels) == (30000, channels)
    assert result.sample_rate == (44100 if channels == 2 else 48000)
    assert (result.loudness is not None) == bool(options.get("match_loudness"))


def test_raw_input_and_output(renderer, tmp_path):
    source = tmp_path / "in.raw"
    (signal(2, 5000) * 20000).astype("<i2").T.tofile(source)
    raw = dict(rate=32000, channels=2, encoding="signed-integer", input_bits=16)
    ferrowind.render_file(source, tmp_path / "ours.raw", **raw, bits="32f")
    subprocess.run([renderer, "--quiet", "--rate", "32000", "--channels", "2", "--encoding", "signed-integer",
                    str(source), str(tmp_path / "theirs.raw")], check=True)
    assert (tmp_path / "ours.raw").read_bytes() == (tmp_path / "theirs.raw").read_bytes()


def test_the_renderers_refusals(inputs, tmp_path):
    source = tmp_path / "in.wav"
    source.write_bytes(inputs[2].read_bytes())
    os.link(source, tmp_path / "hard.wav")
    os.symlink(source, tmp_path / "soft.wav")
    for output in (source, tmp_path / "hard.wav", tmp_path / "soft.wav", tmp_path / "." / "in.wav"):
        with pytest.raises(ferrowind.RenderError, match="input"):
            ferrowind.render_file(source, output)
    before = source.read_bytes()
    ferrowind.render_file(source, source, overwrite_input=True, hell=0.9)
    assert source.read_bytes() != before
    (tmp_path / "folder.wav").mkdir()
    with pytest.raises(ferrowind.RenderError):
        ferrowind.render_file(inputs[2], tmp_path / "folder.wav")
    with pytest.raises(ferrowind.RenderError):
        ferrowind.render_file(inputs[2], tmp_path / "missing" / "out.wav")
    with pytest.raises(ferrowind.RenderError, match="missing.wav"):
        ferrowind.render_file(tmp_path / "missing.wav", tmp_path / "out.wav")
    with pytest.raises(ferrowind.RenderError):
        ferrowind.render_file(inputs[2], tmp_path / "out.mp3")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["folder.wav", "hard.wav", "in.wav", "soft.wav"]


def test_a_failed_render_leaves_the_old_output_and_no_partial_file(tmp_path):
    corrupt = tmp_path / "corrupt.wav"
    corrupt.write_bytes(b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00" + b"\xff" * 40)
    old = tmp_path / "out.wav"
    old.write_bytes(b"the previous render")
    with pytest.raises(ferrowind.RenderError, match="corrupt.wav"):
        ferrowind.render_file(corrupt, old)
    assert old.read_bytes() == b"the previous render"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["corrupt.wav", "out.wav"]


@pytest.mark.parametrize("options, error, message", [
    ({"bits": "12"}, ValueError, "--bits takes 16, 24, 32f or 64f, not '12'"),
    ({"block_size": 0}, ValueError, "--block takes a whole number of frames from 1"),
    ({"block_size": "512"}, TypeError, "block_size must be an int"),
    ({"mix": 101}, ValueError, "--mix takes a percentage from 0 to 100"),
    ({"mix": "50"}, TypeError, "mix must be a number"),
    ({"type": "mp3"}, ValueError, "--type takes wav, aiff, flac or raw"),
    ({"rate": 44100}, ValueError, "raw input needs --rate, --channels and --encoding"),
    ({"hell": 2.0}, ValueError, "hell takes a number from 0 to 1"),
    ({"volume": 0.5}, TypeError, "unexpected keyword argument 'volume'"),
    ({"seed": -1}, ValueError, "seed must be from 0"),
])
def test_malformed_options(inputs, tmp_path, options, error, message):
    with pytest.raises(error) as caught:
        ferrowind.render_file(inputs[2], tmp_path / "out.wav", **options)
    assert message in str(caught.value)
    assert not list(tmp_path.iterdir())


def test_the_interpreters_interrupt_handler_stays(inputs, tmp_path):
    ferrowind.render_file(inputs[1], tmp_path / "out.wav")
    assert signals.getsignal(signals.SIGINT) is signals.default_int_handler


def run_module(*arguments, cwd=None):
    return subprocess.run([sys.executable, "-m", "ferrowind", *map(str, arguments)], capture_output=True,
                          text=True, cwd=cwd)


def test_the_command_line_matches_the_renderer(renderer, inputs, tmp_path):
    arguments = ["--set", "h meat=0.3", "--set", "rarely=0.8", "--set", "0=0.1", "--block", "777", "--bits", "24"]
    done = run_module(*arguments, inputs[2], tmp_path / "ours.wav")
    assert done.returncode == 0, done.stderr
    assert "wrote 0.68 s of stereo" in done.stderr
    subprocess.run([renderer, "--quiet", "--set", "H Meat=0.3", "--set", "Rarely=0.8", "--set", "Hell=0.1",
                    "--block", "777", "--bits", "24", str(inputs[2]), str(tmp_path / "theirs.wav")], check=True)
    assert (tmp_path / "ours.wav").read_bytes() == (tmp_path / "theirs.wav").read_bytes()


def test_the_command_lines_batch_reports_a_failing_file_and_writes_the_others(inputs, tmp_path):
    sources = tmp_path / "in"
    sources.mkdir()
    for i in range(5):
        (sources / f"take{i}.wav").write_bytes(inputs[1 + i % 2].read_bytes())
    (sources / "take9.wav").write_bytes(b"not audio at all")
    out = tmp_path / "out"
    out.mkdir()
    done = run_module("--quiet", "--jobs", "3", "--suffix=-fw", "--out-dir", out, *sorted(sources.iterdir()))
    assert done.returncode == 1
    assert "take9.wav" in done.stderr and done.stderr.count("\n") == 1, done.stderr
    assert sorted(p.name for p in out.iterdir()) == [f"take{i}-fw.wav" for i in range(5)]
    for i in range(5):
        alone = tmp_path / f"alone{i}.wav"
        ferrowind.render_file(sources / f"take{i}.wav", alone)
        assert (out / f"take{i}-fw.wav").read_bytes() == alone.read_bytes()


@pytest.mark.parametrize("arguments, message", [
    (["--set", "hell=2", "a.wav", "b.wav"], "the value must be a number from 0 to 1"),
    (["--set", "volume=0.5", "a.wav", "b.wav"], "no parameter is named 'volume'"),
    (["a.wav"], "give INPUT OUTPUT"),
    (["--jobs", "2", "a.wav", "b.wav"], "go with --out-dir only"),
    (["--bits", "12", "a.wav", "b.wav"], "--bits takes 16, 24, 32f or 64f"),
    (["--plugin", "x.so", "a.wav", "b.wav"], "unrecognized arguments: --plugin"),
])
def test_command_line_usage_errors(tmp_path, arguments, message):
    (tmp_path / "a.wav").write_bytes(b"")
    done = run_module(*arguments, cwd=tmp_path)
    assert done.returncode == 2
    assert message in done.stderr
    assert not (tmp_path / "b.wav").exists()


def test_the_command_lines_version():
    done = run_module("--version")
    assert done.returncode == 0 and done.stdout.strip() == f"ferrowind {ferrowind.__version__}"
