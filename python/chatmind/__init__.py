"""chatmind: a conversational reply engine that answers from a mind, a file
of phrase pairs and rules in Russian, and learns as it talks.

    import chatmind
    conversation = chatmind.Mind(chatmind.BUNDLED_MIND).conversation()
    print(conversation.reply("Привет!"))

A :class:`Mind` holds what its mind files and its conversations taught it;
any number of :class:`Conversation` objects over it reply in parallel from
any threads. ``Mind.open(path)`` keeps what it learns in a journal beside
the mind file, so that a crash loses none of it:

    with chatmind.Mind.open("bot.mind") as mind:
        print(mind.conversation().reply("Привет!"))
        mind.save("bot.mind")
 ``str`` is text; ``bytes`` pass through as Windows-1251, the
engine's own encoding. A character that Windows-1251 cannot carry raises
ValueError; a mind file that cannot be read or written raises
:class:`Error`, an OSError, or one of its subclasses that tell the kinds of
failure apart (:class:`NotFoundError`, :class:`BusyError`,
:class:`CorruptionError`, :class:`UnsupportedError`). ``python3 -m chatmind`` talks in the terminal.
"""

from pathlib import Path

from ._conversation import Conversation, Explanation, Source
from ._errors import BusyError, CorruptionError, Error, NotFoundError, UnsupportedError
from ._mind import Mind

#: The Russian mind that comes with the package.
BUNDLED_MIND = Path(__file__).resolve().parent / "default.mind"

__all__ = ["BUNDLED_MIND", "BusyError", "Conversation", "CorruptionError", "Error", "Explanation",
           "Mind", "NotFoundError", "Source", "UnsupportedError"]
