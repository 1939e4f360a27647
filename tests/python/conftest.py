"""What the Python package's tests share: the fixtures folder, the built command-line host, a
generated source file and ffprobe's view of a file."""

import csv
import json
import os
import pathlib
import subprocess
import wave

import numpy
import pytest

FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "data" / "fixtures"
MANIFEST = {row["file"]: row for row in
            csv.DictReader(open(FIXTURES / "manifest.tsv", newline=""), delimiter="\t")}


def cli(*args):
    """The output of the build's `sonabrix` with the arguments."""
    program = pathlib.Path(os.environ["SONABRIX_BUILD_DIR"]) / "bin" / "sonabrix"
    return subprocess.run([program, *args], check=True, capture_output=True, text=True).stdout


def probe(path):
    """ffprobe's codec, rate and channels of the file's first stream."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
         "-of", "json", str(path)],
        check=True, capture_output=True, text=True).stdout
    stream = json.loads(out)["streams"][0]
    return stream["codec_name"], int(stream["sample_rate"]), stream["channels"]


def tone_samples(rate, channels, seconds):
    """Two tones and a sweep, 16-bit, (frames, channels)."""
    t = numpy.arange(int(rate * seconds)) / rate
    columns = [numpy.sin(2 * numpy.pi * (440 + 110 * c) * t) * 0.4 +
               numpy.sin(2 * numpy.pi * (200 + 2000 * t / seconds) * t) * 0.3
               for c in range(channels)]
    return numpy.round(numpy.stack(columns, axis=1) * 32767).astype(numpy.int16)


def write_pcm(path, samples, rate):
    with wave.open(str(path), "wb") as file:
        file.setnchannels(samples.shape[1])
        file.setsampwidth(2)
        file.setframerate(rate)
        file.writeframes(samples.astype("<i2").tobytes())


@pytest.fixture
def tone(tmp_path):
    """A 4-second 44100 Hz stereo 16-bit WAV file."""
    path = tmp_path / "tone.wav"
    write_pcm(path, tone_samples(44100, 2, 4), 44100)
    return path
