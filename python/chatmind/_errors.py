"""What the C interface's failures become in Python: each kind of failure of
the library has its own exception."""

from __future__ import annotations

import os
from typing import Dict, Type

from . import _library


class Error(OSError):
    """A file could not be read or written.

    An :class:`OSError`, so ``errno`` (and on Windows ``winerror``) gives the
    system's reason and ``filename`` the file; ``str()`` is chatmind's own
    message, such as "cannot write 'bot.mind': Permission denied". Its
    subclasses tell the kinds apart.
    """

    def __init__(self, system_error: int, message: str, filename: str | bytes | None) -> None:
        if os.name == "nt":
            super().__init__(None, message, filename, system_error or None)
        else:
            super().__init__(system_error or None, message, filename)

    def __str__(self) -> str:
        return str(self.strerror)


class NotFoundError(Error, FileNotFoundError):
    """A file that is not there: a mind file, or a directory of its path."""


class BusyError(Error):
    """A file that another open mind holds, in this or another process."""


class CorruptionError(Error, ValueError):
    """Bytes that should be chatmind's own are damaged or are no such bytes:
    a conversation's state, a journal. Also a ValueError, as bytes that are
    no state were before."""


class UnsupportedError(Error):
    """What this system cannot do."""


_ERRORS: Dict[int, Type[Error]] = {
    _library.ERROR_IO: Error,
    _library.ERROR_NOT_FOUND: NotFoundError,
    _library.ERROR_BUSY: BusyError,
    _library.ERROR_CORRUPTION: CorruptionError,
    _library.ERROR_UNSUPPORTED: UnsupportedError,
}


def failure(record: _library.ErrorRecord, filename: str | bytes | None = None) -> Exception:
    """The exception for the failure that `record` describes: an Error of
    its kind for a file or damaged bytes, MemoryError, ValueError for text
    Windows-1251 cannot carry and other invalid values, and RuntimeError for
    a fault of the library."""
    message = record.message.decode("utf-8", "replace")
    status = record.status
    if status in _ERRORS:
        return _ERRORS[status](record.system_error, message, filename)
    if status == _library.ERROR_NO_MEMORY:
        return MemoryError(message)
    if status in (_library.ERROR_ENCODING, _library.ERROR_INVALID_ARGUMENT):
        return ValueError(message)
    return RuntimeError(f"chatmind: {message}")
