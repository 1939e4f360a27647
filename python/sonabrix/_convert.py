"""One conversion of a file into another."""

from __future__ import annotations

import os
from typing import Any, Callable, Optional, Union

from ._errors import Cancelled, Error, ErrorKind, error
from ._sonabrix import ACM_SUGGEST
from ._session import Session

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def convert(src: _Path, dst: _Path, tag: Optional[str] = None, format: Optional[str] = None,
            start: float = 0, length: Optional[float] = None,
            progress: Optional[Callable[[int], Any]] = None) -> None:
    """Converts `src` into `dst`, a WAV file of `format` (a part of one of the names
    formats(tag) lists) under `tag` (a tag's whole name or alias in any letter case, or a part
    of one tag's name, as `sonabrix convert --tag` takes it; "PCM" by default). With a
    tag and no format, the format the tag suggests for the source; with neither, PCM 44.100 kHz,
    16 Bit, Stereo. `start` and `length` cut a window in seconds (decimals too), exact to the
    sample for a PCM output and to the block for a block codec's.

    `progress(percent)` is called on each Progress event; returning False cancels the run,
    which raises Cancelled: a new `dst` holds the shorter, complete file; a `dst` that existed
    keeps what it held and the shorter file is discarded. Failures raise Error. Other Python
    threads run while the file converts. An argument of the wrong type raises TypeError, a
    value no run can take (a negative window, a start at or past the source's end, a path
    holding a NUL) ValueError, each naming the argument, before anything is written.
    """
    # Every argument is checked before anything is opened or written.
    src, dst = _path(src, "src"), _path(dst, "dst")
    tag, format = _text(tag, "tag"), _text(format, "format")
    start, length = _seconds(start, "start"), _seconds(length or 0, "length")
    if progress is not None and not callable(progress):
        raise TypeError(f"progress is a function of the percent or None, not {progress!r}")
    run = _Run(progress)
    session = Session(progress=run.progress)
    run.control = session.control
    if start > 0:
        _check_start(session, src, start)
    try:
        _choose_format(session, src, tag, format)
    except Error as e:
        e.about(source=os.fsdecode(src))
        raise
    control = session.control
    control.set_source_file(src)
    control.set_destination(dst)
    control.convert_window(start, length)
    existed = os.path.isfile(dst)
    control.convert_x()
    session.raise_error(source=src, destination=dst)
    if session.aborted:
        kept = "keeps what it held" if existed else "holds the part converted"
        raise Cancelled(f"cancelled: {os.fsdecode(dst)} {kept}")


class _Run:
    def __init__(self, progress: Optional[Callable[[int], Any]]) -> None:
        self.user_progress = progress
        self.control: Any = None

    def progress(self, percent: int) -> None:
        if self.user_progress is not None and self.user_progress(percent) is False:
            self.control.cancel()


def _seconds(value: Any, name: str) -> float:
    try:
        seconds = float(value)
    except (TypeError, ValueError):
        raise (TypeError if not isinstance(value, str) else ValueError)(
            f"{name} is a number of seconds, not {value!r}") from None
    if not seconds >= 0 or seconds == float("inf"):
        raise ValueError(f"{name} is a number of seconds of 0 or more, not {value!r}")
    return seconds


def _path(value: Any, name: str) -> Union[str, bytes]:
    """The path as given (str or bytes), refused where the system would not take it whole."""
    try:
        path = os.fspath(value)
    except TypeError:
        raise TypeError(f"{name} is a path (str, bytes or os.PathLike), not {value!r}") from None
    if ("\0" if isinstance(path, str) else b"\0") in path:
        raise ValueError(f"{name} holds a NUL character, which no file name can: {path!r}")
    return path


def _text(value: Any, name: str) -> Optional[str]:
    if value is not None and not isinstance(value, str):
        raise TypeError(f"{name} is a name (str) or None, not {value!r}")
    return value


def _check_start(session: Session, src: Union[str, bytes], start: float) -> None:
    """Refuses a start at or past the source's end, as `sonabrix convert` refuses it."""
    control = session.control
    control.open_file(src)
    session.raise_error(source=src)
    rate, frames = control.info_samplerate(), control.source_frames()
    seconds = frames / rate if frames >= 0 and rate > 0 else control.info_duration() / 1000
    control.close_file()
    if start >= seconds:
        raise ValueError(f"start {start:g} is at or past the end of {os.fsdecode(src)}, "
                         f"which lasts {seconds:.3f} s; give an earlier start")


def _choose_format(session: Session, src: Union[str, bytes], tag: Optional[str],
                   format: Optional[str]) -> None:
    """Sets the output format as `sonabrix convert` chooses it from --tag and --format."""
    control = session.control
    meant = "PCM" if tag is None else session.tag_named(tag)
    if format is not None or tag is None:
        # A fresh control has found no format before: a name that matches nothing fails.
        control.set_format(meant, format or "44.100 kHz, 16 Bit, Stereo")
        return
    control.open_file(src)
    session.raise_error(source=src)
    rate, channels = control.info_samplerate(), control.info_channels()
    bits = control.info_bits_per_sample()
    control.close_file()
    suggested = session.listed(lambda c: c.get_tags(1, rate, channels, 16, ACM_SUGGEST))
    shape = f"{rate} Hz, {channels} channels, {bits} bits"
    suggestions = [] if meant not in suggested else \
        session.listed(lambda c: c.get_formats_by_tag(meant))
    if not suggestions:
        raise error(ErrorKind.NO_FORMAT_FOR_SOURCE, shape)
    control.set_format(meant, suggestions[0])
