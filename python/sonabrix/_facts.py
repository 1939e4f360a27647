"""What a file is and which codecs are installed."""

from __future__ import annotations

import json
import os
from typing import Any, Union

from ._sonabrix import ACM_ALL, _file_facts
from ._session import Session

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def info(path: _Path) -> dict[str, Any]:
    """The facts of a source file, with the keys and values `sonabrix info --json` prints."""
    session = Session()
    session.control.open_file(path)
    session.raise_error(source=path)
    shown = os.fsencode(path).decode("utf-8", "replace")
    facts = json.loads(_file_facts(session.control, path, shown))
    # The program shows a name that is not UTF-8 escaped; Python has its own way to say it.
    facts["file"] = os.fsdecode(path)
    return facts


def tags() -> list[str]:
    """The names of the installed format tags."""
    return Session().listed(lambda c: c.get_tags(0, 0, 0, 0, ACM_ALL))


def formats(tag: str) -> list[str]:
    """The names of the formats of the tag `tag` names, as convert() takes it (its whole name or
    alias in any letter case, or a part of one tag's name); Error when it names none or
    several."""
    session = Session()
    meant = session.tag_named(tag)
    return session.listed(lambda c: c.get_formats_by_tag(meant))
