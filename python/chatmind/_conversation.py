"""Conversations over a mind, and why they replied as they did."""

from __future__ import annotations

import ctypes
import enum
import weakref
from dataclasses import dataclass
from typing import TYPE_CHECKING, Callable, List, Optional, Tuple, Union, overload

from . import _library
from ._errors import failure

if TYPE_CHECKING:
    from ._mind import Mind

Text = Union[str, bytes]

_c = _library.library
_reply = _c.chatmind_conversation_reply


def _source_names() -> List[Tuple[str, int]]:
    """The library's sources, by their stable names upper-cased."""
    names = []
    while (name := _c.chatmind_source_name(len(names))) is not None:
        names.append((name.decode().upper(), len(names)))
    return names


#: What decided a reply: NONE (a text of spaces only), EXACT_PHRASE,
#: INDEXED_SENTENCE, PAREN_RULE, BRACE_RULE, ESCAPE_PHRASE, INITIAL_PHRASE or
#: FALLBACK, as the library names them.
Source = enum.Enum("Source", _source_names(), module=__name__, qualname="Source")


@dataclass(frozen=True)
class Explanation:
    """Why a reply was given. Texts are ``str``, or ``bytes`` (Windows-1251)
    when the reply was given to ``bytes``; empty where the source has none."""

    source: Source
    #: the sentence of the text that matched (indexed sentence, paren and brace rules)
    sentence: Text
    #: the key of the phrase pair or rule that answered
    key: Text
    #: indexed sentence: the index entry that matched
    index_entry: Text
    #: indexed sentence: the significant words shared with the entry; paren
    #: rule: the words of its key; brace rule: the ignored word
    words: Tuple[Text, ...]
    #: whether the pair (previous reply, text) was learned, and the pair
    learned: bool
    learned_key: Text
    learned_reply: Text
    #: the sentence that says why the reply was given, as ``chatmind chat
    #: --explain`` and the HTTP API word it
    summary: Text = ""
    #: the sentence that names the pair learned; empty when none was
    learned_summary: Text = ""


def _free(handle: ctypes.c_void_p, mind: Mind) -> None:
    # `mind` is held until here, so that a mind is freed after its
    # conversations.
    _c.chatmind_conversation_free(handle)


class Conversation:
    """One conversation over a :class:`Mind`: the replies it has given since
    it last fell back (so as not to repeat them) and its previous reply
    (which the user's next line answers, and the mind learns).

    Use a conversation from one thread at a time; different conversations of
    one mind reply in parallel from any threads, since each reply releases
    the interpreter's lock.
    """

    __slots__ = ("_handle", "_free", "_windows1251", "_explaining", "_reply_text",
                 "_reply_pointer", "_error", "_error_pointer", "__weakref__")

    def __init__(self, mind: Mind, state: Optional[bytes] = None, *,
                 explaining: bool = False) -> None:
        """A new conversation over `mind`, or one that goes on from `state`,
        bytes that :meth:`state` gave (ValueError when they are no such
        state). With `explaining`, :meth:`explain` says why each reply was
        given."""
        self._error = _library.ErrorRecord()
        self._error_pointer = ctypes.addressof(self._error)
        handle = ctypes.c_void_p()
        if _c.chatmind_conversation_new(mind._live(), ctypes.byref(handle), self._error_pointer):
            raise failure(self._error)
        # Freed when its mind closes, or when collected, never at
        # interpreter exit, when threads that still reply may use it.
        self._free = weakref.finalize(self, _free, handle, mind)
        self._free.atexit = False
        self._handle: Optional[ctypes.c_void_p] = handle
        mind._adopt(self)
        self._windows1251 = mind._windows1251
        self._explaining = False
        self._reply_text = ctypes.c_char_p()
        self._reply_pointer = ctypes.addressof(self._reply_text)
        if state is not None:
            self._check(_c.chatmind_conversation_restore(self._handle, bytes(state), len(state),
                                                         self._error_pointer))
        if explaining:
            self.explaining = True

    @overload
    def reply(self, text: str) -> str: ...

    @overload
    def reply(self, text: bytes) -> bytes: ...

    def reply(self, text: Text) -> Text:
        """Answers one line of user text and teaches the mind the pair
        (previous reply, text). ``str`` gets ``str``; ``bytes`` are
        Windows-1251 and get ``bytes``. A text of spaces only gets an empty
        reply and changes nothing; anything after a NUL is ignored.

        Raises ValueError, naming it, when the text holds a character that
        Windows-1251 cannot carry; nothing is then sent or learned.
        """
        if isinstance(text, str):
            if self._windows1251:
                self._use_windows1251(False)
            if _reply(self._handle, text.encode(), self._reply_pointer, self._error_pointer):
                raise self._failure()
            return self._reply_text.value.decode()  # type: ignore[union-attr]
        if isinstance(text, bytes):
            if not self._windows1251:
                self._use_windows1251(True)
            if _reply(self._handle, text, self._reply_pointer, self._error_pointer):
                raise self._failure()
            return self._reply_text.value  # type: ignore[return-value]
        raise TypeError(f"reply() takes str or bytes, not {type(text).__name__}")

    @property
    def explaining(self) -> bool:
        """Whether replies record why they were given (off at first; it costs
        a little time)."""
        return self._explaining

    @explaining.setter
    def explaining(self, on: bool) -> None:
        self._check(_c.chatmind_conversation_set_explaining(self._handle, int(bool(on)),
                                                            self._error_pointer))
        self._explaining = bool(on)

    def explain(self) -> Optional[Explanation]:
        """Why the last reply was given, or None when explaining is off."""
        if not self._explaining:
            return None
        record = _library.ExplanationRecord()
        self._check(_c.chatmind_conversation_explanation(self._handle, ctypes.byref(record),
                                                         self._error_pointer))
        summary = ctypes.c_char_p()
        learned_summary = ctypes.c_char_p()
        self._check(_c.chatmind_conversation_summary(self._handle, ctypes.byref(summary),
                                                     ctypes.byref(learned_summary),
                                                     self._error_pointer))
        text: Callable[[bytes], Text] = bytes if self._windows1251 else bytes.decode
        return Explanation(
            source=Source(record.source),
            sentence=text(record.sentence),
            key=text(record.key),
            index_entry=text(record.index_entry),
            words=tuple(text(record.words[i]) for i in range(record.word_count)),
            learned=bool(record.learned),
            learned_key=text(record.learned_key),
            learned_reply=text(record.learned_reply),
            summary=text(summary.value),  # type: ignore[arg-type]
            learned_summary=text(learned_summary.value),  # type: ignore[arg-type]
        )

    def state(self) -> bytes:
        """The conversation as bytes, to park it: ``mind.conversation(state=...)``
        goes on from them, in this or another process, over this or another
        mind."""
        data = ctypes.c_void_p()
        size = ctypes.c_size_t()
        self._check(_c.chatmind_conversation_state(self._handle, ctypes.byref(data),
                                                   ctypes.byref(size), self._error_pointer))
        return ctypes.string_at(data.value, size.value) if size.value else b""

    def _use_windows1251(self, windows1251: bool) -> None:
        encoding = _library.ENCODING_WINDOWS_1251 if windows1251 else _library.ENCODING_UTF8
        self._check(_c.chatmind_conversation_set_encoding(self._handle, encoding,
                                                          self._error_pointer))
        self._windows1251 = windows1251

    def _check(self, status: int) -> None:
        if status:
            raise self._failure()

    def _failure(self) -> Exception:
        if self._handle is None:
            return ValueError("chatmind: the conversation's mind is closed")
        return failure(self._error)

    def _close(self) -> None:
        self._handle = None
        self._free()
