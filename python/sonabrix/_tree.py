"""The WAV files of a folder tree, as `sonabrix batch` finds them: every regular file (or link
to one) whose name ends in ".wav" in any case, the folders walked one at a time without
following links to folders, the output folder left out wherever the walk meets it."""

from __future__ import annotations

import os
from typing import Iterator, Optional, Tuple, Union

# (relative path, size) for a file; (relative path, None, reason) for a folder not read.
Found = Union[Tuple[str, int], Tuple[str, None, str]]


def wav_files(top: str, skip: str,
              linked: Optional[set[Tuple[int, int]]] = None) -> Iterator[Found]:
    """Yields (relative path, size) for each WAV file under `top` and (relative path, None,
    reason) for each folder under it that could not be read; leaves out the folder `skip` (the
    same folder by device and inode) and all under it. Adds to the set `linked`, when given, the
    (device, inode) of each WAV file reached through a symbolic link or with other hard links.
    Raises OSError when `top` itself cannot be read."""
    try:
        skipped = _identity(os.stat(skip))
    except OSError:
        skipped = None
    # One open folder per level: what the walk holds grows with the depth of the tree only.
    levels = [(os.scandir(top), "")]
    while levels:
        entries, relative = levels[-1]
        try:
            entry = next(entries, None)
        except OSError as e:
            yield relative, None, e.strerror
            entry = None
        if entry is None:
            entries.close()
            levels.pop()
            continue
        path = os.path.join(relative, entry.name) if relative else entry.name
        try:
            if entry.is_dir(follow_symlinks=False):
                if skipped is not None and _identity(entry.stat()) == skipped:
                    continue
                try:
                    levels.append((os.scandir(entry.path), path))
                except OSError as e:
                    yield path, None, e.strerror
            elif _has_wav_extension(entry.name) and entry.is_file():
                facts = entry.stat()
                if linked is not None and (entry.is_symlink() or facts.st_nlink > 1):
                    linked.add(_identity(facts))
                yield path, facts.st_size
        except OSError:
            continue  # gone or unreadable since it was listed: no file to convert


def _has_wav_extension(name: str) -> bool:
    # A name that is the extension alone (".wav") is a hidden file without one.
    return len(name) > 4 and name.lower().endswith(".wav")


def _identity(facts: os.stat_result) -> Tuple[int, int]:
    return facts.st_dev, facts.st_ino
