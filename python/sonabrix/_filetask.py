"""One file of a tree converted, on whatever process runs it: the task of the cluster path. It
takes the same steps as a worker of `sonabrix batch` and gives the same record as a line of
`sonabrix batch --json`, so the two write the same bytes for the same tree and options."""

import dataclasses
import os
import threading
import time

from ._errors import Error
from ._session import Session
from ._sonabrix import ACM_SUGGEST, _layout_format_name, _pick_name


@dataclasses.dataclass(frozen=True)
class FormatOptions:
    """The output format as `sonabrix batch` takes it: a tag and a format name (parts of the
    listed names), or fields under the tag (PCM by default) with the source's rate and channels
    and 16 bits where one is not given; and the window, in whole seconds."""
    tag: str = None
    format: str = None
    rate: int = None
    channels: int = None
    bits: int = None
    start: int = 0
    length: int = 0

    def by_fields(self):
        return self.rate is not None or self.channels is not None or self.bits is not None

    def per_source(self):
        """Whether the choice needs each source's rate and channels."""
        if self.by_fields():
            return self.rate is None or self.channels is None
        return self.tag is not None and self.format is None


def check_format(options):
    """Raises Error when the options name a format that depends on no source and that no
    installed codec makes: the batch refuses those before any file, and so does the cluster."""
    if not options.per_source():
        refusal = _Worker(options)._choose(0, 0)
        if refusal is not None:
            raise Error(1, refusal)


def convert_file(in_dir, out_dir, path, input_bytes, options):
    """Converts in_dir/path into out_dir/path; the file's record. Never raises for a file that
    fails: the record says why."""
    started = time.monotonic()
    record = {"record": "file", "path": path, "outcome": "failed", "error_number": 0,
              "error_text": "", "input_bytes": input_bytes, "output_bytes": 0, "seconds": 0.0}
    try:
        _convert(os.path.join(in_dir, path), os.path.join(out_dir, path), options, record)
    except Error as e:
        record.update(outcome="failed", error_number=e.number, error_text=e.description)
    except MemoryError:
        record.update(outcome="failed", error_number=7, error_text="Out of memory")
    record["seconds"] = time.monotonic() - started
    return record


def _convert(source, destination, options, record):
    try:
        os.makedirs(os.path.dirname(destination), exist_ok=True)
    except OSError as e:
        raise Error(13, f"Destination folder can't be made: {e.strerror}") from None
    _remove_left_temporaries(destination)
    worker = _Worker.of_this_thread(options)
    session = worker.session
    worker.choose_format(source)
    control = session.control
    control.set_source_file(source)
    control.set_destination(destination)
    session.done = session.aborted = False
    control.convert_x()
    session.raise_error()
    if session.aborted:
        record["outcome"] = "cancelled"
    elif session.done:
        record["outcome"] = "converted"
        record["output_bytes"] = os.stat(destination).st_size
    else:
        raise Error(1, "The run ended without an outcome")


def _remove_left_temporaries(destination):
    """A run of this file on a worker that died left its temporary file beside the destination
    (".NAME.sonabrix-XXXXXX"); a cluster runs one task of a file at a time, so it is no one's."""
    folder, name = os.path.split(destination)
    prefix = f".{name}.sonabrix-"
    try:
        with os.scandir(folder) as entries:
            left = [e.path for e in entries if e.name.startswith(prefix)]
    except OSError:
        return
    for path in left:
        try:
            os.remove(path)
        except OSError:
            pass


class _Worker:
    """A control of the thread's own, set up once for the options, with the format it chose
    for the shape of the last source, as a worker of `sonabrix batch` keeps them."""

    _local = threading.local()

    @classmethod
    def of_this_thread(cls, options):
        worker = getattr(cls._local, "worker", None)
        if worker is None or worker.options != options:
            worker = cls._local.worker = cls(options)
        return worker

    def __init__(self, options):
        self.options = options
        self.session = Session()
        control = self.session.control
        control.convert_start_from_sec(options.start)
        control.convert_length_sec(options.length)
        self.shape = None  # of the last choice, and what it gave
        self.refusal = None

    def choose_format(self, source):
        """Sets the format for the source; raises Error when the options name none for it."""
        rate = channels = 0
        options = self.options
        if options.per_source():
            control = self.session.control
            control.open_file(source)
            self.session.raise_error()
            rate, channels = control.info_samplerate(), control.info_channels()
            control.close_file()
        shape = (rate, channels) if options.per_source() else (0, 0)
        if shape != self.shape:
            self.shape, self.refusal = shape, self._choose(rate, channels)
        if self.refusal is not None:
            raise Error(1, self.refusal)

    def _choose(self, rate, channels):
        """The text of the refusal, or None once the control has the format."""
        options = self.options
        control = self.session.control
        if options.by_fields():
            return self._choose_by_fields(options.rate or rate, options.channels or channels)
        if options.format is not None:
            tag = options.tag or "PCM"
            try:
                control.set_format(tag, options.format)
            except Error:
                return f'no format "{options.format}" of tag "{tag}"'
            return None
        if options.tag is None:
            return None  # the control's own default, as `sonabrix convert` leaves it
        suggested = self.session.listed(lambda c: c.get_tags(1, rate, channels, 16, ACM_SUGGEST))
        meant = _pick_name(suggested, options.tag)
        formats = self.session.listed(lambda c: c.get_formats_by_tag(meant)) if meant else []
        if not formats:
            return f'tag "{options.tag}" suggests no format for {rate} Hz, {channels} channels'
        control.set_format(meant, formats[0])
        return None

    def _choose_by_fields(self, rate, channels):
        # The library makes a format by its fields even where no driver lists it, so the
        # record the control took is compared with the fields asked for.
        tag = self.options.tag or "PCM"
        bits = self.options.bits or 16
        name = _layout_format_name(rate, bits, channels)
        try:
            self.session.control.set_format(tag, name)
            record = bytes(self.session.control.output_format())
        except Error:
            record = b""
        fields = (int.from_bytes(record[4:8], "little"), int.from_bytes(record[2:4], "little"),
                  int.from_bytes(record[14:16], "little"))
        if fields != (rate, channels, bits):
            return f'tag "{tag}" makes no format "{name}"'
        return None
