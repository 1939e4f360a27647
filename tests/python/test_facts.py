"""info, tags and formats say what `sonabrix info --json`, `tags` and `formats` print; a file
that cannot be opened raises the control's error."""

import json

import pytest

import sonabrix
from conftest import FIXTURES, cli


@pytest.mark.parametrize("name", [
    "pcm_s16_stereo_44100.wav", "ima_sox_stereo_22050.wav", "mp3_stereo_44100_128k.wav",
    "ext_s24_6ch_22050.wav", "rifx_alaw_mono_8000.wav", "gsm_ffmpeg_mono_8000.wav",
])
def test_info_is_what_the_command_prints(name):
    path = str(FIXTURES / name)
    facts = sonabrix.info(path)
    assert facts == json.loads(cli("info", path, "--json"))
    assert list(facts) == list(json.loads(cli("info", path, "--json")))


def test_info_takes_path_objects(tone):
    facts = sonabrix.info(tone)
    assert facts["file"] == str(tone)
    assert (facts["sample_rate"], facts["channels"], facts["duration_ms"]) == (44100, 2, 4000)


def test_tags_and_formats_are_what_the_commands_print():
    assert sonabrix.tags() == json.loads(cli("tags", "--json"))["tags"]
    # Tags by whole name or alias in any letter case, or by the part of one name, as the
    # commands take them.
    for tag in ("PCM", "pcm", "IMA ADPCM", "ima", "GSM", "Micro"):
        assert sonabrix.formats(tag) == cli("formats", tag).splitlines()
    assert "44.100 kHz, 16 Bit, Stereo" in sonabrix.formats("PCM")
    for tag, kind in (("No such tag", sonabrix.ErrorKind.UNKNOWN_TAG),
                      ("ADPCM", sonabrix.ErrorKind.AMBIGUOUS_TAG)):
        with pytest.raises(sonabrix.Error) as raised:
            sonabrix.formats(tag)
        assert raised.value.kind == kind and tag in raised.value.description


@pytest.mark.parametrize("name, text", [
    ("missing.wav", "File doen't exist"),
    ("struct_no_data.wav", "Could not open file"),
    ("struct_not_riff.wav", "Format not supported"),
    ("manifest.tsv", "Format not supported"),
])
def test_info_of_a_file_it_cannot_open_raises(name, text):
    with pytest.raises(sonabrix.Error) as raised:
        sonabrix.info(FIXTURES / name)
    assert (raised.value.number, raised.value.description) == (1, text)
    assert str(raised.value) == f"error 1: {text}: {FIXTURES / name}"
