"""The shared library of chatmind's C interface (chatmind_c.h), loaded once,
with the types of its functions declared once, so that each call is a single
cheap foreign call. ctypes releases the interpreter's lock during each."""

from __future__ import annotations

import ctypes
import sys
from pathlib import Path

if sys.platform == "win32":
    LIBRARY_NAME = "chatmind_c.dll"
elif sys.platform == "darwin":
    LIBRARY_NAME = "libchatmind_c.dylib"
else:
    LIBRARY_NAME = "libchatmind_c.so"

# The interface this package speaks: a library of another major version
# would not match the declarations below, nor one of an older minor version
# have all of them.
VERSION_MAJOR = 1
VERSION_MINOR = 2

# chatmind_status
OK = 0
ERROR_INVALID_ARGUMENT = 1
ERROR_NO_MEMORY = 2
ERROR_IO = 3
ERROR_ENCODING = 4
ERROR_CORRUPTION = 5
ERROR_INTERNAL = 6
ERROR_NOT_FOUND = 7
ERROR_BUSY = 8
ERROR_UNSUPPORTED = 9

# chatmind_encoding
ENCODING_UTF8 = 0
ENCODING_WINDOWS_1251 = 1

# chatmind_journal_sync
JOURNAL_SYNC_EVERY_PAIR = 0
JOURNAL_SYNC_GROUPED = 1
JOURNAL_SYNC_SYSTEM = 2

ERROR_MESSAGE_SIZE = 1024


class ErrorRecord(ctypes.Structure):
    """struct chatmind_error"""

    _fields_ = [
        ("status", ctypes.c_int),
        ("system_error", ctypes.c_int),
        ("message", ctypes.c_char * ERROR_MESSAGE_SIZE),
    ]


class ExplanationRecord(ctypes.Structure):
    """struct chatmind_explanation"""

    _fields_ = [
        ("source", ctypes.c_int),
        ("sentence", ctypes.c_char_p),
        ("key", ctypes.c_char_p),
        ("index_entry", ctypes.c_char_p),
        ("words", ctypes.POINTER(ctypes.c_char_p)),
        ("word_count", ctypes.c_size_t),
        ("learned", ctypes.c_int),
        ("learned_key", ctypes.c_char_p),
        ("learned_reply", ctypes.c_char_p),
    ]


def _declare(library: ctypes.CDLL) -> None:
    # Handles and the addresses of what a function fills in pass as plain
    # addresses (c_void_p): ctypes converts those fastest, and a reply is
    # one call.
    status = ctypes.c_int
    address = ctypes.c_void_p
    text = ctypes.c_char_p
    declarations = {
        "chatmind_version": (ctypes.c_int, []),
        "chatmind_options_new": (status, [address, address]),
        "chatmind_options_free": (None, [address]),
        "chatmind_options_set_encoding": (status, [address, ctypes.c_int, address]),
        "chatmind_options_set_fallback": (status, [address, text, address]),
        "chatmind_options_set_learning": (status, [address, ctypes.c_int, address]),
        "chatmind_options_add_unlearned_word": (status, [address, text, address]),
        "chatmind_options_set_longest_learned_text": (status, [address, ctypes.c_size_t, address]),
        "chatmind_mind_new": (status, [address, address, address]),
        "chatmind_mind_free": (None, [address]),
        "chatmind_mind_load": (status, [address, text, address]),
        "chatmind_mind_save": (status, [address, text, address]),
        "chatmind_journal_options_new": (status, [address, address]),
        "chatmind_journal_options_free": (None, [address]),
        "chatmind_journal_options_set_sync": (status, [address, ctypes.c_int, address]),
        "chatmind_mind_open": (status, [address, text, address, address]),
        "chatmind_mind_journal_status": (status, [address, address]),
        "chatmind_conversation_new": (status, [address, address, address]),
        "chatmind_conversation_free": (None, [address]),
        "chatmind_conversation_set_encoding": (status, [address, ctypes.c_int, address]),
        "chatmind_conversation_reply": (status, [address, text, address, address]),
        "chatmind_conversation_set_explaining": (status, [address, ctypes.c_int, address]),
        "chatmind_conversation_explanation": (status, [address, address, address]),
        "chatmind_conversation_summary": (status, [address, address, address, address]),
        "chatmind_source_name": (ctypes.c_char_p, [ctypes.c_int]),
        "chatmind_conversation_state": (status, [address, address, address, address]),
        "chatmind_conversation_restore": (status, [address, text, ctypes.c_size_t, address]),
    }
    for name, (result, arguments) in declarations.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments


def _load() -> ctypes.CDLL:
    path = Path(__file__).resolve().parent / LIBRARY_NAME
    try:
        library = ctypes.CDLL(str(path))
    except OSError as error:
        raise ImportError(
            f"chatmind: cannot load its library {path} ({error}); install the package with "
            "'python3 -m pip install --no-build-isolation ./python', which builds it") from error
    library.chatmind_version.restype = ctypes.c_int
    version = library.chatmind_version()
    if version // 10000 != VERSION_MAJOR or version // 100 % 100 < VERSION_MINOR:
        raise ImportError(f"chatmind: {path} has the C interface {version // 10000}."
                          f"{version // 100 % 100}, this package needs {VERSION_MAJOR}."
                          f"{VERSION_MINOR} or a later {VERSION_MAJOR}.x")
    _declare(library)
    return library


library = _load()
