"""chatmind.Mind.open: a mind with a journal, which learns what the journal
holds, keeps what it learns there, is held by one mind at a time and lets
go of it when closed; and python3 -m chatmind --save, killed while it talks
or saves, loses no pair whose reply it printed and doubles none."""

import os
import random
import re
import subprocess
import sys
from pathlib import Path

import pytest

import chatmind
from conftest import mind_bytes

# The kill test's conversation, shared with the chatmind program's.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "cli"))
from killed_conversation import large_mind, pair_counts, talk_then_kill  # noqa: E402

MIND = ["Привет!", "Здравствуй!", " <ESCAPE>", "Давай о другом."]
SYNCS = ["every-pair", "grouped", "system"]


@pytest.mark.parametrize("sync", SYNCS)
def test_what_is_learned_is_in_the_journal_and_learned_again(write_mind, sync):
    path = write_mind(MIND)
    journal = path.with_name("bot.mind.journal")
    with chatmind.Mind.open(path, sync=sync) as mind:
        conversation = mind.conversation()
        assert conversation.reply("Привет!") == "Здравствуй!"
        assert conversation.reply("Меня зовут Аня.") == "Давай о другом."
        assert mind.journal_error is None
    # The learned pair, after the thought that notes its id and time.
    pair = mind_bytes(["Здравствуй!", "Меня зовут Аня."])
    held = journal.read_bytes()
    assert held.endswith(pair)
    assert re.fullmatch(rb" <THOUGHT>\r\nlearned 1 \d+\r\n", held[:-len(pair)])
    with chatmind.Mind.open(str(path), sync=sync) as mind:
        assert mind.conversation().reply("Здравствуй!") == "Меня зовут Аня."
        mind.save(path)
    assert journal.read_bytes() == b""
    assert mind_bytes(["Здравствуй!", "Меня зовут Аня."]) in path.read_bytes()


def test_one_open_mind_holds_the_journal(write_mind):
    path = write_mind(MIND)
    first = chatmind.Mind.open(path)
    with pytest.raises(chatmind.BusyError) as raised:
        chatmind.Mind.open(path)
    assert "another open mind is using it" in str(raised.value)
    chat = subprocess.run([sys.executable, "-m", "chatmind", "--mind", str(path), "--save"],
                          input="Привет!\n".encode(), capture_output=True, timeout=60,
                          check=False)
    assert chat.returncode == 1
    assert "another open mind is using it" in chat.stderr.decode()
    first.close()
    chatmind.Mind.open(path).close()


def test_a_closed_mind_and_its_conversations_refuse_work(write_mind):
    mind = chatmind.Mind.open(write_mind(MIND), learning=False, fallback="Ой.")
    conversation = mind.conversation()
    assert conversation.reply("Как дела?") == "Давай о другом."
    assert conversation.reply("Как дела?") == "Ой."
    mind.close()
    mind.close()
    closed = [lambda: mind.conversation(), lambda: mind.save("x.mind"),
              lambda: mind.load("x.mind"), lambda: mind.journal_error,
              lambda: conversation.reply("Привет!"), lambda: conversation.reply(b"x"),
              lambda: conversation.state()]
    for use in closed:
        with pytest.raises(ValueError, match="closed"):
            use()
    # A mind without a journal closes too.
    with chatmind.Mind() as plain:
        assert plain.journal_error is None
    with pytest.raises(ValueError, match="the mind is closed"):
        plain.conversation()


@pytest.mark.parametrize("action, exception, message", [
    (lambda tmp: chatmind.Mind.open(tmp / "missing.mind"), chatmind.NotFoundError,
     "cannot open '{tmp}/missing.mind'"),
    (lambda tmp: chatmind.Mind.open(tmp / "bot.mind", sync="never"), ValueError,
     "chatmind: sync is one of 'every-pair', 'grouped', 'system', not 'never'"),
    (lambda tmp: chatmind.Mind.open(tmp / "damaged.mind"), chatmind.CorruptionError,
     "the journal '{tmp}/damaged.mind.journal' is damaged at line 1"),
], ids=["missing mind file", "unknown sync", "damaged journal"])
def test_open_errors(write_mind, tmp_path, action, exception, message):
    write_mind(MIND, "damaged.mind")
    (tmp_path / "damaged.mind.journal").write_bytes(b"\0\0\r\n\0\r\na.\r\nb.\r\n")
    with pytest.raises(exception) as raised:
        action(tmp_path)
    assert str(raised.value).startswith(message.format(tmp=tmp_path))


ROUNDS = int(os.environ.get("CHATMIND_PYTHON_KILL_ROUNDS", "25"))
# Large enough that a save takes some milliseconds to be killed in.
PAIRS = 20000


def test_a_killed_python_loses_no_pair_whose_reply_it_printed(tmp_path):
    rng = random.Random(int(os.environ.get("CHATMIND_KILL_SEED", "1")))
    path = tmp_path / "bot.mind"
    journal = tmp_path / "bot.mind.journal"
    base = large_mind(PAIRS)
    for round_number in range(ROUNDS):
        path.write_bytes(base)
        journal.unlink(missing_ok=True)
        process = subprocess.Popen(
            [sys.executable, "-m", "chatmind", "--mind", str(path), "--save"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            cwd=tmp_path)
        answered = talk_then_kill(process, round_number, rng, save_window=0.05)

        with chatmind.Mind.open(path) as mind:
            mind.save(path)
        counts = pair_counts(path.read_bytes())
        assert len(counts) >= PAIRS, f"round {round_number}: the mind file is whole"
        assert max(counts.values()) == 1, f"round {round_number}: no pair twice"
        for pair in answered:
            assert counts[pair] == 1, (round_number, pair)
        assert journal.read_bytes() == b""
