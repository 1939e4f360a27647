"""Files as NumPy arrays of (frames, channels)."""

import os
import tempfile

import numpy

from . import _wavfile
from ._convert import convert, format_request
from ._errors import Error
from ._sonabrix import _read

_DTYPES = ("int16", "float32")


def read(path, dtype="int16"):
    """Decodes a WAV file of any format an installed codec reads into (array, rate): an array
    of (frames, channels), int16 or float32 in [-1, 1) (integers over 2 to the power of their
    bits less one, float data as stored). Failures raise Error."""
    name = numpy.dtype(dtype).name
    if name not in _DTYPES:
        raise ValueError(f"dtype is int16 or float32, not {name}")
    try:
        samples, (rate, channels, bits, is_float) = _read(path, name == "float32")
    except Error as e:
        e.about(source=os.fsdecode(path))
        raise
    if is_float:
        samples = samples.astype(numpy.float32, copy=False)
    elif bits == 8:
        samples = (samples.astype(numpy.float32) - 128) / numpy.float32(128)
    elif bits == 24:
        # Three bytes a sample: the top one's sign carried over a 32-bit word.
        triples = samples.reshape(-1, 3).astype(numpy.int32)
        words = triples[:, 0] << 8 | triples[:, 1] << 16 | triples[:, 2] << 24
        samples = (words >> 8).astype(numpy.float32) / numpy.float32(2**23)
    elif name == "float32":
        samples = samples.astype(numpy.float32) / numpy.float32(2 ** (bits - 1))
    return samples.reshape(-1, channels), rate


def write(path: "os.PathLike | str | bytes", array: "numpy.typing.ArrayLike", samplerate: int,
          tag: "str | None" = None, format: "str | None" = None, rate: "int | None" = None,
          channels: "int | None" = None, bits: "int | None" = None,
          bitrate: "float | None" = None) -> None:
    """Encodes an array of (frames, channels) (or of frames, for mono) of int16, int32, uint8,
    float32 or float64 samples at `samplerate` into a WAV file, its format chosen as convert()
    chooses it for a source of the array's shape (PCM of the array's rate, channels and depth,
    IEEE float for a float array, where nothing is named): `tag`, `format`, `rate`,
    `channels`, `bits` and `bitrate` as convert() takes them. Arguments no choice can take
    raise TypeError or ValueError naming them before anything is written; failures raise
    Error; the file at `path` is replaced only when complete."""
    request = format_request(tag, format, rate, channels, bits, bitrate)
    samples = numpy.asarray(array)
    if samples.ndim == 1:
        samples = samples[:, numpy.newaxis]
    if samples.ndim != 2 or samples.shape[1] == 0:
        raise ValueError(f"the array is (frames, channels), not of shape {samples.shape}")
    # The array becomes a PCM or float WAV file that the control converts like any source.
    with tempfile.TemporaryDirectory(prefix="sonabrix-") as folder:
        source = os.path.join(folder, "samples.wav")
        _wavfile.write(source, samples, int(samplerate))
        convert(source, path, **request)
