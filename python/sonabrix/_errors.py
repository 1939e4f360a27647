"""The exceptions of the package.

Every failure the library reports is a sonabrix.Error with its `.kind` (a sonabrix.ErrorKind,
one for each cause), its `.number` and `.description` (what the control's Error event reports;
several causes share a number) and `.path` (the file it is about, when it is about one). A file
that is not there also raises as FileNotFoundError, a file that may not be written as
PermissionError."""

from __future__ import annotations

import enum
import errno
import os
from typing import TYPE_CHECKING, Any, Optional, Tuple, Type, Union

from ._sonabrix import _error_kinds

# A file name as the calls were given it.
_Path = Union[str, bytes]

_KINDS = _error_kinds()

if TYPE_CHECKING:
    # The members' names for type checkers; their values are the library's, made below from its
    # table (tests/python/test_typing.py keeps the two lists alike).
    class ErrorKind(enum.IntEnum):
        """The cause of an error, as the library's table names it; the values are stable."""
        NONE = enum.auto()
        FILE_MISSING = enum.auto()
        FORMAT_NOT_SUPPORTED = enum.auto()
        COULD_NOT_OPEN_FILE = enum.auto()
        EMPTY_SOURCE_NAME = enum.auto()
        CANT_OPEN_SOURCE = enum.auto()
        CANT_INIT_CONVERSION = enum.auto()
        INVALID_INFO_ID = enum.auto()
        CANT_INIT_FORMATS = enum.auto()
        OUT_OF_MEMORY = enum.auto()
        CANT_WRITE = enum.auto()
        CONVERSION_IN_PROGRESS = enum.auto()
        DESTINATION_IS_SOURCE = enum.auto()
        DESTINATION_IS_FOLDER = enum.auto()
        NO_DESTINATION_FOLDER = enum.auto()
        DESTINATION_DENIED = enum.auto()
        DESTINATION_NAME_LONG = enum.auto()
        DESTINATION_FULL = enum.auto()
        DESTINATION_TOO_LARGE = enum.auto()
        CANT_REPLACE = enum.auto()
        NO_AUDIO = enum.auto()
        COULD_NOT_ENUM_CODECS = enum.auto()
        MISSING_OBJECT = enum.auto()
        INVALID_ARGUMENT = enum.auto()
        SUBSCRIPT_OUT_OF_RANGE = enum.auto()
        UNKNOWN_TAG = enum.auto()
        UNKNOWN_FORMAT = enum.auto()
        NO_FORMAT_FOR_SOURCE = enum.auto()
        WINDOW_PAST_END = enum.auto()
        FOLDER_NOT_MADE = enum.auto()
        NO_OUTCOME = enum.auto()
        INTERNAL = enum.auto()
        AMBIGUOUS_TAG = enum.auto()
        DESTINATION_LINK_LOOP = enum.auto()
        DESTINATION_IN_SOURCE_TREE = enum.auto()
        AMBIGUOUS_FORMAT = enum.auto()
        SEVERAL_FORMATS_OF_FIELDS = enum.auto()
        NO_FORMAT_OF_FIELDS = enum.auto()
        FORMAT_AND_FIELDS = enum.auto()
        UNKNOWN_CONTAINER = enum.auto()
        INVALID_WRITER_SETTING = enum.auto()
else:
    ErrorKind = enum.IntEnum("ErrorKind", {name.upper(): value for value, name, *_ in _KINDS},
                             module=__name__)
    ErrorKind.__doc__ = ("The cause of an error, as the library's table names it; the values "
                         "are stable.")

_SUBJECTS: dict[int, Optional[str]] = {value: subject for value, _, subject, *_ in _KINDS}
_ENTRIES = {value: (number, text) for value, _, _, number, text in _KINDS}


class Error(Exception):
    """A failure the library reports: its kind, error number, description and path."""

    def __init__(self, number: int, description: str, kind: int = ErrorKind.NONE,
                 path: Optional[_Path] = None) -> None:
        super().__init__(*self._arguments(number, description, path))
        self.number = number
        self.description = description
        self.kind = ErrorKind(kind)
        self.path = path

    @staticmethod
    def _arguments(number: int, description: str, path: Optional[_Path]) -> Tuple[Any, ...]:
        return number, description

    def __str__(self) -> str:
        said = f"error {self.number}: {self.description}"
        return said if self.path is None else f"{said}: {os.fsdecode(self.path)}"

    def __reduce__(self) -> Tuple[Any, ...]:
        return error_of, (int(self.kind), self.number, self.description, self.path)

    def about(self, source: Optional[_Path] = None, destination: Optional[_Path] = None) -> Error:
        """Names the file the error is about, of the two a call was given, unless it names one;
        returns the error."""
        if self.path is None:
            subject = _SUBJECTS.get(int(self.kind))
            path = {"source": source, "destination": destination}.get(subject or "")
            if path is not None:
                self.path = path
                if isinstance(self, OSError):
                    setattr(self, "filename", path)
        return self


class NotFoundError(Error, FileNotFoundError):
    """A file or folder the call needs is not there."""

    @staticmethod
    def _arguments(number: int, description: str, path: Optional[_Path]) -> Tuple[Any, ...]:
        return errno.ENOENT, description, path


class DeniedError(Error, PermissionError):
    """A file or folder may not be written."""

    @staticmethod
    def _arguments(number: int, description: str, path: Optional[_Path]) -> Tuple[Any, ...]:
        return errno.EACCES, description, path


_CLASSES: dict[int, Type[Error]] = {
    ErrorKind.FILE_MISSING: NotFoundError,
    ErrorKind.NO_DESTINATION_FOLDER: NotFoundError,
    ErrorKind.DESTINATION_DENIED: DeniedError,
}


def error_of(kind: int, number: int, description: str, path: Optional[_Path] = None) -> Error:
    """The error of the kind, of the class its cause raises as."""
    return _CLASSES.get(kind, Error)(number, description, kind, path)


def error(kind: int, *details: object, path: Optional[_Path] = None) -> Error:
    """The kind's error with the number and text of the library's table, its marks filled in
    order with the details."""
    number, text = _ENTRIES[int(kind)]
    for detail in details:
        text = text.replace("{}", str(detail), 1)
    return error_of(kind, number, text.replace("{}", ""), path)


class Cancelled(Exception):
    """A conversion was cancelled: a new destination holds the shorter, complete file; one
    that existed keeps what it held."""
