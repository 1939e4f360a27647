"""convert: the output formats as ffprobe reads them, the format choice as the command makes
it, progress, cancel from the callback, the window, errors, and other threads running while a
file converts."""

import os
import pathlib
import pickle
import subprocess
import threading
import time

import numpy
import pytest
import soundfile

import sonabrix
from conftest import cli, probe


@pytest.mark.parametrize("tag, format, expected", [
    ("IMA ADPCM", "22.050 kHz, 4 Bit, Mono", ("adpcm_ima_wav", 22050, 1)),
    ("Microsoft ADPCM", "44.100 kHz, 4 Bit, Stereo", ("adpcm_ms", 44100, 2)),
    ("GSM 6.10", "8.000 kHz, Mono", ("gsm_ms", 8000, 1)),
    ("CCITT A-Law", "8.000 kHz, 8 Bit, Stereo", ("pcm_alaw", 8000, 2)),
    ("MPEG Layer-3", "32 kBit/s, 44.100 kHz, Mono", ("mp3", 44100, 1)),
    ("IEEE Float", "11.025 kHz, 32 Bit, Mono", ("pcm_f32le", 11025, 1)),
    ("PCM", "22.050 kHz, 8 Bit, Mono", ("pcm_u8", 22050, 1)),
    (None, None, ("pcm_s16le", 44100, 2)),
])
def test_converts_into_the_format_named(tone, tmp_path, tag, format, expected):
    out = tmp_path / "out.wav"
    sonabrix.convert(tone, out, tag=tag, format=format)
    assert probe(out) == expected


@pytest.mark.parametrize("tag", ["IMA", "ima", "msadpcm", "GSM", "PCM", "MPEG", "mp3"])
def test_a_tag_alone_takes_what_the_command_takes(tone, tmp_path, tag):
    ours, theirs = tmp_path / "ours.wav", tmp_path / "theirs.wav"
    sonabrix.convert(tone, ours, tag=tag)
    cli("convert", str(tone), str(theirs), "--tag", tag)
    assert ours.read_bytes() == theirs.read_bytes()


def test_progress_rises_to_100(tone, tmp_path):
    seen = []
    sonabrix.convert(tone, tmp_path / "out.wav", progress=seen.append)
    assert len(seen) > 2
    assert seen == sorted(seen) and seen[-1] == 100


def test_false_from_progress_cancels_and_leaves_a_shorter_complete_file(tone, tmp_path):
    out = tmp_path / "out.wav"
    with pytest.raises(sonabrix.Cancelled):
        sonabrix.convert(tone, out, tag="IMA ADPCM", format="44.100 kHz, 4 Bit, Stereo",
                         progress=lambda percent: percent < 25)
    frames = soundfile.info(str(out)).frames
    assert 0 < frames < 4 * 44100
    assert sonabrix.read(out)[0].shape[0] == frames


def test_an_exception_in_progress_cancels_and_is_raised(tone, tmp_path):
    out = tmp_path / "out.wav"

    def fail(percent):
        raise KeyError(percent)

    with pytest.raises(KeyError):
        sonabrix.convert(tone, out, progress=fail)
    assert 0 < soundfile.info(str(out)).frames < 4 * 44100


def test_the_window_cuts_the_output_to_the_sample(tone, tmp_path):
    out = tmp_path / "out.wav"
    sonabrix.convert(tone, out, start=1.5, length=1.25)
    samples, rate = sonabrix.read(out)
    source, _ = sonabrix.read(tone)
    assert rate == 44100 and (samples == source[66150:66150 + 55125]).all()


Kind = sonabrix.ErrorKind


# Each failure raises its kind, with the number and text the control's Error event reports, the
# path it is about in .path and its message, and the standard class of its cause.
@pytest.mark.parametrize("change, kind, number, text, about, also", [
    ({"src": "missing.wav"}, Kind.FILE_MISSING, 1, "File doen't exist", "src", FileNotFoundError),
    ({"dst": "no-folder/out.wav"}, Kind.NO_DESTINATION_FOLDER, 13,
     "Destination folder doesn't exist", "dst", FileNotFoundError),
    ({"dst": "tone.wav"}, Kind.DESTINATION_IS_SOURCE, 11, "Destination is the source file", "dst",
     None),
    ({"tag": "No such tag"}, Kind.UNKNOWN_TAG, 5, 'no installed tag is named "No such tag"', None,
     None),
    ({"tag": "PCM", "format": "No such format"}, Kind.UNKNOWN_FORMAT, 5,
     'tag "PCM" has no format "No such format"', None, None),
    ({"tag": "ADPCM"}, Kind.AMBIGUOUS_TAG, 5,
     '"ADPCM" is part of the names of several tags; name one whole or by its alias: '
     'ima (IMA ADPCM), msadpcm (Microsoft ADPCM)', None, None),
])
def test_failures_raise_the_error_and_keep_the_destination(tone, tmp_path, change, kind, number,
                                                           text, about, also):
    kept = tmp_path / "out.wav"
    kept.write_bytes(b"kept")
    arguments = {"src": tone, "dst": kept, **change}
    for key in ("src", "dst"):
        arguments[key] = tmp_path / arguments[key]
    with pytest.raises(sonabrix.Error) as raised:
        sonabrix.convert(**arguments)
    e = raised.value
    assert (e.kind, e.number, e.description) == (kind, number, text)
    path = None if about is None else str(arguments[about])
    assert e.path == path
    assert str(e) == f"error {number}: {text}" + ("" if path is None else f": {path}")
    assert also is None or isinstance(e, also) and e.filename == e.path
    assert kept.read_bytes() == b"kept" and tone.stat().st_size > 4 * 44100 * 4


def test_a_denied_destination_is_a_permission_error(tone, tmp_path):
    folder = tmp_path / "shut"
    folder.mkdir(mode=0o500)
    if os.access(folder, os.W_OK):
        pytest.skip("this user may write to any folder")
    with pytest.raises(PermissionError) as raised:
        sonabrix.convert(tone, folder / "out.wav")
    assert raised.value.kind == Kind.DESTINATION_DENIED
    assert raised.value.path == str(folder / "out.wav")


def test_errors_cross_processes_whole(tmp_path):
    with pytest.raises(sonabrix.Error) as raised:
        sonabrix.convert(tmp_path / "missing.wav", tmp_path / "out.wav")
    copy = pickle.loads(pickle.dumps(raised.value))
    assert type(copy) is type(raised.value) and isinstance(copy, FileNotFoundError)
    assert (copy.kind, copy.number, copy.description, copy.path) == \
        (raised.value.kind, raised.value.number, raised.value.description, raised.value.path)


@pytest.mark.parametrize("change, error, named", [
    ({"start": -1}, ValueError, "start"),
    ({"length": -0.5}, ValueError, "length"),
    ({"start": float("nan")}, ValueError, "start"),
    ({"start": 4}, ValueError, "start"),  # the source's end, as the command refuses it
    ({"start": 1000}, ValueError, "start"),
    ({"start": 1e300}, ValueError, "start"),
    ({"start": "soon"}, ValueError, "start"),
    ({"length": [1]}, TypeError, "length"),
    ({"progress": "x"}, TypeError, "progress"),
    ({"tag": 5}, TypeError, "tag"),
    ({"dst": "out.wav\0tone.wav"}, ValueError, "dst"),
    ({"src": "tone.wav\0x"}, ValueError, "src"),
    ({"dst": 3.5}, TypeError, "dst"),
])
def test_a_bad_argument_is_refused_before_anything_is_written(tone, tmp_path, change, error,
                                                                named):
    kept = tmp_path / "out.wav"
    kept.write_bytes(b"kept")
    arguments = {"src": tone, "dst": kept, **change}
    for key in ("src", "dst"):
        if isinstance(arguments[key], str):
            arguments[key] = str(tmp_path / arguments[key])
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(error, match=rf"^{named} "):
        sonabrix.convert(**arguments)
    assert kept.read_bytes() == b"kept" and tone.stat().st_size > 4 * 44100 * 4
    assert sorted(os.listdir(tmp_path)) == before


def release_the_reader(fifo):
    """Ends a reader's wait in open() with a writer that closes at once."""
    for _ in range(1000):
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            return
        except OSError:  # no reader yet
            time.sleep(0.01)


def test_other_threads_run_while_a_file_converts(tone, tmp_path):
    # The destination is a FIFO that this thread drains: were the lock on the interpreter held
    # while converting, the run would block on the full pipe and this thread never read it.
    fifo = tmp_path / "pipe.wav"
    os.mkfifo(fifo)
    failures = []

    def run():
        try:
            sonabrix.convert(tone, fifo)
        except Exception as e:  # the test reports it below
            failures.append(e)
            release_the_reader(fifo)

    worker = threading.Thread(target=run, daemon=True)
    worker.start()
    received = 0
    with open(fifo, "rb") as pipe:
        while chunk := pipe.read(65536):
            received += len(chunk)
    worker.join(timeout=60)
    assert not worker.is_alive() and not failures
    # The samples behind a header whose sizes a pipe cannot go back to fill in.
    assert 4 * 44100 * 4 < received < 4 * 44100 * 4 + 128


def _pcm(path, rate, channels):
    t = numpy.arange(rate // 2) / rate
    tone = numpy.stack([numpy.sin(2 * numpy.pi * 440 * (c + 1) * t) for c in range(channels)], 1)
    soundfile.write(str(path), tone * 0.5, rate, subtype="PCM_16")
    return path


# The format arguments as `sonabrix convert` takes its options: the same file, or the same
# listed error, on a 44.1 kHz stereo and an 8 kHz mono source.
@pytest.mark.parametrize("source, arguments, options", [
    ("song", {"tag": "PCM", "format": "8 Bit"}, ["--tag", "PCM", "--format", "8 Bit"]),
    ("song", {"tag": "PCM", "format": "Mono"}, ["--tag", "PCM", "--format", "Mono"]),
    ("mono8k", {}, []),
    ("song", {"rate": 22050}, ["--rate", "22050"]),
    ("song", {"channels": 1}, ["--channels", "1"]),
    ("song", {"bits": 24}, ["--bits", "24"]),
    ("song", {"rate": 22222, "channels": 3, "bits": 24},
     ["--rate", "22222", "--channels", "3", "--bits", "24"]),
    ("song", {"tag": "ima", "rate": 8000, "channels": 1},
     ["--tag", "ima", "--rate", "8000", "--channels", "1"]),
    ("mono8k", {"tag": "mp3", "bitrate": 32}, ["--tag", "mp3", "--bitrate", "32"]),
    ("song", {"tag": "gsm", "channels": 2}, ["--tag", "gsm", "--channels", "2"]),
])
def test_format_arguments_come_out_as_the_commands(tmp_path, source, arguments, options):
    src = _pcm(tmp_path / f"{source}.wav", *{"song": (44100, 2), "mono8k": (8000, 1)}[source])
    ours, theirs = tmp_path / "ours.wav", tmp_path / "theirs.wav"
    program = pathlib.Path(os.environ["SONABRIX_BUILD_DIR"]) / "bin" / "sonabrix"
    command = subprocess.run([program, "convert", src, theirs, *options], capture_output=True,
                             text=True)
    try:
        sonabrix.convert(src, ours, **arguments)
    except sonabrix.Error as e:
        assert command.returncode == 1 and not theirs.exists() and not ours.exists()
        if e.kind == Kind.AMBIGUOUS_FORMAT:
            # The formats the command lists are those the error names.
            listed = [line.strip() for line in command.stderr.splitlines() if line[:2] == "  "]
            assert listed and all(name in e.description for name in listed[:2])
        else:
            assert e.kind == Kind.NO_FORMAT_OF_FIELDS and "makes no format" in command.stderr
    else:
        assert command.returncode == 0, command.stderr
        assert ours.read_bytes() == theirs.read_bytes()


@pytest.mark.parametrize("arguments, error, named", [
    ({"rate": 0}, ValueError, "rate"),
    ({"channels": -1}, ValueError, "channels"),
    ({"bits": "16"}, TypeError, "bits"),
    ({"bitrate": 0}, ValueError, "bitrate"),
    ({"format": "Mono", "rate": 8000}, ValueError, "format"),
])
def test_format_arguments_are_checked_before_anything_is_written(tone, tmp_path, arguments,
                                                                 error, named):
    out = tmp_path / "out.wav"
    with pytest.raises(error, match=named):
        sonabrix.convert(tone, out, **arguments)
    with pytest.raises(error, match=named):
        sonabrix.write(out, numpy.zeros(8, numpy.int16), 8000, **arguments)
    assert not out.exists()
