"""The audio files of a folder tree, as `sonabrix batch` picks them: every regular file (or link
to one) that a source of the library claims by its content, whatever its name, and every file
named as audio (a damaged one fails as its run tells); the folders walked one at a time without
following links to folders, the output folder left out wherever the walk meets it. Each output
is named by its source's name with the output's extension; files that hold no audio, whose
source lacks a codec library, or whose output name another source of their folder gives too,
are skipped with their reason."""

from __future__ import annotations

import collections
import os
from typing import Iterator, NamedTuple, Optional, Sequence, Tuple, TypeVar, Union

from ._sonabrix import _SourceClaims


class Source(NamedTuple):
    """A file to convert: its path relative to the top, its size, its output's relative path."""
    path: str
    size: int
    output: str


class Skipped(NamedTuple):
    """A file skipped: the reason's name as the batch's --json has it, and its words for this
    file."""
    path: str
    size: int
    reason: str
    text: str


class Unread(NamedTuple):
    """A folder under the top that could not be read, and the system's text."""
    path: str
    reason: str


Found = Union[Source, Skipped, Unread]
# A file of a folder whose listing is not done: path, size, claim kind, what is missing.
_Pending = Tuple[str, int, str, str]
_PathT = TypeVar("_PathT", str, bytes)

# The reasons, in the order the batch's summary counts them; those after the second leave
# audio unconverted.
SKIP_REASONS = ("existing", "not_audio", "no_source", "name_clash")
SKIP_WORDS = {"existing": "made already", "not_audio": "not audio",
              "no_source": "no installed source reads it",
              "name_clash": "would overwrite another's output"}


def output_path_of(path: _PathT, extension: str) -> _PathT:
    """The output's relative path for the source's: its extension (from the file name's last
    dot, not a leading one) replaced by `extension` (without the dot), a name that has it
    already in any letter case kept as it is."""
    name = os.fsencode(path)
    folder, base = os.path.split(name)
    wanted = b"." + os.fsencode(extension)
    dot = base.rfind(b".")
    own = base[dot:] if dot > 0 and base not in (b".", b"..") else b""
    if own.lower() == wanted.lower():
        made = name
    else:
        made = os.path.join(folder, base[:len(base) - len(own)] + wanted)
    if isinstance(path, bytes):
        return made
    return os.fsdecode(made)


def source_files(top: Union[str, "os.PathLike[str]"], skip: Union[str, "os.PathLike[str]"],
                 extension: str,
                 linked: Optional[set[Tuple[int, int]]] = None) -> Iterator[Found]:
    """Yields a Source, Skipped or Unread for each file and unread folder under `top`; leaves
    out the folder `skip` (the same folder by device and inode) and all under it. The files of
    a folder come once all of it is listed, so that two sources of one output are known before
    either is converted. Adds to the set `linked`, when given, the (device, inode) of each file
    reached through a symbolic link or with other hard links. Raises OSError when `top` itself
    cannot be read."""
    claims = _SourceClaims()
    try:
        skipped = _identity(os.stat(skip))
    except OSError:
        skipped = None
    # One open folder per level, each with its files waiting: what the walk holds grows with
    # the depth of the tree and the size of a folder only.
    waiting: list[_Pending] = []
    levels = [(os.scandir(top), "", waiting)]
    while levels:
        entries, relative, pending = levels[-1]
        try:
            entry = next(entries, None)
        except OSError as e:
            yield Unread(relative, e.strerror)
            entry = None
        if entry is None:
            entries.close()
            levels.pop()
            yield from _resolved(pending, extension)
            continue
        path = os.path.join(relative, entry.name) if relative else entry.name
        try:
            if entry.is_dir(follow_symlinks=False):
                if skipped is not None and _identity(entry.stat()) == skipped:
                    continue
                try:
                    inner: list[_Pending] = []
                    levels.append((os.scandir(entry.path), path, inner))
                except OSError as e:
                    yield Unread(path, e.strerror)
            elif entry.is_file():
                facts = entry.stat()
                if linked is not None and (entry.is_symlink() or facts.st_nlink > 1):
                    linked.add(_identity(facts))
                kind, _, missing = claims.of(entry.path)
                if kind == "not_audio" and not claims.named_as_audio(entry.name):
                    yield Skipped(path, facts.st_size, "not_audio", SKIP_WORDS["not_audio"])
                else:
                    pending.append((path, facts.st_size, kind, missing))
        except OSError:
            continue  # gone or unreadable since it was listed: no file to convert


def _resolved(pending: Sequence[_Pending], extension: str) -> Iterator[Found]:
    outputs: collections.defaultdict[str, list[str]] = collections.defaultdict(list)
    for path, *_ in pending:
        outputs[output_path_of(path, extension)].append(path)
    for path, size, kind, missing in pending:
        output = output_path_of(path, extension)
        sharing = outputs[output]
        if len(sharing) > 1:
            other = sharing[1] if sharing[0] == path else sharing[0]
            yield Skipped(path, size, "name_clash",
                          f"would overwrite {output} made from {other}")
        elif kind == "no_library":
            yield Skipped(path, size, "no_source", f"no installed source reads it ({missing})")
        else:
            yield Source(path, size, output)


def _identity(facts: os.stat_result) -> Tuple[int, int]:
    return facts.st_dev, facts.st_ino
