"""A control of one call, with its events gathered."""

from __future__ import annotations

import os
from typing import Any, Callable, Optional, Tuple, Union

from ._errors import ErrorKind, error, error_of
from ._sonabrix import Control, _tags_named

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Session:
    """An initialised control whose events are collected: the names listed, the first error,
    how the run ended. `progress`, when given, is called on each Progress event."""

    def __init__(self, progress: Optional[Callable[[int], Any]] = None) -> None:
        self.control = Control()
        self.names: list[str] = []
        self.error: Optional[Tuple[int, int, str]] = None
        self.done = False
        self.aborted = False
        self.control.advise(
            progress=progress,
            done=self._done,
            aborted=self._aborted,
            error_kind=self._error,
            tag_codecs=self.names.append,
            tag_formats=self.names.append,
        )
        self.control.init()
        self.raise_error()

    def listed(self, query: Callable[[Control], Any]) -> list[str]:
        """The names the query (a call of the control) lists through the events."""
        self.names.clear()
        query(self.control)
        self.raise_error()
        return list(self.names)

    def tag_named(self, text: str) -> str:
        """The whole name of the installed tag `text` names as `sonabrix convert --tag` takes
        it: its whole name or alias in any letter case, else the one tag it is part of."""
        named = _tags_named(self.control, text)
        if len(named) == 1:
            return named[0][0]
        if not named:
            raise error(ErrorKind.UNKNOWN_TAG, text)
        raise error(ErrorKind.AMBIGUOUS_TAG, text,
                    ", ".join(f"{alias} ({name})" if alias else name for name, alias in named))

    def raise_error(self, source: Optional[_Path] = None,
                    destination: Optional[_Path] = None) -> None:
        """Raises the first error reported since the last call, if any, naming the source or
        the destination when it is about one of them."""
        if self.error is not None:
            kind, number, description = self.error
            self.error = None
            raise error_of(kind, number, description).about(_shown(source), _shown(destination))

    def _done(self) -> None:
        self.done = True

    def _aborted(self) -> None:
        self.aborted = True

    def _error(self, kind: int, number: int, description: str) -> None:
        if self.error is None:
            self.error = (kind, number, description)


def _shown(path: Optional[_Path]) -> Optional[str]:
    return None if path is None else os.fsdecode(path)
