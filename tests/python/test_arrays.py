"""read and write: the arrays agree with python3-soundfile's on every fixture both read and on
every file write makes, in every type, shape and slice soundfile.read gives; file objects; the
errors, each naming the argument."""

import hashlib
import io
import os
import struct
import subprocess
import threading

import numpy
import pytest
import soundfile

import sonabrix
from conftest import FIXTURES, MANIFEST, tone_samples

# Where libsndfile's reading differs from the reference decoders (ffmpeg's, which ours matches
# bit for bit: the manifest's ref_pcm_sha256), and what is compared there instead.
SOUNDFILE_DIFFERS = {
    # Its MS ADPCM decoder gives other samples for sox's and its own files.
    "msadpcm_sox_mono_8000.wav": "reference",
    "msadpcm_sox_stereo_44100.wav": "reference",
    "msadpcm_sndfile_stereo_22050.wav": "reference",
    # It decodes the pad block beyond the fact chunk's count: ours are its first frames.
    "gsm_sox_mono_8000.wav": "prefix",
    "gsm_ffmpeg_mono_8000.wav": "prefix",
    # It has mpg123 decode to float; ours decodes to 16 bits, as the reference does.
    "mp3_mono_22050_32k.wav": "16 bits",
    "mp3_stereo_44100_128k.wav": "16 bits",
}


def soundfile_read(path, dtype):
    return soundfile.read(str(path), dtype=dtype, always_2d=True)


def both_read():
    """The fixtures that soundfile and we both read."""
    names = []
    for name, row in MANIFEST.items():
        if row["expect"] != "accept":
            continue
        try:
            soundfile.info(str(FIXTURES / name))
        except RuntimeError:
            continue
        names.append(name)
    return names


@pytest.mark.parametrize("name", both_read())
def test_read_agrees_with_soundfile(name):
    path = FIXTURES / name
    samples, rate = sonabrix.read(path, dtype="int16", always_2d=True)
    floats, float_rate = sonabrix.read(path, dtype="float32", always_2d=True)
    assert samples.dtype == numpy.int16 and floats.dtype == numpy.float32
    assert samples.ndim == 2 and samples.shape == floats.shape and rate == float_rate
    assert rate == int(MANIFEST[name]["sample_rate"])
    assert samples.shape[1] == int(MANIFEST[name]["channels"])
    theirs, their_rate = soundfile_read(path, "float32")
    assert rate == their_rate
    how = SOUNDFILE_DIFFERS.get(name, "same")
    if how == "reference":
        digest = hashlib.sha256(samples.astype("<i2").tobytes()).hexdigest()
        assert digest == MANIFEST[name]["ref_pcm_sha256"]
        return
    if how == "prefix":
        theirs = theirs[:samples.shape[0]]
    assert floats.shape == theirs.shape
    if how == "16 bits":
        assert numpy.abs(floats - theirs).max() <= 2.0**-15
        return
    numpy.testing.assert_array_equal(floats, theirs)
    # libsndfile reads float data as integers without scaling them (see the table below); deeper
    # integers both take by their top 16 bits.
    if not is_float(name):
        their_ints = soundfile_read(path, "int16")[0][:samples.shape[0]]
        numpy.testing.assert_array_equal(samples, their_ints)


def is_float(name):
    return MANIFEST[name]["wFormatTag"] == "3" or MANIFEST[name]["ext_subformat"] == "3"


# PCM 8, 16, 24 and 32 bits, float and double, mono and stereo, extensible among them.
FORMATS = ["pcm_u8_mono_11025.wav", "pcm_s16_stereo_11025.wav", "pcm_s24_mono_22050.wav",
           "pcm_s32_stereo_11025.wav", "ext_s24_stereo_48000.wav", "float_f32_mono_11025.wav",
           "float_f64_stereo_8000.wav", "ima_sox_stereo_22050.wav"]
DTYPES = ["float64", "float32", "int32", "int16"]


def soundfile_alike(path, dtype, **slicing):
    """What soundfile.read gives, float data read as integers scaled to their range, as ours
    reads them (soundfile leaves them unscaled: 0.5 reads as 0 or 1)."""
    name = path.name
    if dtype.startswith("int") and is_float(name):
        floats, rate = soundfile.read(str(path), dtype="float64", **slicing)
        info = numpy.iinfo(dtype)
        scaled = numpy.clip(numpy.rint(floats * (info.max + 1.0)), info.min, info.max)
        return scaled.astype(dtype), rate
    return soundfile.read(str(path), dtype=dtype, **slicing)


@pytest.mark.parametrize("always_2d", [False, True])
@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("name", FORMATS)
def test_read_is_soundfile_read(name, dtype, always_2d):
    ours, rate = sonabrix.read(FIXTURES / name, dtype=dtype, always_2d=always_2d)
    theirs, their_rate = soundfile_alike(FIXTURES / name, dtype, always_2d=always_2d)
    assert (ours.shape, ours.dtype, rate) == (theirs.shape, theirs.dtype, their_rate)
    assert ours.ndim == (2 if always_2d or MANIFEST[name]["channels"] != "1" else 1)
    numpy.testing.assert_array_equal(ours, theirs)


# (frames, start, stop, fill_value): counted, sliced, from the end, past the end, empty, filled.
SLICES = [(100, 0, None, None), (-1, 1000, None, None), (-1, 10, 2010, None),
          (-1, -300, None, None), (-1, -500, -100, None), (300, -100, None, None),
          (-1, 700, 500, None), (10**9, 0, None, None), (-1, 10**9, None, None),
          (50, -20, None, 0.25), (-1, -10**9, 20, None)]


@pytest.mark.parametrize("frames, start, stop, fill_value", SLICES)
@pytest.mark.parametrize("name", FORMATS)
def test_slices_are_soundfile_slices(name, frames, start, stop, fill_value):
    dtype = DTYPES[(len(name) + start) % len(DTYPES)]
    slicing = dict(frames=frames, start=start, stop=stop, fill_value=fill_value)
    if fill_value is not None and dtype.startswith("int"):
        slicing["fill_value"] = 7
    ours, _ = sonabrix.read(FIXTURES / name, dtype=dtype, **slicing)
    theirs, _ = soundfile_alike(FIXTURES / name, dtype, **slicing)
    assert (ours.shape, ours.dtype) == (theirs.shape, theirs.dtype)
    numpy.testing.assert_array_equal(ours, theirs)


@pytest.mark.parametrize("name", ["pcm_s16_stereo_11025.wav", "float_f32_mono_11025.wav"])
def test_read_into_out_as_soundfile_does(name):
    channels = int(MANIFEST[name]["channels"])
    for rows, frames in [(500, -1), (500, 200), (10**5, -1)]:
        shape = (rows, channels) if channels > 1 else (rows,)
        ours, theirs = numpy.full(shape, 9, numpy.int32), numpy.full(shape, 9, numpy.int32)
        got, _ = sonabrix.read(FIXTURES / name, frames=frames, start=5, out=ours)
        want, _ = soundfile.read(str(FIXTURES / name), frames=frames, start=5, out=theirs)
        assert got.shape == want.shape and (got.base is ours or got is ours)
        if not is_float(name):
            numpy.testing.assert_array_equal(ours, theirs)


@pytest.mark.parametrize("name", ["cbr_id3v23_stereo_44100.mp3", "vbr_mono_22050.mp3"])
def test_an_mp3_file_reads_as_the_control_converts_it(tmp_path, name):
    """A source the control chooses by content is read by the same: its samples those of the
    16-bit PCM file convert makes of it, from the path and from its bytes."""
    path = FIXTURES / "mp3" / name
    pcm = tmp_path / "pcm.wav"
    info = sonabrix.info(path)
    sonabrix.convert(path, pcm, tag="PCM", format=None)
    wanted, rate = sonabrix.read(pcm, dtype="int16")
    ours, our_rate = sonabrix.read(path, dtype="int16")
    assert our_rate == rate == info["sample_rate"]
    numpy.testing.assert_array_equal(ours, wanted)
    numpy.testing.assert_array_equal(sonabrix.read(io.BytesIO(path.read_bytes()),
                                                   dtype="int16")[0], wanted)


@pytest.mark.parametrize("dtype", ["int32", "float64"])
def test_a_flac_file_reads_as_soundfile_reads_it(tmp_path, dtype):
    flac = tmp_path / "s24.flac"
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i",
                    str(FIXTURES / "pcm_s24_mono_22050.wav"), str(flac)], check=True)
    ours, rate = sonabrix.read(flac, dtype=dtype, start=-1000)
    theirs, their_rate = soundfile.read(str(flac), dtype=dtype, start=-1000)
    assert rate == their_rate and ours.shape == theirs.shape == (1000,)
    numpy.testing.assert_array_equal(ours, theirs)


def test_file_objects_read_as_the_path(tmp_path):
    """A file open for reading, bytes in memory and a pipe (read to its end first) give what
    the path gives, also with start and stop."""
    path = FIXTURES / "ima_sox_stereo_22050.wav"
    whole, rate = sonabrix.read(path)
    part = sonabrix.read(path, start=-2000, stop=-1000)[0]
    with open(path, "rb") as file:
        numpy.testing.assert_array_equal(sonabrix.read(file)[0], whole)
        file.seek(0)
        numpy.testing.assert_array_equal(sonabrix.read(file, start=-2000, stop=-1000)[0], part)
    memory = io.BytesIO(path.read_bytes())
    numpy.testing.assert_array_equal(sonabrix.read(memory, start=-2000, stop=-1000)[0], part)
    for size in (path.stat().st_size, 3000):  # the whole file, and one cut in its data
        with subprocess.Popen(["head", "-c", str(size), str(path)], stdout=subprocess.PIPE) as cat:
            assert not cat.stdout.seekable()
            piped, piped_rate = sonabrix.read(cat.stdout)
        assert piped_rate == rate and len(piped) > 0
        numpy.testing.assert_array_equal(piped, whole[:len(piped)])


class Trickle:
    """A file object with read and seek alone, whose reads give at most 1000 bytes."""

    def __init__(self, data):
        self.file = io.BytesIO(data)

    def read(self, size=-1):
        return self.file.read(min(size, 1000) if size >= 0 else 1000)

    def seek(self, offset, whence=0):
        return self.file.seek(offset, whence)

    def seekable(self):
        return True


def test_a_file_object_giving_short_reads_reads_whole():
    path = FIXTURES / "pcm_s24_mono_22050.wav"
    numpy.testing.assert_array_equal(sonabrix.read(Trickle(path.read_bytes()))[0],
                                     sonabrix.read(path)[0])


class Failing(io.RawIOBase):
    """A file object whose reads past `good` bytes raise."""

    def __init__(self, data, good):
        self.data, self.good, self.at = data, good, 0

    def readable(self):
        return True

    def seekable(self):
        return True

    def seek(self, offset, whence=0):
        self.at = [0, self.at, len(self.data)][whence] + offset
        return self.at

    def readinto(self, buffer):
        if self.at >= self.good:
            raise OSError(5, "the device failed")
        piece = self.data[self.at:self.at + len(buffer)]
        buffer[:len(piece)] = piece
        self.at += len(piece)
        return len(piece)


def test_what_a_file_object_raises_is_raised():
    data = (FIXTURES / "pcm_s16_stereo_44100.wav").read_bytes()
    for good in (0, 100000):  # in the header, in the data
        with pytest.raises(OSError, match="the device failed"):
            sonabrix.read(Failing(data, good))


@pytest.mark.parametrize("call, error, named", [
    (lambda f: sonabrix.read(f, dtype="int8"), ValueError, "dtype"),
    (lambda f: sonabrix.read(f, dtype="uint16"), ValueError, "dtype"),
    (lambda f: sonabrix.read(f, frames="10"), TypeError, "frames"),
    (lambda f: sonabrix.read(f, start=1.5), TypeError, "start"),
    (lambda f: sonabrix.read(f, stop=True), TypeError, "stop"),
    (lambda f: sonabrix.read(f, frames=10, stop=20), TypeError, "frames or stop"),
    (lambda f: sonabrix.read(f, fill_value="x", frames=10), TypeError, "fill_value"),
    (lambda f: sonabrix.read(f, out=[0] * 4), TypeError, "out"),
    (lambda f: sonabrix.read(f, out=numpy.zeros((4, 2), numpy.int8)), TypeError, "out"),
    (lambda f: sonabrix.read(f, out=numpy.zeros((4, 3), numpy.int16)), ValueError, "out"),
    (lambda f: sonabrix.read(f, out=numpy.zeros((4, 2), numpy.int16)[:, :1]), ValueError, "out"),
    (lambda f: sonabrix.read(open(f, encoding="latin-1")), TypeError, "binary mode"),
    (lambda f: sonabrix.read(42), TypeError, "file"),
    (lambda f: sonabrix.read(str(f) + "\0"), ValueError, "NUL"),
])
def test_bad_read_arguments_are_refused_by_name(call, error, named):
    with pytest.raises(error, match=named):
        call(FIXTURES / "pcm_s16_stereo_11025.wav")


def test_read_of_a_missing_file_names_it(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        sonabrix.read(tmp_path / "missing.wav")
    assert raised.value.kind == sonabrix.ErrorKind.FILE_MISSING
    assert raised.value.path == str(tmp_path / "missing.wav")


# With nothing named, write keeps the array's depth as convert keeps a source's; bits=16 asks
# for what soundfile writes by default.
@pytest.mark.parametrize("dtype, subtype", [
    (numpy.int16, "PCM_16"), (numpy.float32, "FLOAT"), (numpy.float64, "DOUBLE"),
    (numpy.int32, "PCM_32"),
])
def test_write_keeps_the_arrays_depth_or_the_bits_asked_for(tmp_path, dtype, subtype):
    samples = tone_samples(22050, 2, 1)
    array = samples if dtype == numpy.int16 else (
        samples.astype(dtype) * 65536 if dtype == numpy.int32 else samples.astype(dtype) / 32768)
    kept, sixteen, theirs = tmp_path / "kept.wav", tmp_path / "16.wav", tmp_path / "theirs.wav"
    sonabrix.write(kept, array, 22050)
    sonabrix.write(sixteen, array, 22050, bits=16)
    soundfile.write(str(theirs), array, 22050, subtype="PCM_16")
    assert soundfile.info(str(kept)).subtype == subtype
    assert soundfile.info(str(sixteen)).subtype == "PCM_16"
    # libsndfile reads float data as integers without scaling it: compared as floats.
    numpy.testing.assert_array_equal(soundfile_read(kept, "float64")[0] * 32768, samples)
    numpy.testing.assert_array_equal(soundfile_read(sixteen, "int16")[0], samples)
    numpy.testing.assert_array_equal(soundfile_read(theirs, "int16")[0], samples)


@pytest.mark.parametrize("tag, format, subtype", [
    ("PCM", "22.050 kHz, 8 Bit, Stereo", "PCM_U8"),
    ("IEEE Float", "22.050 kHz, 32 Bit, Stereo", "FLOAT"),
    ("IMA ADPCM", "22.050 kHz, 4 Bit, Stereo", "IMA_ADPCM"),
    ("msadpcm", "22.050 kHz, 4 Bit, Stereo", "MS_ADPCM"),  # by its alias, as the docstring does
    ("alaw", "22.050 kHz, 8 Bit, Stereo", "ALAW"),
    ("CCITT u-Law", "22.050 kHz, 8 Bit, Stereo", "ULAW"),
])
def test_written_files_read_alike_with_soundfile(tmp_path, tag, format, subtype):
    samples = tone_samples(22050, 2, 1)
    out = tmp_path / "out.wav"
    sonabrix.write(out, samples, 22050, tag=tag, format=format)
    assert soundfile.info(str(out)).subtype == subtype
    ours, rate = sonabrix.read(out, dtype="float32", always_2d=True)
    theirs, their_rate = soundfile_read(out, "float32")
    assert rate == their_rate == 22050
    if subtype == "MS_ADPCM":
        # libsndfile decodes our MS ADPCM a little off the reference, as it does others' files.
        assert numpy.abs(ours - theirs).max() < 0.01
    else:
        numpy.testing.assert_array_equal(ours, theirs)
    # What the lossy codecs give back (in whole blocks: a little longer) stays near what went in.
    assert samples.shape[0] <= ours.shape[0] < samples.shape[0] + 1024
    assert numpy.abs(ours[:samples.shape[0], 0] * 32768 - samples[:, 0]).mean() < 800


def test_write_takes_mono_as_one_column_and_gsm(tmp_path):
    samples = tone_samples(8000, 1, 2)[:, 0]
    out = tmp_path / "gsm.wav"
    sonabrix.write(out, samples, 8000, tag="GSM")
    assert soundfile.info(str(out)).subtype == "GSM610"
    ours = sonabrix.read(out, dtype="int16")[0]
    theirs = soundfile.read(str(out), dtype="int16")[0][:ours.shape[0]]
    numpy.testing.assert_array_equal(ours, theirs)
    assert ours.ndim == 1 and abs(ours.shape[0] - 16000) <= 320


@pytest.mark.parametrize("call, error, named", [
    (lambda p: sonabrix.write(p, numpy.zeros((4, 2), numpy.int8), 8000), TypeError, "data"),
    (lambda p: sonabrix.write(p, [["a"]], 8000), TypeError, "data"),
    (lambda p: sonabrix.write(p, numpy.zeros((4, 2, 2), numpy.int16), 8000), ValueError, "data"),
    (lambda p: sonabrix.write(p, numpy.zeros((4, 0), numpy.int16), 8000), ValueError, "data"),
    (lambda p: sonabrix.write(p, numpy.zeros(4, numpy.int16), 0), ValueError, "samplerate"),
    (lambda p: sonabrix.write(p, numpy.zeros(4, numpy.int16), 8000.5), TypeError, "samplerate"),
    (lambda p: sonabrix.write(p, numpy.zeros(4, numpy.int16), 8000, tag="No such tag"),
     sonabrix.Error, "No such tag"),
])
def test_bad_writes_are_refused_by_name_and_write_nothing(tmp_path, call, error, named):
    with pytest.raises(error, match=named):
        call(tmp_path / "out.wav")
    memory = io.BytesIO()
    with pytest.raises(error, match=named):
        call(memory)
    assert os.listdir(tmp_path) == [] and memory.getvalue() == b""


def test_write_refuses_what_is_no_file():
    with pytest.raises(TypeError, match="file"):
        sonabrix.write(42, numpy.zeros(4, numpy.int16), 8000)


@pytest.mark.parametrize("dtype", ["int16", "int32", "float32", "float64"])
def test_write_to_file_objects_gives_the_file_a_path_gets(tmp_path, dtype):
    """To bytes in memory, a file open for writing and a pipe, mono as 1-D and as one column."""
    mono = tone_samples(11025, 1, 1)[:, 0]
    data = mono if dtype == "int16" else (
        mono.astype(dtype) * 65536 if dtype == "int32" else mono.astype(dtype) / 32768)
    sonabrix.write(tmp_path / "path.wav", data, 11025, tag="ima")
    wanted = (tmp_path / "path.wav").read_bytes()
    memory = io.BytesIO()
    sonabrix.write(memory, data[:, numpy.newaxis], 11025, tag="ima")
    assert memory.getvalue() == wanted
    with open(tmp_path / "open.wav", "wb") as file:
        sonabrix.write(file, data, 11025, tag="ima")
    assert (tmp_path / "open.wav").read_bytes() == wanted
    read_end, write_end = os.pipe()
    got = []
    reader = threading.Thread(target=lambda: got.append(os.fdopen(read_end, "rb").read()))
    reader.start()
    with os.fdopen(write_end, "wb") as pipe:
        sonabrix.write(pipe, data, 11025, tag="ima")
    reader.join()
    assert got == [wanted]
    samples, rate = sonabrix.read(io.BytesIO(wanted), dtype="int16")
    assert rate == 11025 and samples.ndim == 1 and len(samples) >= len(mono)


def test_read_of_data_that_is_not_audio_raises(tmp_path):
    with pytest.raises(sonabrix.Error) as raised:
        sonabrix.read(FIXTURES / "struct_no_data.wav")
    assert (raised.value.number, raised.value.description) == (1, "Could not open file")


def test_read_leaves_out_a_last_frame_the_data_holds_part_of(tmp_path):
    """2560 frames of 16-bit stereo and 2 bytes more: 2560 frames, as info and libsndfile count
    them, the data's own samples."""
    frames = numpy.arange(2560 * 2, dtype="<i2").reshape(-1, 2)
    data = frames.tobytes() + b"\x01\x02"
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16)
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(data)) + data
    path = tmp_path / "cut.wav"
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)
    samples, rate = sonabrix.read(path, dtype="int16")
    assert rate == 44100
    numpy.testing.assert_array_equal(samples, frames)
    assert sonabrix.info(path)["frames"] == soundfile.info(str(path)).frames == 2560
