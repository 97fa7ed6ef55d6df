"""chatmind serve under a short, bounded load: several clients on
keep-alive connections over many conversations. Every answer is a
well-formed reply of the contract, and the metrics count every one."""

import json
import random
import threading
import unittest

from server_support import ServerTest, mind_bytes, scaled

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
                    problem = self.problem(response)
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

    @staticmethod
    def problem(response):
        """What is wrong with a reply's response, or None."""
        if response.status != 200:
            return f"status {response.status}: {response.body[:200]!r}"
        if not response.headers.get("Content-Type", "").startswith("application/json"):
            return f"Content-Type {response.headers.get('Content-Type')!r}"
        length = response.headers.get("Content-Length")
        if length is not None and length != str(len(response.body)):
            return f"Content-Length {length!r} for {len(response.body)} bytes"
        try:
            body = json.loads(response.body.decode("utf-8"))
        except ValueError as error:
            return f"not JSON: {error}: {response.body[:200]!r}"
        if not (isinstance(body, dict) and set(body) == {"reply"}
                and isinstance(body["reply"], str) and body["reply"]):
            return f"not a reply: {body!r}"
        return None


if __name__ == "__main__":
    unittest.main()
