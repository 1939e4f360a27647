"""The exceptions of the package.

Every failure the library reports is a sonabrix.Error with its `.kind` (a sonabrix.ErrorKind,
one for each cause), its `.number` and `.description` (what the control's Error event reports;
several causes share a number) and `.path` (the file it is about, when it is about one). A file
that is not there also raises as FileNotFoundError, a file that may not be written as
PermissionError."""

import enum
import errno

from ._sonabrix import _error_kinds

_KINDS = _error_kinds()

ErrorKind = enum.IntEnum("ErrorKind", {name.upper(): value for value, name, *_ in _KINDS},
                         module=__name__)
ErrorKind.__doc__ = "The cause of an error, as the library's table names it; the values are stable."

_SUBJECTS = {value: subject for value, _, subject, *_ in _KINDS}
_ENTRIES = {value: (number, text) for value, _, _, number, text in _KINDS}


class Error(Exception):
    """A failure the library reports: its kind, error number, description and path."""

    def __init__(self, number, description, kind=ErrorKind.NONE, path=None):
        super().__init__(*self._arguments(number, description, path))
        self.number = number
        self.description = description
        self.kind = ErrorKind(kind)
        self.path = path

    @staticmethod
    def _arguments(number, description, path):
        return number, description

    def __str__(self):
        said = f"error {self.number}: {self.description}"
        return said if self.path is None else f"{said}: {self.path}"

    def __reduce__(self):
        return error_of, (int(self.kind), self.number, self.description, self.path)

    def about(self, source=None, destination=None):
        """Names the file the error is about, of the two a call was given, unless it names one;
        returns the error."""
        if self.path is None:
            subject = _SUBJECTS.get(int(self.kind))
            path = {"source": source, "destination": destination}.get(subject)
            if path is not None:
                self.path = path
                if isinstance(self, OSError):
                    self.filename = path
        return self


class NotFoundError(Error, FileNotFoundError):
    """A file or folder the call needs is not there."""

    @staticmethod
    def _arguments(number, description, path):
        return errno.ENOENT, description, path


class DeniedError(Error, PermissionError):
    """A file or folder may not be written."""

    @staticmethod
    def _arguments(number, description, path):
        return errno.EACCES, description, path


_CLASSES = {
    ErrorKind.FILE_MISSING: NotFoundError,
    ErrorKind.NO_DESTINATION_FOLDER: NotFoundError,
    ErrorKind.DESTINATION_DENIED: DeniedError,
}


def error_of(kind, number, description, path=None):
    """The error of the kind, of the class its cause raises as."""
    return _CLASSES.get(kind, Error)(number, description, kind, path)


def error(kind, *details, path=None):
    """The kind's error with the number and text of the library's table, its marks filled in
    order with the details."""
    number, text = _ENTRIES[int(kind)]
    for detail in details:
        text = text.replace("{}", str(detail), 1)
    return error_of(kind, number, text.replace("{}", ""), path)


class Cancelled(Exception):
    """A conversion was cancelled: a new destination holds the shorter, complete file; one
    that existed keeps what it held."""
