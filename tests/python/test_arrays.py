"""read and write: the arrays agree with python3-soundfile's on every fixture both read and on
every file write makes; the shapes, types and errors."""

import hashlib
import struct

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
    samples, rate = sonabrix.read(path)
    floats, float_rate = sonabrix.read(path, dtype="float32")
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
    else:
        numpy.testing.assert_array_equal(floats, theirs)
    # libsndfile reads float data as integers without scaling it; for integer data ours round
    # where it truncates deeper samples to 16 bits.
    if MANIFEST[name]["wFormatTag"] != "3" and MANIFEST[name]["ext_subformat"] != "3":
        their_ints = soundfile_read(path, "int16")[0][:samples.shape[0]]
        assert numpy.abs(samples.astype(int) - their_ints).max(initial=0) <= 1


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
    ours, rate = sonabrix.read(out, dtype="float32")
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
    ours = sonabrix.read(out)[0]
    theirs = soundfile_read(out, "int16")[0][:ours.shape[0]]
    numpy.testing.assert_array_equal(ours, theirs)
    assert ours.shape[1] == 1 and abs(ours.shape[0] - 16000) <= 320


@pytest.mark.parametrize("call, error", [
    (lambda p: sonabrix.read(p / "missing.wav"), sonabrix.Error),
    (lambda p: sonabrix.read(FIXTURES / "pcm_s16_mono_8000.wav", dtype="int32"), ValueError),
    (lambda p: sonabrix.write(p / "out.wav", numpy.zeros((4, 2), numpy.int8), 8000), TypeError),
    (lambda p: sonabrix.write(p / "out.wav", numpy.zeros((4, 2, 2), numpy.int16), 8000),
     ValueError),
    (lambda p: sonabrix.write(p / "out.wav", numpy.zeros((4, 0), numpy.int16), 8000), ValueError),
    (lambda p: sonabrix.write(p / "out.wav", numpy.zeros((4, 1), numpy.int16), 8000,
                              tag="No such tag"), sonabrix.Error),
])
def test_bad_calls_raise_and_write_nothing(tmp_path, call, error):
    with pytest.raises(error):
        call(tmp_path)
    assert not (tmp_path / "out.wav").exists()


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
    samples, rate = sonabrix.read(path)
    assert rate == 44100
    numpy.testing.assert_array_equal(samples, frames)
    assert sonabrix.info(path)["frames"] == soundfile.info(str(path)).frames == 2560
