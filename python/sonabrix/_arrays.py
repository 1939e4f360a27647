"""Files as NumPy arrays, read and written as python-soundfile reads and writes them."""

from __future__ import annotations

import io
import operator
import os
import shutil
import tempfile
from typing import IO, Any, Optional, Tuple, Union

import numpy
import numpy.typing

from . import _wavfile
from ._convert import _path, convert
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
    reader, name = _open(file)
    try:
        total = reader.frames if reader.frames >= 0 else _count(reader)
        first, last, _ = slice(start, stop).indices(total)
        last = max(last, first)
        to_end = frames < 0 and stop is None
        if out is not None:
            wanted = len(out) if frames < 0 or frames > len(out) else frames
            target = _checked_out(out, reader.channels)
        else:
            wanted = last - first if frames < 0 else frames
            if fill_value is None:
                wanted = min(wanted, max(total - first, 0))
            target = numpy.empty((wanted, reader.channels), dtype)
        reader.seek(first)
        got = reader.read_into(target[:wanted])
        if to_end and got == wanted and out is None:
            target = _rest(reader, target)
            got = wanted = len(target)
    except Error as e:
        e.about(source=name)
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


def write(file: FileArgument, data: numpy.typing.ArrayLike, samplerate: int, tag: str = "PCM",
          format: Optional[str] = None) -> None:
    """Encodes `data` into a WAV file of `format` under `tag`, as convert() chooses them;
    without a format, the one the tag suggests: for PCM, 16-bit of the array's rate and
    channels.

    `data` is (frames, channels), or (frames,) for mono, of int16, int32, uint8, float32 or
    float64 samples (floating point in [-1, 1]) at `samplerate` frames a second. `file` is a
    path (str, bytes, os.PathLike), replaced only by a complete file, or a binary file-like
    object with write(), given the whole file once it is complete. Failures raise Error;
    arguments of the wrong type TypeError and values out of range ValueError, each naming the
    argument, with nothing written."""
    to_object = hasattr(file, "write") and not isinstance(file, (str, bytes, os.PathLike))
    target = file if to_object else _path(file, "file")
    samples = numpy.asarray(data)
    if samples.ndim == 1:
        samples = samples[:, numpy.newaxis]
    if samples.ndim != 2 or samples.shape[1] == 0:
        raise ValueError(f"data is (frames, channels) or (frames,), not of shape {samples.shape}")
    rate = _whole(samplerate, "samplerate")
    # The array becomes a PCM or float WAV file that the control converts like any source.
    with tempfile.TemporaryDirectory(prefix="sonabrix-") as folder:
        source = os.path.join(folder, "samples.wav")
        _wavfile.write(source, samples, rate)
        if to_object:
            made = os.path.join(folder, "out.wav")
            convert(source, made, tag=tag, format=format)
            with open(made, "rb") as complete:
                shutil.copyfileobj(complete, target, _COPY_PIECE)
        else:
            convert(source, target, tag=tag, format=format)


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


def _open(file: Any) -> Tuple[_SampleReader, Any]:
    """The reader of a path or of a file object, and the name errors give."""
    if isinstance(file, (str, bytes, os.PathLike)):
        path = _path(file, "file")
        return _SampleReader.from_path(path), os.fsdecode(path)
    if not hasattr(file, "read") and not hasattr(file, "readinto"):
        raise TypeError(f"file is a path or a binary file object with read(), not {file!r}")
    if isinstance(file, io.TextIOBase):
        raise TypeError("file is open in text mode; open it in binary mode ('rb')")
    name = getattr(file, "name", None)
    seekable = getattr(file, "seekable", None)
    if seekable is None or not seekable():
        # A reader moves about in the file: what cannot seek is read into memory first.
        file = io.BytesIO(_read_to_end(file))
    return _SampleReader.from_file(file), name if isinstance(name, (str, bytes)) else None


def _read_to_end(file: Any) -> bytes:
    pieces = []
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


def _rest(reader: _SampleReader, first: numpy.ndarray) -> numpy.ndarray:
    """The samples beyond those the header counts, which a codec's file may hold, after the
    first ones."""
    pieces = [first]
    while True:
        piece = numpy.empty((65536, reader.channels), first.dtype)
        got = reader.read_into(piece)
        if got == 0:
            break
        pieces.append(piece[:got])
    return first if len(pieces) == 1 else numpy.concatenate(pieces)
