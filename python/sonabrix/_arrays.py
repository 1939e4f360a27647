"""Files as NumPy arrays, read and written as python-soundfile reads and writes them."""

from __future__ import annotations

import io
import operator
import os
import shutil
import tempfile
from typing import IO, Any, Optional, Tuple, Union, cast

import numpy
import numpy.typing

from . import _wavfile
from ._convert import _path, convert, format_request
from ._errors import Error
from ._sonabrix import _SampleReader

FileArgument = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", IO[bytes]]

_DTYPES = ("float64", "float32", "int32", "int16")
# Bytes a write to a file object copies at a time.
_COPY_PIECE = 1 << 20


def read(file: FileArgument, frames: int = -1, start: int = 0, stop: Optional[int] = None,
         dtype: Union[str, numpy.typing.DTypeLike] = "float64", always_2d: bool = False,
         fill_value: Optional[float] = None,
         out: Optional[numpy.ndarray] = None) -> Tuple[numpy.ndarray, int]:
    """Decodes a WAV file of any format an installed codec reads into (data, samplerate), as
    soundfile.read does.

    `file` is a path (str, bytes, os.PathLike) or a binary file-like object with read() (or
    readinto()); one that cannot seek (a pipe, a socket) is read to its end first. `data` is
    (frames, channels), or (frames,) for a mono file unless `always_2d`; `dtype` is "float64"
    (the default), "float32", "int32" or "int16". Integers of another width are left-justified
    (16-bit 0x1234 reads as int32 0x12340000); integers read as floating point lie in [-1, 1)
    (over 2 to the power of their bits less one); floating-point data read as integers is
    scaled by the same power, rounded and held to the integer's range (soundfile leaves it
    unscaled).

    `start` and `stop` pick frames as a slice does (negative counts from the end); `frames`
    counts them from `start` instead of `stop` (give one of the two). Fewer frames than asked
    give a shorter array, or one filled up with `fill_value`. With `out` (an array of one of the
    four types, (frames, channels) or for mono (frames,)), the samples go into it and `dtype`
    and `always_2d` are not used; without `frames`, it is filled as far as the file goes.

    Failures raise Error (its .path the file's name); arguments of the wrong type TypeError and
    values out of range ValueError, each naming the argument. Other Python threads run while it
    decodes."""
    frames = _whole(frames, "frames")
    start = _whole(start, "start")
    stop = None if stop is None else _whole(stop, "stop")
    if frames >= 0 and stop is not None:
        raise TypeError("give frames or stop, not both")
    if out is None:
        dtype = _dtype(dtype)
    elif not isinstance(out, numpy.ndarray):
        raise TypeError(f"out is a NumPy array or None, not {type(out).__name__}")
    if fill_value is not None and not isinstance(fill_value, (int, float, numpy.number)):
        raise TypeError(f"fill_value is a number or None, not {fill_value!r}")
    try:
        reader = _open(file)
        # A header counts the frames of PCM and float data exactly; of coded data, what it counts
        # (by a fact chunk) may be fewer than the whole blocks decode to, so that count is taken
        # by decoding, and only where the slice needs it.
        exact = reader.sample_tag in (1, 3) and reader.frames >= 0
        needs_total = start < 0 or stop is not None and (stop < 0 or fill_value is not None)
        total = reader.frames if exact else _count(reader) if needs_total else None
        last: Optional[int]
        if total is not None:
            first, last, _ = slice(start, stop).indices(total)
            last = max(last, first)
        else:
            first, last = start, (None if stop is None else max(stop, start))
        wanted: Optional[int]
        if out is not None:
            wanted = len(out) if frames < 0 or frames > len(out) else frames
            target = _checked_out(out, reader.channels)
        else:
            wanted = frames if frames >= 0 else None if last is None else last - first
            if wanted is not None and total is not None and fill_value is None:
                wanted = min(wanted, max(total - first, 0))
            room = wanted
            if room is None or total is None and fill_value is None:
                # Room for what the header counts; more is gathered if the data hold more.
                estimate = max(reader.frames - first, 0)
                room = estimate if room is None else min(room, estimate)
            target = numpy.empty((room, reader.channels), dtype)
        reader.seek(first)
        got = reader.read_into(target[:wanted])
        if out is None and got == len(target) and (wanted is None or got < wanted):
            target = _more(reader, target, wanted)
            got = len(target)
        if wanted is None:
            wanted = got
    except Error as e:
        e.about(source=_name(file))
        raise
    data = target if out is None else out
    if got < wanted or len(data) > wanted:
        if fill_value is None:
            data = data[:got]
        else:
            data[got:] = fill_value
    if out is None and reader.channels == 1 and not always_2d:
        data = data.reshape(-1)
    return data, reader.samplerate


def write(file: FileArgument, data: numpy.typing.ArrayLike, samplerate: int,
          tag: Optional[str] = None, format: Optional[str] = None, rate: Optional[int] = None,
          channels: Optional[int] = None, bits: Optional[int] = None,
          bitrate: Optional[float] = None) -> None:
    """Encodes `data`, at `samplerate` frames a second, into a WAV file whose format is chosen
    as convert() chooses it for a source of the array's shape (PCM of the array's rate,
    channels and depth, IEEE float for a float array, where nothing is named): `tag`, `format`,
    `rate`, `channels`, `bits` and `bitrate` as convert() takes them.

    `data` is (frames, channels), or (frames,) for mono, of int16, int32, uint8, float32 or
    float64 samples (floating point in [-1, 1]). `file` is a path (str, bytes, os.PathLike),
    replaced only by a complete file, or a binary file-like object with write(), given the
    whole file once it is complete. Failures raise Error; arguments of the wrong type TypeError
    and values out of range ValueError, each naming the argument, with nothing written."""
    request = format_request(tag, format, rate, channels, bits, bitrate)
    sink: Optional[IO[bytes]] = None
    if hasattr(file, "write") and not isinstance(file, (str, bytes, os.PathLike)):
        sink = cast(IO[bytes], file)
    else:
        target = _path(file, "file")
    samples = numpy.asarray(data)
    if samples.ndim == 1:
        samples = samples[:, numpy.newaxis]
    if samples.ndim != 2 or samples.shape[1] == 0:
        raise ValueError(f"data is (frames, channels) or (frames,), not of shape {samples.shape}")
    given_rate = _whole(samplerate, "samplerate")
    # The array becomes a PCM or float WAV file that the control converts like any source.
    with tempfile.TemporaryDirectory(prefix="sonabrix-") as folder:
        source = os.path.join(folder, "samples.wav")
        _wavfile.write(source, samples, given_rate)
        if sink is not None:
            made = os.path.join(folder, "out.wav")
            convert(source, made, **request)
            with open(made, "rb") as complete:
                shutil.copyfileobj(complete, sink, _COPY_PIECE)
        else:
            convert(source, target, **request)


def _whole(value: Any, name: str) -> int:
    if isinstance(value, bool):
        raise TypeError(f"{name} is a whole number, not {value!r}")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} is a whole number, not {value!r}") from None


def _dtype(dtype: Any) -> numpy.dtype:
    try:
        kind = numpy.dtype(dtype)
    except TypeError:
        kind = None
    if kind is None or kind.name not in _DTYPES:
        raise ValueError(f"dtype is one of {', '.join(_DTYPES)}, not {dtype!r}")
    return kind


def _open(file: Any) -> _SampleReader:
    """The reader of a path or of a file object."""
    if isinstance(file, (str, bytes, os.PathLike)):
        return _SampleReader.from_path(_path(file, "file"))
    if not hasattr(file, "read") and not hasattr(file, "readinto"):
        raise TypeError(f"file is a path or a binary file object with read(), not {file!r}")
    if isinstance(file, io.TextIOBase):
        raise TypeError("file is open in text mode; open it in binary mode ('rb')")
    seekable = getattr(file, "seekable", None)
    if seekable is None or not seekable():
        # A reader moves about in the file: what cannot seek is read into memory first.
        file = io.BytesIO(_read_to_end(file))
    return _SampleReader.from_file(file)


def _name(file: Any) -> Optional[str]:
    """The name errors about the file give."""
    if isinstance(file, (str, bytes, os.PathLike)):
        return os.fsdecode(file)
    name = getattr(file, "name", None)
    return os.fsdecode(name) if isinstance(name, (str, bytes)) else None


def _read_to_end(file: Any) -> bytes:
    pieces: list[bytes] = []
    while True:
        piece = file.read(_COPY_PIECE)
        if not isinstance(piece, (bytes, bytearray)):
            if piece is None:
                raise ValueError("file is non-blocking and has nothing to read now")
            raise TypeError(f"file gives {type(piece).__name__}, not bytes: open it in binary "
                            "mode ('rb')")
        if not piece:
            return b"".join(pieces)
        pieces.append(bytes(piece))


def _count(reader: _SampleReader) -> int:
    """The frames of a file whose header does not count them, by decoding it."""
    piece = numpy.empty((65536, reader.channels), numpy.int16)
    while reader.read_into(piece):
        pass
    return reader.position


def _checked_out(out: numpy.ndarray, channels: int) -> numpy.ndarray:
    if out.dtype.name not in _DTYPES:
        raise TypeError(f"out is an array of {', '.join(_DTYPES)}, not {out.dtype}")
    shape = (len(out), channels) if out.ndim else ()
    if not (out.ndim == 2 and out.shape == shape or out.ndim == 1 and channels == 1):
        raise ValueError(f"out is ({len(out) if out.ndim else 0}, {channels}) for this file, "
                         f"not of shape {out.shape}")
    if not out.flags.c_contiguous or not out.flags.writeable:
        raise ValueError("out is a writable, C-contiguous array")
    return out.reshape(shape)


def _more(reader: _SampleReader, first: numpy.ndarray, wanted: Optional[int]) -> numpy.ndarray:
    """`first` and the frames after it, up to `wanted` frames in all (None: to the end)."""
    pieces, have = [first], len(first)
    while wanted is None or have < wanted:
        size = 65536 if wanted is None else min(65536, wanted - have)
        piece = numpy.empty((size, reader.channels), first.dtype)
        got = reader.read_into(piece)
        if got == 0:
            break
        pieces.append(piece[:got])
        have += got
    return first if len(pieces) == 1 else numpy.concatenate(pieces)
