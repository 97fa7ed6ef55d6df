"""Many conversations of one mind from a thread pool: each gets the replies
it would get alone, and everything they teach is learned exactly once."""

from concurrent.futures import ThreadPoolExecutor

import chatmind
from conftest import mind_bytes

MIND = [
    "Привет!", "Здравствуй!",
    "Как дела?", "Хорошо.",
    " (погода.)", "Погода хорошая.",
    " <ESCAPE>", "Давай о другом.",
    " <ESCAPE>", "Расскажи ещё.",
]
SCRIPT = ["Привет!", "Как дела?", "Какая сегодня погода.", "Привет!", "Что?", "Что?", "Что?",
          "Привет!"]
CONVERSATIONS = 64


def test_conversations_in_threads_reply_as_alone(write_mind):
    path = write_mind(MIND)

    def talk(mind):
        conversation = mind.conversation()
        return [conversation.reply(line) for line in SCRIPT]

    alone = talk(chatmind.Mind(path, learning=False))
    shared = chatmind.Mind(path, learning=False)
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda _: talk(shared), range(CONVERSATIONS)))
    assert results == [alone] * CONVERSATIONS


def test_what_threads_teach_is_learned_once(write_mind, tmp_path):
    mind = chatmind.Mind(write_mind(MIND))

    def introduce(number):
        conversation = mind.conversation()
        conversation.reply("Привет!")
        # Parked and restored on the way, as a server between two requests.
        conversation = mind.conversation(state=conversation.state())
        conversation.reply(f"Меня зовут {number}.")

    with ThreadPoolExecutor(max_workers=8) as pool:
        list(pool.map(introduce, range(CONVERSATIONS)))
    saved = tmp_path / "saved.mind"
    mind.save(saved)
    content = saved.read_bytes()
    for number in range(CONVERSATIONS):
        assert content.count(mind_bytes(["Здравствуй!", f"Меня зовут {number}."])) == 1
