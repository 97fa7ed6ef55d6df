"""A mind: what its mind files and its conversations taught it."""

from __future__ import annotations

import ctypes
import os
import threading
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


_SYNCS = {
    "every-pair": _library.JOURNAL_SYNC_EVERY_PAIR,
    "grouped": _library.JOURNAL_SYNC_GROUPED,
    "system": _library.JOURNAL_SYNC_SYSTEM,
}


class Mind:
    """What a mind knows: the phrase pairs, rules and stock phrases of its
    mind files (Windows-1251 text), and what its conversations taught it.

    Any number of conversations of one mind may reply at the same time, from
    any threads, while :meth:`load` and :meth:`save` run. A mind made with
    :meth:`open` keeps a journal; ``with`` closes it at the end of the block.
    """

    __slots__ = ("_handle", "_windows1251", "_free", "_conversations", "_conversations_lock",
                 "__weakref__")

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
        # Freed by close(), or when collected, after its conversations (each
        # holds it), and never at interpreter exit.
        self._free = weakref.finalize(self, _c.chatmind_mind_free, handle)
        self._free.atexit = False
        self._handle: Optional[ctypes.c_void_p] = handle
        self._conversations: "weakref.WeakSet[Conversation]" = weakref.WeakSet()
        self._conversations_lock = threading.Lock()
        if path is not None:
            self.load(path)

    @classmethod
    def open(cls, path: PathLike, *, sync: str = "every-pair", learning: bool = True,
             fallback: Optional[Text] = None) -> Mind:
        """A mind that knows the mind file at `path` and keeps a journal
        beside it, ``path + ".journal"``, whose pairs it learns again: every
        pair it learns from then on is written there before the reply that
        taught it is returned, so that a crash loses none of them. A save to
        `path` starts the journal afresh; :meth:`close` lets go of it.

        `sync` says when the journal's records reach the disk: "every-pair"
        (synced before the reply returns), "grouped" (synced at least every
        50 ms: a crash of the machine loses at most that window) or "system"
        (written at once, synced when the system likes: a crash of the
        process loses nothing). `learning` and `fallback` are those of
        :class:`Mind`.

        The journal is locked: while a mind, in this or another process,
        has it open, this raises :class:`chatmind.BusyError`; a damaged
        journal raises :class:`chatmind.CorruptionError`, and a mind file
        that cannot be read :class:`chatmind.Error`.
        """
        if sync not in _SYNCS:
            raise ValueError(f"chatmind: sync is one of {', '.join(map(repr, _SYNCS))}, "
                             f"not {sync!r}")
        mind = cls(learning=learning, fallback=fallback)
        error = _library.ErrorRecord()
        options = ctypes.c_void_p()
        try:
            if (_c.chatmind_journal_options_new(ctypes.byref(options), ctypes.byref(error))
                    or _c.chatmind_journal_options_set_sync(options, _SYNCS[sync],
                                                            ctypes.byref(error))):
                raise failure(error)
            if _c.chatmind_mind_open(mind._handle, _system_path(path), options,
                                     ctypes.byref(error)):
                raise failure(error, os.fspath(path))
        except BaseException:
            mind.close()
            raise
        finally:
            _c.chatmind_journal_options_free(options)
        return mind

    def load(self, path: PathLike) -> None:
        """Appends the records of the mind file at `path` to what the mind
        knows. On failure nothing changes: :class:`chatmind.Error` (an
        OSError) when the file cannot be read."""
        error = _library.ErrorRecord()
        if _c.chatmind_mind_load(self._live(), _system_path(path), ctypes.byref(error)):
            raise failure(error, os.fspath(path))

    def save(self, path: PathLike) -> None:
        """Writes everything the mind knows to the mind file at `path`,
        replacing it atomically; the mind then goes on as one freshly loaded
        from it, and every conversation keeps its state. On failure the file
        keeps its old content: :class:`chatmind.Error` (an OSError). With a
        journal, a save to its mind file starts the journal afresh, and one
        to another file writes a copy."""
        error = _library.ErrorRecord()
        if _c.chatmind_mind_save(self._live(), _system_path(path), ctypes.byref(error)):
            raise failure(error, os.fspath(path))

    @property
    def journal_error(self) -> Optional[Exception]:
        """None while the journal works, as always without one; otherwise
        the :class:`chatmind.Error` that its writes or syncs meet now (a
        full disk, say). What is learned meanwhile waits in memory and is
        written once the disk recovers; the next save raises it too."""
        error = _library.ErrorRecord()
        if _c.chatmind_mind_journal_status(self._live(), ctypes.byref(error)):
            return failure(error)
        return None

    def conversation(self, state: Optional[bytes] = None, *,
                     explaining: bool = False) -> Conversation:
        """A new conversation over this mind, or one that goes on from
        `state`, bytes that :meth:`Conversation.state` gave (ValueError when
        they are no such state). With `explaining`,
        :meth:`Conversation.explain` says why each reply was given."""
        return Conversation(self, state, explaining=explaining)

    def close(self) -> None:
        """Lets go of the mind and of its conversations, which must not be
        replying meanwhile: a journal first writes and syncs what it has not
        yet, and is unlocked. Using the mind or its conversations afterwards
        raises ValueError; closing again does nothing."""
        with self._conversations_lock:
            conversations = list(self._conversations)
        for conversation in conversations:
            conversation._close()
        self._handle = None
        self._free()

    def __enter__(self) -> Mind:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def _live(self) -> ctypes.c_void_p:
        """The library's handle of the mind; ValueError once it is closed."""
        if self._handle is None:
            raise ValueError("chatmind: the mind is closed")
        return self._handle

    def _adopt(self, conversation: Conversation) -> None:
        """Closes `conversation` with the mind."""
        with self._conversations_lock:
            self._conversations.add(conversation)
