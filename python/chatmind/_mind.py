"""A mind: what its mind files and its conversations taught it."""

from __future__ import annotations

import ctypes
import os
import weakref
from typing import Optional, Union

from . import _library
from ._conversation import Conversation, Text
from ._errors import failure

_c = _library.library

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def _system_path(path: PathLike) -> bytes:
    """The path as the system takes it."""
    path = os.fspath(path)
    if isinstance(path, str):
        # The library opens files by narrow name: the ANSI code page on
        # Windows.
        path = path.encode("mbcs") if os.name == "nt" else os.fsencode(path)
    if b"\0" in path:
        raise ValueError("chatmind: a path cannot hold a NUL character")
    return path


class Mind:
    """What a mind knows: the phrase pairs, rules and stock phrases of its
    mind files (Windows-1251 text), and what its conversations taught it.

    Any number of conversations of one mind may reply at the same time, from
    any threads, while :meth:`load` and :meth:`save` run.
    """

    __slots__ = ("_handle", "_windows1251", "__weakref__")

    def __init__(self, path: Optional[PathLike] = None, *, learning: bool = True,
                 fallback: Optional[Text] = None) -> None:
        """A mind that knows the mind file at `path`, or nothing.

        `learning`: whether conversations teach the mind: what a user says in
        answer to a reply becomes a phrase pair, so that the mind later
        answers that reply the way the user did.

        `fallback`: the reply when nothing else answers, «Не понял.» by
        default; ``bytes`` are Windows-1251.
        """
        error = _library.ErrorRecord()
        options = ctypes.c_void_p()
        if _c.chatmind_options_new(ctypes.byref(options), ctypes.byref(error)):
            raise failure(error)
        try:
            self._windows1251 = isinstance(fallback, bytes)
            if isinstance(fallback, str):
                fallback = fallback.encode()
            elif fallback is not None and not isinstance(fallback, bytes):
                raise TypeError(f"fallback is str or bytes, not {type(fallback).__name__}")
            if fallback is not None and b"\0" in fallback:
                raise ValueError("chatmind: the fallback cannot hold a NUL character")
            encoding = (_library.ENCODING_WINDOWS_1251 if self._windows1251
                        else _library.ENCODING_UTF8)
            handle = ctypes.c_void_p()
            if (_c.chatmind_options_set_encoding(options, encoding, ctypes.byref(error))
                    or (fallback is not None and _c.chatmind_options_set_fallback(
                        options, fallback, ctypes.byref(error)))
                    or _c.chatmind_options_set_learning(options, int(bool(learning)),
                                                        ctypes.byref(error))
                    or _c.chatmind_mind_new(options, ctypes.byref(handle), ctypes.byref(error))):
                raise failure(error)
        finally:
            _c.chatmind_options_free(options)
        # Freed when collected, after its conversations (each holds it), and
        # never at interpreter exit.
        weakref.finalize(self, _c.chatmind_mind_free, handle).atexit = False
        self._handle = handle
        if path is not None:
            self.load(path)

    def load(self, path: PathLike) -> None:
        """Appends the records of the mind file at `path` to what the mind
        knows. On failure nothing changes: :class:`chatmind.Error` (an
        OSError) when the file cannot be read."""
        error = _library.ErrorRecord()
        if _c.chatmind_mind_load(self._handle, _system_path(path), ctypes.byref(error)):
            raise failure(error, os.fspath(path))

    def save(self, path: PathLike) -> None:
        """Writes everything the mind knows to the mind file at `path`,
        replacing it atomically; the mind then goes on as one freshly loaded
        from it, and every conversation keeps its state. On failure the file
        keeps its old content: :class:`chatmind.Error` (an OSError)."""
        error = _library.ErrorRecord()
        if _c.chatmind_mind_save(self._handle, _system_path(path), ctypes.byref(error)):
            raise failure(error, os.fspath(path))

    def conversation(self, state: Optional[bytes] = None, *,
                     explaining: bool = False) -> Conversation:
        """A new conversation over this mind, or one that goes on from
        `state`, bytes that :meth:`Conversation.state` gave (ValueError when
        they are no such state). With `explaining`,
        :meth:`Conversation.explain` says why each reply was given."""
        return Conversation(self, state, explaining=explaining)
