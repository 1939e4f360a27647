"""An array of samples written as a plain PCM or IEEE float WAV file."""

from __future__ import annotations

import struct
from typing import Union

import numpy

# Per sample type: the format tag and the bits of a sample.
_KINDS: dict[numpy.dtype, tuple[int, int]] = {
    numpy.dtype("uint8"): (1, 8),
    numpy.dtype("int16"): (1, 16),
    numpy.dtype("int32"): (1, 32),
    numpy.dtype("float32"): (3, 32),
    numpy.dtype("float64"): (3, 64),
}
_MOST_DATA = 0xFFFFFFFF - 36


def write(path: Union[str, bytes], samples: numpy.ndarray, rate: int) -> None:
    """Writes `samples`, (frames, channels), at `rate` to `path`."""
    kind = _KINDS.get(samples.dtype.newbyteorder("="))
    if kind is None:
        names = ", ".join(sorted(d.name for d in _KINDS))
        raise TypeError(f"data is an array of {names}, not {samples.dtype}")
    tag, bits = kind
    if not 0 < rate <= 0xFFFFFFFF:
        raise ValueError(f"samplerate is a positive whole number of Hz, not {rate}")
    channels = samples.shape[1]
    if channels > 0xFFFF:
        raise ValueError(f"data has {channels} channels, more than a WAV file holds")
    block = channels * bits // 8
    data = samples.astype(samples.dtype.newbyteorder("<"), copy=False)
    size = data.size * bits // 8
    if size > _MOST_DATA:
        raise ValueError(f"data holds {size} bytes of samples, more than a WAV file holds")
    header = b"RIFF" + struct.pack("<I", 36 + size) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, tag, channels, rate, rate * block, block, bits) + b"data" + struct.pack(
        "<I", size)
    with open(path, "wb") as file:
        file.write(header)
        file.write(numpy.ascontiguousarray(data).tobytes())
