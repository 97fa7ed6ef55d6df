"""chatmind serve under a short, bounded load: several clients on
keep-alive connections over many conversations. Every answer is a
well-formed reply of the contract, and the metrics count every one."""

import random
import threading
import unittest

from server_support import ServerTest, mind_bytes, reply_problem, scaled

THREADS = 8
REQUESTS = scaled(200)  # per thread
CONVERSATIONS = 200
LINES = ["Привет!", "Как дела?", "Кто ты?", "Что ты любишь?", "Расскажи о себе.",
         "Какая сегодня погода.", "Ты не знаешь?", "Да.", "Нет!", "Почему", "Ну и ладно.",
         "Мне скучно, давай поговорим о музыке и книгах."]


class LoadTest(ServerTest):
    def test_replies_under_load(self):
        # (name, arguments): the bundled mind in memory, and a mind file
        # with its journal.
        (self.dir / "copy.mind").write_bytes(mind_bytes(["Привет!", "Здравствуй!",
                                                         " (погода.)", "Солнечно."]))
        for name, args in [("bundled", []), ("journaled", ["--mind", self.dir / "copy.mind"])]:
            with self.subTest(mind=name):
                self.load(args)

    def load(self, args):
        server = self.start(*args, "--threads", 4)
        client = self.client(server)
        ids = [client.create() for _ in range(CONVERSATIONS)]
        problems = []

        def talk(number):
            rng = random.Random(number)
            # Each conversation is one thread's, as one user's would be.
            mine = ids[number::THREADS]
            talker = server.client()
            try:
                for request in range(REQUESTS):
                    conversation = mine[request % len(mine)]
                    response = talker.say(conversation, rng.choice(LINES))
                    problem = reply_problem(response)
                    if problem:
                        problems.append((conversation, problem))
            except Exception as error:  # noqa: BLE001  (reported below)
                problems.append(("exception", repr(error)))
            finally:
                talker.close()

        threads = [threading.Thread(target=talk, args=(number,)) for number in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(problems, [])
        metrics = self.metrics(server)
        replies = sum(value for (name, _), value in metrics.items()
                      if name == "chatmind_replies_total")
        self.assertEqual(replies, THREADS * REQUESTS)
        self.assertEqual(metrics[("chatmind_reply_duration_seconds_count", ())],
                         THREADS * REQUESTS)
        self.assertEqual(metrics[("chatmind_open_conversations", ())], CONVERSATIONS)
        self.stop(server)


if __name__ == "__main__":
    unittest.main()
