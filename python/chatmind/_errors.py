"""What the C interface's failures become in Python."""

from __future__ import annotations

import os

from . import _library


class Error(OSError):
    """A mind file could not be read or written.

    An :class:`OSError`, so ``errno`` (and on Windows ``winerror``) gives the
    system's reason and ``filename`` the file; ``str()`` is chatmind's own
    message, such as "cannot open 'bot.mind': No such file or directory".
    """

    def __init__(self, system_error: int, message: str, filename: str | bytes | None) -> None:
        if os.name == "nt":
            super().__init__(None, message, filename, system_error)
        else:
            super().__init__(system_error, message, filename)

    def __str__(self) -> str:
        return str(self.strerror)


def failure(record: _library.ErrorRecord, filename: str | bytes | None = None) -> Exception:
    """The exception for the failure that `record` describes: Error for a
    file, MemoryError, ValueError for text Windows-1251 cannot carry, bytes
    that are no conversation state and other invalid values, and
    RuntimeError for a fault of the library."""
    message = record.message.decode("utf-8", "replace")
    status = record.status
    if status == _library.ERROR_FILE:
        return Error(record.system_error, message, filename)
    if status == _library.ERROR_NO_MEMORY:
        return MemoryError(message)
    if status in (_library.ERROR_ENCODING, _library.ERROR_BAD_STATE,
                  _library.ERROR_INVALID_ARGUMENT):
        return ValueError(message)
    return RuntimeError(f"chatmind: {message}")
