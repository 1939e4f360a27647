"""One conversion of a file into another."""

import os

from ._errors import Cancelled, Error, ErrorKind, error
from ._sonabrix import ACM_ALL, ACM_SUGGEST, _pick_name
from ._session import Session


def convert(src, dst, tag=None, format=None, start=0, length=None, progress=None):
    """Converts `src` into `dst`, a WAV file of `format` (a part of one of the names
    formats(tag) lists) under `tag` (a part of a name tags() lists; "PCM" by default). With a
    tag and no format, the format the tag suggests for the source; with neither, PCM 44.100 kHz,
    16 Bit, Stereo. `start` and `length` cut a window in seconds (decimals too), exact to the
    sample for a PCM output and to the block for a block codec's.

    `progress(percent)` is called on each Progress event; returning False cancels the run,
    which raises Cancelled: a new `dst` holds the shorter, complete file; a `dst` that existed
    keeps what it held and the shorter file is discarded. Failures raise
    Error. Other Python threads run while the file converts.
    """
    run = _Run(progress)
    session = Session(progress=run.progress)
    run.control = session.control
    try:
        _choose_format(session, src, tag, format)
    except Error as e:
        e.about(source=os.fsdecode(src))
        raise
    control = session.control
    control.set_source_file(src)
    control.set_destination(dst)
    control.convert_window(_seconds(start, "start"), _seconds(length or 0, "length"))
    existed = os.path.isfile(dst)
    control.convert_x()
    session.raise_error(source=src, destination=dst)
    if session.aborted:
        kept = "keeps what it held" if existed else "holds the part converted"
        raise Cancelled(f"cancelled: {dst} {kept}")


class _Run:
    def __init__(self, progress):
        self.user_progress = progress
        self.control = None

    def progress(self, percent):
        if self.user_progress is not None and self.user_progress(percent) is False:
            self.control.cancel()


def _seconds(value, name):
    value = float(value)
    if not value >= 0 or value == float("inf"):
        raise ValueError(f"{name} is a number of seconds of 0 or more, not {value!r}")
    return value


def _choose_format(session, src, tag, format):
    """Sets the output format as `sonabrix convert` chooses it from --tag and --format."""
    control = session.control
    if format is not None or tag is None:
        # A fresh control has found no format before: a name that matches nothing fails.
        control.set_format(tag or "PCM", format or "44.100 kHz, 16 Bit, Stereo")
        return
    control.open_file(src)
    session.raise_error(source=src)
    rate, channels = control.info_samplerate(), control.info_channels()
    bits = control.info_bits_per_sample()
    control.close_file()
    suggested = session.listed(lambda c: c.get_tags(1, rate, channels, 16, ACM_SUGGEST))
    meant = _pick_name(suggested, tag)
    shape = f"{rate} Hz, {channels} channels, {bits} bits"
    if meant is None:
        installed = session.listed(lambda c: c.get_tags(0, 0, 0, 0, ACM_ALL))
        if _pick_name(installed, tag) is None:
            raise error(ErrorKind.UNKNOWN_TAG, tag)
        raise error(ErrorKind.NO_FORMAT_FOR_SOURCE, shape)
    suggestions = session.listed(lambda c: c.get_formats_by_tag(meant))
    if not suggestions:
        raise error(ErrorKind.NO_FORMAT_FOR_SOURCE, shape)
    control.set_format(meant, suggestions[0])
