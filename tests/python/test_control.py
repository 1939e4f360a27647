"""sonabrix.Control: the members and their errors, events as Python callables, handlers that
raise, the message loop and the format dialog's chooser."""

import pytest
import soundfile

import sonabrix


def test_the_source_facts_and_the_time_text(tone):
    control = sonabrix.Control()
    assert control.init() == 0
    assert control.open_file(tone) == 0
    facts = (control.info_samplerate(), control.info_channels(), control.info_bits_per_sample(),
             control.info_duration(), control.info_bitrate(), control.info_tag_number(),
             control.info_name_tag())
    assert facts == (44100, 2, 16, 4000, 1411200, 1, "PCM")
    assert control.seconds_as_time_string(3661) == "1:01:01"
    control.close_file()


def test_the_settings_beyond_the_contract(tone, tmp_path):
    control = sonabrix.Control()
    control.init()
    control.open_file(tone)
    assert control.source_frames() == 4 * 44100
    assert control.source_format()[:4] == bytes([1, 0, 2, 0])
    control.close_file()
    with pytest.raises(ValueError):
        control.search_quality("slow")
    with pytest.raises(sonabrix.Error) as raised:
        control.set_info_field("IN", "x")
    assert raised.value.number == 5
    control.set_format("IMA ADPCM", "44.100 kHz, 4 Bit, Stereo")
    control.search_quality("best")
    control.set_info_field("INAM", "A title")
    control.convert_window(0.5, 1)
    control.set_source_file(str(tone))
    control.set_destination(str(tmp_path / "out.wav"))
    assert control.convert_x() == 0
    facts = sonabrix.info(tmp_path / "out.wav")
    assert facts["frames"] == 44100 and facts["metadata"]["info"][0]["value"] == "A title"
    assert control.run_source_ending() == {"partial_frame_bytes": 0, "cut_short": False,
                                           "held_ms": 0, "read_ms": 0}
    # A source cut inside its last frame: the part is left out, and the control says so.
    cut = tmp_path / "cut.wav"
    cut.write_bytes(tone.read_bytes()[:-3])
    control.convert_window(0, 0)
    control.set_format("PCM", "44.100 kHz, 16 Bit, Stereo")
    control.set_source_file(str(cut))
    assert control.convert_x() == 0
    assert control.run_source_ending()["partial_frame_bytes"] == 1
    assert sonabrix.info(tmp_path / "out.wav")["frames"] == 4 * 44100 - 1


@pytest.mark.parametrize("member", [
    lambda c: c.info_channels(),
    lambda c: c.close_file(),
    lambda c: c.output_format(),
    lambda c: c.set_format("PCM", "8.000 kHz, 8 Bit, Mono"),
])
def test_members_without_their_object_raise_91(member):
    with pytest.raises(sonabrix.Error) as raised:
        member(sonabrix.Control())
    assert raised.value.number == 91
    assert raised.value.description == "Object variable or With block variable not set"


def test_a_run_raises_its_events_in_order(tone, tmp_path):
    control = sonabrix.Control()
    seen = []
    control.advise(progress=lambda p: seen.append(("progress", p)),
                   done=lambda: seen.append(("done",)),
                   error=lambda n, d: seen.append(("error", n, d)))
    control.init()
    control.set_format("PCM", "22.050 kHz, 8 Bit, Mono")
    assert control.output_format()[:4] == b"\x01\x00\x01\x00"
    control.set_source_file(tone)
    control.set_destination(tmp_path / "out.wav")
    assert control.convert_x() == 0
    assert seen[-2:] == [("progress", 100), ("done",)]
    assert all(event[0] == "progress" for event in seen[:-1])
    assert soundfile.info(str(tmp_path / "out.wav")).frames == 4 * 22050


def test_members_during_a_run_raise_10_and_cancel_ends_it(tone, tmp_path):
    control = sonabrix.Control()
    refused = []

    def progress(percent):
        try:
            control.set_format("PCM", "8.000 kHz, 8 Bit, Mono")
        except sonabrix.Error as e:
            refused.append((e.number, e.description))
        control.cancel()

    ended = []
    control.advise(progress=progress, aborted=lambda: ended.append("aborted"))
    control.init()
    control.set_source_file(tone)
    control.set_destination(tmp_path / "out.wav")
    control.convert_x()
    assert refused == [(10, "Conversion in progress")] and ended == ["aborted"]


def test_names_reach_the_callables_until_unadvised():
    control = sonabrix.Control()
    names = []
    cookie = control.advise(tag_codecs=names.append, tag_formats=names.append)
    control.init()
    control.get_tags(mode=sonabrix.ACM_ALL)
    assert names == sonabrix.tags()
    names.clear()
    last = control.get_formats_by_tag("PCM")
    assert names == sonabrix.formats("PCM") and len(names) == last + 1
    control.unadvise(cookie)
    control.get_formats_by_tag("PCM")
    assert len(names) == last + 1


def test_a_raising_handler_is_raised_by_the_member():
    control = sonabrix.Control()
    calls = []

    def fail(name):
        calls.append(name)
        raise LookupError(name)

    control.advise(tag_codecs=fail)
    control.init()
    with pytest.raises(LookupError):
        control.get_tags()
    assert len(calls) == 1  # no handler runs while an exception waits
    with pytest.raises(LookupError):
        control.get_tags()


def test_convert_runs_from_the_message_loop(tone, tmp_path):
    control = sonabrix.Control()
    ended = []
    control.advise(done=lambda: (ended.append("done"), sonabrix.quit_message_loop()))
    control.init()
    control.set_source_file(tone)
    control.set_destination(tmp_path / "out.wav")
    control.convert()
    assert ended == []
    sonabrix.run_message_loop()
    assert ended == ["done"] and (tmp_path / "out.wav").exists()


def test_the_dialog_asks_the_chooser():
    control = sonabrix.Control()
    control.init()
    asked = []

    def choose(title, choices):
        asked.append((title, len(choices)))
        for i, (tag, format, record) in enumerate(choices):
            if (tag, format) == ("PCM", "8.000 kHz, 8 Bit, Mono"):
                assert record[4:8] == (8000).to_bytes(4, "little")
                return i
        return None

    sonabrix.set_format_chooser(choose)
    try:
        assert control.set_format_dialog(title="Pick") == ("PCM", "8.000 kHz, 8 Bit, Mono")
        assert asked[0][0] == "Pick" and asked[0][1] > 10
        sonabrix.set_format_chooser(lambda title, choices: None)
        assert control.set_format_dialog() == ("PCM", "8.000 kHz, 8 Bit, Mono")
    finally:
        sonabrix.set_format_chooser(None)


def test_the_form_and_the_picture():
    control = sonabrix.Control()
    control.resize(10, 20000)
    assert (control.width(), control.height()) == (512, 512)
    assert sonabrix.Control.picture()[:8] == b"\x89PNG\r\n\x1a\n"
