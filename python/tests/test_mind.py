"""chatmind.Mind and chatmind.Conversation: replies in both kinds of text,
learning, options, files, explanations, parked states, and every error with
its type."""

import errno
import gc
from pathlib import Path

import pytest

import chatmind
from conftest import mind_bytes

MIND = [
    "Привет!", "Здравствуй!",
    "Ты любишь музыку?", "Очень люблю.",
    " <ESCAPE>", "Давай о другом.",
]


@pytest.fixture
def mind(write_mind) -> chatmind.Mind:
    return chatmind.Mind(write_mind(MIND))


def test_the_bundled_mind_answers_in_russian():
    conversation = chatmind.Mind(chatmind.BUNDLED_MIND).conversation()
    assert conversation.reply("Привет!") == "Привет! Рад тебя видеть. Как у тебя дела?"


def test_str_gets_str_and_bytes_get_windows_1251_bytes(mind):
    conversation = mind.conversation()
    assert conversation.reply("Привет!") == "Здравствуй!"
    assert conversation.reply("Ты любишь музыку?".encode("cp1251")) == "Очень люблю.".encode(
        "cp1251")
    assert conversation.reply("Как дела?") == "Давай о другом."
    assert conversation.reply(b"   ") == b""


def test_conversations_share_what_they_teach_and_keep_their_history(mind):
    anna, boris = mind.conversation(), mind.conversation()
    assert anna.reply("Привет!") == "Здравствуй!"
    assert boris.reply("Привет!") == "Здравствуй!"
    assert anna.reply("Меня зовут Аня.") == "Давай о другом."
    assert boris.reply("Здравствуй!") == "Меня зовут Аня."


def test_options(write_mind):
    path = write_mind(MIND)
    for fallback, expected in [(None, "Не понял."), ("Повтори.", "Повтори."),
                               ("Ещё раз.".encode("cp1251"), "Ещё раз.")]:
        conversation = chatmind.Mind(path, fallback=fallback).conversation()
        conversation.reply("Раз.")
        assert conversation.reply("Два.") == expected, fallback
    quiet = chatmind.Mind(path, learning=False)
    conversation = quiet.conversation()
    assert conversation.reply("Привет!") == "Здравствуй!"
    assert conversation.reply("Не учись.") == "Давай о другом."
    assert quiet.conversation().reply("Здравствуй!") == "Давай о другом."


def test_save_and_load(mind, tmp_path):
    conversation = mind.conversation()
    conversation.reply("Привет!")
    conversation.reply("Я Боря.")
    saved = tmp_path / "saved.mind"
    mind.save(saved)
    assert mind_bytes(["Здравствуй!", "Я Боря."]) in saved.read_bytes()
    assert chatmind.Mind(str(saved)).conversation().reply("Здравствуй!") == "Я Боря."
    merged = chatmind.Mind()
    merged.load(saved)
    merged.load(bytes(saved))
    assert merged.conversation().reply("Здравствуй!") == "Я Боря."


def test_explanations_in_the_text_of_the_reply(mind):
    conversation = mind.conversation(explaining=True)
    assert conversation.reply("Привет!") == "Здравствуй!"
    assert conversation.explain() == chatmind.Explanation(
        source=chatmind.Source.EXACT_PHRASE, sentence="", key="Привет!", index_entry="",
        words=(), learned=False, learned_key="", learned_reply="",
        summary="exact phrase: the text equals the key «Привет!»", learned_summary="")
    conversation.reply("Любишь музыку?".encode("cp1251"))
    explanation = conversation.explain()
    assert explanation.source is chatmind.Source.INDEXED_SENTENCE
    assert explanation.words == ("любишь".encode("cp1251"), "музыку".encode("cp1251"))
    assert explanation.index_entry == "Ты любишь музыку 1?".encode("cp1251")
    assert (explanation.learned_key, explanation.learned_reply) == (
        "Здравствуй!".encode("cp1251"), "Любишь музыку?".encode("cp1251"))
    assert explanation.learned_summary == "learned the pair «Здравствуй!» -> «Любишь музыку?»".encode(
        "cp1251")
    conversation.explaining = False
    assert conversation.explain() is None
    assert mind.conversation().explain() is None


def test_a_parked_conversation_goes_on_where_it_stopped(mind, write_mind):
    conversation = mind.conversation()
    assert conversation.reply("Привет!") == "Здравствуй!"
    state = conversation.state()
    assert isinstance(state, bytes)
    for over in (mind, chatmind.Mind(write_mind(MIND, "other.mind"))):
        resumed = over.conversation(state=state)
        # «Здравствуй!» was given: it is not given again, and what is said
        # next answers it.
        assert resumed.reply("Привет!") == "Давай о другом."
        assert over.conversation().reply("Здравствуй!") == "Привет!"
        assert resumed.state() != state


def test_a_conversation_keeps_its_mind(write_mind):
    conversation = chatmind.Mind(write_mind(MIND)).conversation()
    gc.collect()
    assert conversation.reply("Привет!") == "Здравствуй!"


ERRORS = [
    # (id, what to do with a mind, the exception, its message)
    ("missing file", lambda mind, tmp: mind.load(tmp / "missing.mind"), chatmind.NotFoundError,
     "cannot open '{tmp}/missing.mind': No such file or directory"),
    ("save into a missing directory", lambda mind, tmp: mind.save(tmp / "no" / "bot.mind"),
     chatmind.NotFoundError, "cannot write '{tmp}/no/bot.mind': No such file or directory"),
    ("a directory", lambda mind, tmp: mind.load(tmp), chatmind.Error,
     "cannot open '{tmp}': Is a directory"),
    ("empty path", lambda mind, tmp: mind.load(""), ValueError,
     "cannot load a mind file: the path is empty"),
    ("NUL in a path", lambda mind, tmp: mind.save("bot\0.mind"), ValueError,
     "chatmind: a path cannot hold a NUL character"),
    ("a character Windows-1251 lacks", lambda mind, tmp: mind.conversation().reply("Привет 😀"),
     ValueError, "«😀» (U+1F600) has no Windows-1251 form"),
    ("a lone surrogate", lambda mind, tmp: mind.conversation().reply("\udc80"),
     UnicodeEncodeError, "'utf-8' codec can't encode character '\\udc80'"),
    ("a fallback Windows-1251 lacks", lambda mind, tmp: chatmind.Mind(fallback="α"), ValueError,
     "«α» (U+03B1) has no Windows-1251 form"),
    ("no state", lambda mind, tmp: mind.conversation(state=b"junk"), chatmind.CorruptionError,
     "not a conversation state: "),
    ("a number to reply to", lambda mind, tmp: mind.conversation().reply(1), TypeError,
     "reply() takes str or bytes, not int"),
    ("a number as fallback", lambda mind, tmp: chatmind.Mind(fallback=1), TypeError,
     "fallback is str or bytes, not int"),
]


@pytest.mark.parametrize("action, exception, message", [case[1:] for case in ERRORS],
                         ids=[case[0] for case in ERRORS])
def test_errors(mind, tmp_path, action, exception, message):
    with pytest.raises(exception) as raised:
        action(mind, tmp_path)
    assert str(raised.value).startswith(message.format(tmp=tmp_path))


def test_file_errors_are_os_errors_with_errno_and_filename(tmp_path):
    path = tmp_path / "missing.mind"
    with pytest.raises(FileNotFoundError) as raised:
        chatmind.Mind(path)
    assert isinstance(raised.value, chatmind.Error)
    assert raised.value.errno == errno.ENOENT
    assert raised.value.filename == str(path)


def test_each_kind_of_failure_has_its_own_exception():
    kinds = [chatmind.NotFoundError, chatmind.BusyError, chatmind.CorruptionError,
             chatmind.UnsupportedError]
    assert all(issubclass(kind, chatmind.Error) for kind in kinds)
    assert issubclass(chatmind.NotFoundError, FileNotFoundError)
    assert issubclass(chatmind.CorruptionError, ValueError), "bytes that are no state were"
    assert not any(issubclass(a, b) for a in kinds for b in kinds if a is not b)


def test_text_windows_1251_lacks_is_not_sent(mind):
    conversation = mind.conversation()
    conversation.reply("Привет!")
    with pytest.raises(ValueError):
        conversation.reply("Ура 😀")
    # Nothing was learned from it: what follows answers «Здравствуй!».
    conversation.reply("Пока.")
    assert mind.conversation().reply("Здравствуй!") == "Пока."


def test_a_failed_save_changes_nothing(mind, tmp_path):
    target = tmp_path / "a directory"
    target.mkdir()
    with pytest.raises(chatmind.Error):
        mind.save(target)
    assert mind.conversation().reply("Привет!") == "Здравствуй!"


def test_the_package_is_typed():
    assert (Path(chatmind.__file__).parent / "py.typed").is_file()
