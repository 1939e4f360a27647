"""One file of a tree converted, on whatever process runs it: the task of the cluster path. It
takes the same steps as a worker of `sonabrix batch` and gives the same record as a line of
`sonabrix batch --json`, so the two write the same bytes for the same tree and options."""

from __future__ import annotations

import dataclasses
import os
import threading
import time
from typing import Any, Optional, Union

from ._errors import Error, ErrorKind, error, error_of
from ._session import Session
from ._sonabrix import _SourceSetup

_Path = Union[str, bytes]


@dataclasses.dataclass(frozen=True)
class FormatOptions:
    """The output format and the window as `sonabrix batch` takes them: a tag by its whole name
    or alias, a format by its name, or fields under the tag (each source's rate, channels and
    bits where one is not given); the window in seconds (length 0: to the end)."""
    tag: Optional[str] = None
    format: Optional[str] = None
    rate: Optional[int] = None
    channels: Optional[int] = None
    bits: Optional[int] = None
    bitrate: Optional[float] = None  # kbit/s
    start: float = 0.0
    length: float = 0.0

    def setup(self) -> _SourceSetup:
        """A control's setup for source after source, the library's, as the batch sets it up."""
        return _SourceSetup(self.tag, self.format, self.rate, self.channels, self.bits,
                            self.bitrate, self.start)


def check_format(options: FormatOptions) -> None:
    """Raises Error when the options name what no source can have (a tag not installed, a
    format its tag does not list): the batch refuses those before any file, and so does the
    cluster."""
    refusal = options.setup().check_names()
    if refusal is not None:
        number, text, kind = refusal
        raise error_of(kind, number, text)


def convert_file(in_dir: _Path, out_dir: _Path, path: _Path, input_bytes: int,
                 options: FormatOptions,
                 source_links: frozenset[tuple[int, int]] = frozenset()) -> dict[str, Any]:
    """Converts in_dir/path into out_dir/path; the file's record, its path as os.fsdecode gives
    it. The path may be str or bytes: the file system's own bytes for a name that is no UTF-8.
    Never raises for a file that fails: the record says why. `source_links`: the (device, inode)
    of the files the walk of in_dir reached through a link, which no destination may be
    either."""
    started = time.monotonic()
    name = os.fsencode(path)
    record: dict[str, Any] = {"record": "file", "path": os.fsdecode(name), "outcome": "failed",
              "error_number": 0, "error_text": "", "input_bytes": input_bytes,
              "output_bytes": 0, "seconds": 0.0}
    try:
        destination = os.path.join(os.fsencode(out_dir), name)
        if _of_source_tree(destination, in_dir, out_dir, source_links):
            shown = os.fsdecode(destination)
            raise error(ErrorKind.DESTINATION_IN_SOURCE_TREE, shown, path=shown)
        _convert(os.path.join(os.fsencode(in_dir), name), destination, options, record)
    except Error as e:
        record.update(outcome="failed", error_number=e.number, error_text=e.description)
    except MemoryError:
        failure = error(ErrorKind.OUT_OF_MEMORY)
        record.update(outcome="failed", error_number=failure.number,
                      error_text=failure.description)
    record["seconds"] = time.monotonic() - started
    return record


def _convert(source: bytes, destination: bytes, options: FormatOptions,
             record: dict[str, Any]) -> None:
    try:
        os.makedirs(os.path.dirname(destination), exist_ok=True)
    except OSError as e:
        raise error(ErrorKind.FOLDER_NOT_MADE, e.strerror, path=destination) from None
    _remove_left_temporaries(destination)
    worker = _Worker.of_this_thread(options)
    session = worker.session
    refusal = worker.setup.prepare(session.control, source)
    session.error = None  # the refusal tells the first error of opening the source
    if refusal is not None:
        number, text, kind = refusal
        raise error_of(kind, number, text).about(source)
    control = session.control
    control.set_source_file(source)
    control.set_destination(destination)
    session.done = session.aborted = False
    control.convert_x()
    session.raise_error(source=source, destination=destination)
    ending = control.run_source_ending()
    if ending["cut_short"]:
        # As the batch's record says it: the output holds only what was read.
        record["source_cut"] = {"held_ms": ending["held_ms"], "read_ms": ending["read_ms"]}
    if session.aborted:
        record["outcome"] = "cancelled"
    elif session.done:
        record["outcome"] = "converted"
        record["output_bytes"] = os.stat(destination).st_size
    else:
        raise error(ErrorKind.NO_OUTCOME, path=destination)


def _of_source_tree(destination: bytes, in_dir: _Path, out_dir: _Path,
                    source_links: frozenset[tuple[int, int]]) -> bool:
    """Whether writing destination, through its links, writes a file of the source tree: one
    whose real path is under in_dir (and not under an out_dir inside it, which the walk leaves
    out), or one the walk reached through a link. A destination that does not exist is none."""
    try:
        facts = os.stat(destination)
    except OSError:
        return False
    if (facts.st_dev, facts.st_ino) in source_links:
        return True
    real = os.path.realpath(os.fsencode(destination))
    source_top = os.path.join(os.path.realpath(os.fsencode(in_dir)), b"")
    output_top = os.path.join(os.path.realpath(os.fsencode(out_dir)), b"")
    # An output folder inside the input folder is no part of the tree: the walk leaves it out.
    output_inside = output_top.startswith(source_top)
    return real.startswith(source_top) and not (output_inside and real.startswith(output_top))


def _remove_left_temporaries(destination: bytes) -> None:
    """A run of this file on a worker that died left its temporary file beside the destination
    (".NAME.sonabrix-XXXXXX"); a cluster runs one task of a file at a time, so it is no one's."""
    folder, name = os.path.split(os.fsencode(destination))
    prefix = b"." + name + b".sonabrix-"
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
    """A control of the thread's own with its setup for the options (which keeps the format
    chosen for the last source's shape), as a worker of `sonabrix batch` keeps them."""

    _local = threading.local()

    @classmethod
    def of_this_thread(cls, options: FormatOptions) -> _Worker:
        worker = getattr(cls._local, "worker", None)
        if worker is None or worker.options != options:
            worker = cls._local.worker = cls(options)
        return worker

    def __init__(self, options: FormatOptions) -> None:
        self.options = options
        self.setup = options.setup()
        self.session = Session()
        self.session.control.convert_window(options.start, options.length)
