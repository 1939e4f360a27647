"""Sonabrix: converts WAV files between the formats of the installed codecs.

    import sonabrix
    sonabrix.info("song.wav")                  # the facts `sonabrix info --json` prints
    sonabrix.tags(), sonabrix.formats("PCM")   # the installed tags and a tag's formats
    sonabrix.convert("song.wav", "out.wav", tag="IMA ADPCM", format="22.050 kHz, 4 Bit, Mono",
                     progress=print)
    sonabrix.convert("song.wav", "small.wav", rate=22050, channels=1)  # as sonabrix convert
    samples, rate = sonabrix.read("out.wav")   # float64, (frames, channels); mono (frames,)
    part, rate = sonabrix.read(open("out.wav", "rb"), start=-rate, dtype="int16")  # the last second
    sonabrix.write("copy.wav", samples, rate, tag="msadpcm")   # a tag by name or alias

Failures raise sonabrix.Error: .kind (a sonabrix.ErrorKind, one for each cause: branch on it,
not on the text), .number and .description (as the control's Error event reports them) and
.path (the file it is about, also in the message). A file that is not there is also a
FileNotFoundError, a destination that may not be written a PermissionError. A cancelled
conversion raises sonabrix.Cancelled. sonabrix.Control is the control itself, for hosts that
want all of it.
"""

from ._errors import Cancelled, Error, ErrorKind
from ._sonabrix import (
    ACM_ALL,
    ACM_CONVERT,
    ACM_HARDWARE,
    ACM_INPUT,
    ACM_NCHANNELS,
    ACM_NSAMPLESPERSEC,
    ACM_OUTPUT,
    ACM_SUGGEST,
    ACM_WBITSPERSAMPLE,
    ACM_WFORMATTAG,
    Control,
    __version__,
    do_events,
    quit_message_loop,
    run_message_loop,
    set_format_chooser,
)
from ._facts import formats, info, tags
from ._convert import convert
from ._arrays import read, write

__all__ = [
    "Cancelled", "Control", "Error", "ErrorKind", "convert", "do_events", "formats", "info",
    "quit_message_loop", "read", "run_message_loop", "set_format_chooser", "tags", "write",
]
