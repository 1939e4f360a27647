"""What a file is and which codecs are installed."""

import os

from ._sonabrix import ACM_ALL
from ._session import Session


def info(path):
    """The facts of a source file, with the keys and values `sonabrix info --json` prints."""
    session = Session()
    session.control.open_file(path)
    session.raise_error()
    c = session.control
    # The header stores these fields unsigned; the control's getters are signed.
    return {
        "file": os.fsdecode(path),
        "sample_rate": c.info_samplerate() & 0xFFFFFFFF,
        "channels": c.info_channels() & 0xFFFF,
        "bits_per_sample": c.info_bits_per_sample() & 0xFFFF,
        "bitrate": c.info_bitrate(),
        "duration_ms": c.info_duration(),
        "duration": c.seconds_as_time_string(c.info_duration() // 1000),
        "tag_number": c.info_tag_number(),
        "tag_name": c.info_name_tag(),
    }


def tags():
    """The names of the installed format tags."""
    return Session().listed(lambda c: c.get_tags(0, 0, 0, 0, ACM_ALL))


def formats(tag):
    """The names of the formats of the first tag whose name begins with `tag`."""
    return Session().listed(lambda c: c.get_formats_by_tag(tag))
