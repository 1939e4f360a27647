"""One conversion of a file into another."""

from __future__ import annotations

import operator
import os
from typing import Any, Callable, Optional, Union

from ._errors import Cancelled, Error, ErrorKind, error
from ._session import Session
from ._sonabrix import _choose_format


def convert(src: "os.PathLike | str | bytes", dst: "os.PathLike | str | bytes",
            tag: "str | None" = None, format: "str | None" = None, rate: "int | None" = None,
            channels: "int | None" = None, bits: "int | None" = None,
            bitrate: "float | None" = None, start: float = 0, length: "float | None" = None,
            progress: "Callable[[int], object] | None" = None) -> None:
    """Converts `src` into `dst`, choosing the output format as `sonabrix convert` chooses it
    from --tag, --format, --rate, --channels, --bits and --bitrate:

    - `tag`: a tag's whole name or alias in any letter case, or a part of one tag's name;
      PCM where none is given.
    - `format`: a format of the tag by its whole name, or by whole comma-separated parts of
      one name ("22.050 kHz, 8 Bit, Mono", "8 Bit, Mono" when only one format has both).
    - `rate` (Hz), `channels`, `bits` and `bitrate` (kbit/s): the format by its fields, each
      matched exactly; those not given are the source's (its bits where the tag holds them).
      A PCM or IEEE float format of any rate and channel count is made for them.
    - None of these: the source's rate, channels and bits as PCM (IEEE float for a float
      source). A tag alone: the format the tag suggests for the source.

    A text that names several formats or tags, or none, raises Error (its kind says which)
    listing them. `start` and `length` cut a window in seconds (decimals too), exact to the
    sample for a PCM output and to the block for a block codec's.

    `progress(percent)` is called on each Progress event; returning False cancels the run,
    which raises Cancelled: a new `dst` holds the shorter, complete file; a `dst` that existed
    keeps what it held and the shorter file is discarded. Failures raise Error. Other Python
    threads run while the file converts. An argument of the wrong type raises TypeError, a
    value no run can take (a negative window, a start at or past the source's end, a path
    holding a NUL, a rate of 0, a format named both by name and by fields) ValueError, each
    naming the argument, before anything is written.
    """
    # Every argument is checked before anything is opened or written.
    src, dst = _path(src, "src"), _path(dst, "dst")
    request = format_request(tag, format, rate, channels, bits, bitrate)
    start, length = _seconds(start, "start"), _seconds(length or 0, "length")
    if progress is not None and not callable(progress):
        raise TypeError(f"progress is a function of the percent or None, not {progress!r}")
    run = _Run(progress)
    session = Session(progress=run.progress)
    run.control = session.control
    seconds = choose_format(session, src, request, needs_source=start > 0)
    if start > 0 and seconds is not None and start >= seconds:
        raise ValueError(f"start {start:g} is at or past the end of {os.fsdecode(src)}, "
                         f"which lasts {seconds:.3f} s; give an earlier start")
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


def format_request(tag: "str | None", format: "str | None", rate: "int | None",
                   channels: "int | None", bits: "int | None",
                   bitrate: "float | None") -> dict:
    """The output format's arguments checked, as the keywords of _choose_format: TypeError or
    ValueError naming the argument that no choice can take."""
    request = {"tag": _text(tag, "tag"), "format": _text(format, "format"),
               "rate": _count(rate, "rate", 0xFFFFFFFF), "channels": _count(channels, "channels", 0xFFFF),
               "bits": _count(bits, "bits", 0xFFFF), "bitrate": _kbits(bitrate)}
    named = [name for name in ("rate", "channels", "bits", "bitrate") if request[name] is not None]
    if format is not None and named:
        raise ValueError(f"format names the format by its name, {named[0]} by its fields: "
                         "give one or the other")
    return request


def choose_format(session: Session, src: "str | bytes", request: dict,
                  needs_source: bool = False) -> "float | None":
    """Sets the session's output format as `sonabrix convert` chooses it for `src`; the
    source's length in seconds where it was opened (it is, unless a format is named by its
    name and `needs_source` is false). Raises Error when the request names no format."""
    by_name = request["format"] is not None
    opened = None if by_name and not needs_source else src
    try:
        chosen = _choose_format(session.control, opened, **request)
    except Error as e:
        e.about(source=os.fsdecode(src))
        raise
    if chosen is None:
        session.raise_error(source=src)
        raise error(ErrorKind.COULD_NOT_OPEN_FILE, path=os.fsdecode(src))
    return chosen["seconds"]


class _Run:
    def __init__(self, progress: Optional[Callable[[int], object]]) -> None:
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


def _count(given: Any, name: str, most: int) -> Optional[int]:
    if given is None:
        return None
    value = given
    try:
        value = operator.index(value) if not isinstance(value, bool) else None
    except TypeError:
        value = None
    if value is None:
        raise TypeError(f"{name} is a whole number or None, not {given!r}")
    if not 0 < value <= most:
        raise ValueError(f"{name} is a whole number from 1 to {most}, not {given!r}")
    return value


def _kbits(value: Any) -> Optional[float]:
    if value is None:
        return None
    if isinstance(value, (bool, str)):
        raise TypeError(f"bitrate is a number of kbit/s or None, not {value!r}")
    try:
        kbits = float(value)
    except (TypeError, ValueError):
        raise TypeError(f"bitrate is a number of kbit/s or None, not {value!r}") from None
    if not 0 < kbits < 2**32 / 125:
        raise ValueError(f"bitrate is a number of kbit/s above 0, not {value!r}")
    return kbits
