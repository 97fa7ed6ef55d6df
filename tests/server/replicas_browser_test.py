"""The chat page through nginx in front of two replicas of one mind that
share a Redis: a headless Chromium talks through the load balancer while a
replica stops and starts again, and while Redis is away. The page must go
on in its conversation, trying a line twice at most, and say in plain words
when it cannot."""

import http.client
import json
import re
import shutil
import signal
import socket
import time
import unittest

from browser_support import GREETING, GREETING_REPLY, ChatPageTestCase
from redis_support import RedisServer, free_port
from replica_support import Nginx
from server_support import SOURCE_MIND, ServerTest

PREFIX = "chatmind:"
# Few threads in each replica, so that a test can reach each of them: the
# server hands new connections to its threads in turn.
THREADS = 2
# Lines that no mind holds: each teaches the pair (the reply before it, the line).
LINES = ["Всё прекрасно, погода чудесная.", "Я сегодня гулял в парке.", "Там было много уток.",
         "Утки смешно крякали.", "Потом пошёл дождь.", "Я промок до нитки."]
MESSAGES = re.compile(r"POST /v1/conversations/([0-9a-f]+)/messages")


class ReplicasBrowserTest(ChatPageTestCase, ServerTest):
    def setUp(self):
        super().setUp()
        for directory in ("redis", "nginx", "a", "b"):
            (self.dir / directory).mkdir()
        self.redis = RedisServer(self.dir / "redis", append_only=True)
        self.addCleanup(self.redis.stop)
        self.ports = {}
        self.replicas = {}
        for name in ("a", "b"):
            shutil.copy(SOURCE_MIND, self.dir / name / "bot.mind")
            self.ports[name] = free_port()
            self.start_replica(name)
        self.nginx = Nginx(self.dir / "nginx",
                           [f"127.0.0.1:{port}" for port in self.ports.values()]).start()
        self.addCleanup(self.nginx.stop)
        self.said = []
        self.open_chat(self.nginx.url)
        # "Show why": each reply then shows the pair its line taught.
        self.element("label.switch").click()

    def start_replica(self, name):
        """Starts the replica `name` on its own copy of the mind and its port."""
        self.replicas[name] = self.start("--mind", self.dir / name / "bot.mind",
                                         "--redis", self.redis.url, "--threads", THREADS,
                                         listen=f"127.0.0.1:{self.ports[name]}")

    def talk(self, line):
        self.said.append(line)
        return self.say(line)

    def taken(self, name):
        """The last step of the stream that the replica `name` took."""
        connection = http.client.HTTPConnection("127.0.0.1", self.ports[name], timeout=10)
        try:
            connection.request("GET", "/healthz")
            return json.loads(connection.getresponse().read())["taken"]
        finally:
            connection.close()

    def accepts(self, name):
        try:
            socket.create_connection(("127.0.0.1", self.ports[name]), timeout=1).close()
            return True
        except OSError:
            return False

    def nginx_sends_to(self, name):
        """Asks nginx for the health of a replica: true when `name` answered."""
        connection = http.client.HTTPConnection("127.0.0.1", self.nginx.port, timeout=10)
        try:
            connection.request("GET", "/healthz")
            connection.getresponse().read()
        finally:
            connection.close()
        last = self.nginx.requests()[-1]["upstreams"].split(", ")[-1]
        return last == f"127.0.0.1:{self.ports[name]}"

    def hold(self, conversation):
        """Makes the conversation's value in Redis name a step that the
        stream does not hold, a minute ahead: its next line waits for that
        step on the replica that takes it. Returns the step, for let_go."""
        key = f"{PREFIX}conversation:{conversation}"
        step = f"{int(time.time() * 1000) + 60000}-0"
        # A token of 16 bytes, where the state ends in 8, then the step in 40.
        self.redis.command("SETRANGE", key, 0, b"0" * 16)
        self.redis.command("SETRANGE", key, 24, step.encode().ljust(40))
        return step

    def let_go(self, step):
        """Appends the step a held line waits for: a pair of its own."""
        self.redis.command("XADD", f"{PREFIX}stream", step, "op", "learn", "key", "held-key",
                           "reply", "held-reply", "conversation", "test", "time", "0")

    def messages(self, conversation):
        """What nginx logged of the lines posted to `conversation`."""
        return [entry for entry in self.nginx.requests()
                if MESSAGES.match(entry["request"]) and conversation in entry["request"]]

    def answered_by(self, entry):
        """The replica that answered a request nginx logged."""
        last = entry["upstreams"].split(", ")[-1]
        return next(name for name, port in self.ports.items() if last == f"127.0.0.1:{port}")

    def next_replica(self):
        """The replica that nginx sends the next request to: with one worker
        and replicas of equal weight, round robin takes them in turn."""
        last = self.answered_by(self.nginx.requests()[-1])
        return "b" if last == "a" else "a"

    def assertEveryLineTaughtItsPair(self):
        """Each reply after the first says its line taught the pair (the
        reply before, the line): the conversation went on from where it
        was, whichever replica answered."""
        replies = self.texts(".reply")
        explanations = self.texts(".explanation")
        self.assertEqual(len(replies), len(self.said))
        for number in range(1, len(self.said)):
            self.assertIn(f"Learned: «{replies[number - 1]}» → «{self.said[number]}»",
                          explanations[number])

    def test_a_replica_restarts_while_the_page_talks(self):
        self.assertEqual(self.talk(GREETING), GREETING_REPLY)
        self.talk(LINES[0])
        conversation = self.stored_id()

        # The test holds the conversation, so that the page's next line waits
        # for it on the replica that nginx sends it to, which is then
        # stopped: let go, the line is answered before that replica exits.
        restarted = self.next_replica()
        other = "b" if restarted == "a" else "a"
        held = self.hold(conversation)
        seen = self.redis.monitor()
        self.addCleanup(seen.close)
        self.said.append(LINES[1])
        self.type_line(LINES[1])
        seen.wait_for(conversation.encode())
        stopping = self.replicas[restarted]
        stopping.process.send_signal(signal.SIGTERM)
        self.wait_until(lambda: not self.accepts(restarted),
                        f"replica {restarted} to stop accepting")
        self.let_go(held)
        self.assertEqual(stopping.wait(), 0, stopping.stderr())
        self.wait_for_count(".reply", len(self.said))
        self.assertEqual(self.answered_by(self.messages(conversation)[-1]), restarted,
                         "nginx sent the line to the other replica, not in turn")

        # Without it, nginx sends every line to the other.
        learned_key = self.talk(LINES[2])
        self.talk(LINES[3])
        # It starts again on its file as it was, and takes from the stream
        # what the other learned meanwhile.
        self.start_replica(restarted)
        self.wait_until(lambda: self.taken(restarted) == self.taken(other),
                        f"replica {restarted} to catch up")
        self.talk(LINES[4])
        # nginx tries a replica that failed again only after a second, and
        # takes it back with the first request that it answers.
        self.wait_until(lambda: self.nginx_sends_to(restarted),
                        f"nginx to take replica {restarted} back")
        # Without the other, the conversation goes on through the restarted
        # replica, which answers from the pair taught while it was away.
        self.stop(self.replicas[other])
        self.assertEqual(self.talk(learned_key), LINES[3])
        self.talk(LINES[5])

        self.assertEqual(self.texts(".error"), [])
        self.assertEqual(self.texts(".note"), [])
        self.assertEqual(self.stored_id(), conversation)
        self.assertEqual(self.texts(".said"), self.said)
        self.assertEveryLineTaughtItsPair()
        posted = self.messages(conversation)
        retried = [entry for entry in posted if entry["status"] != "200"]
        self.assertLessEqual(len(retried), 1, posted)
        self.assertEqual(len(posted), len(self.said) + len(retried), posted)
        self.assertEqual({self.answered_by(entry) for entry in posted if entry["status"] == "200"},
                         {"a", "b"})
        self.stop(self.replicas[restarted])

    def test_redis_away_is_said_in_plain_words_and_the_line_goes_through_after(self):
        self.talk(GREETING)
        conversation = self.stored_id()
        # A connection to each thread of each replica, whose request gives
        # the thread its own connection to Redis.
        clients = [self.client(self.replicas[name]) for name in ("a", "b")
                   for _ in range(THREADS)]
        for client in clients:
            client.create()
        self.redis.stop()
        self.type_line(LINES[0])
        self.wait_for_count(".error", 1)
        error = self.texts(".error")[0]
        self.assertIn("cannot answer just now", error)
        self.assertNotRegex(error, r"[{}]|\b[45]\d\d\b")
        self.wait_until(lambda: not self.field.get_attribute("readonly"), "the field to be free")
        self.assertEqual(self.field.get_attribute("value"), LINES[0])

        # Redis comes back with what it held, and the replicas find it by
        # themselves: the line, sent again, goes on in the same conversation.
        self.redis.start()
        # No thread fails its first request for a connection that Redis
        # closed when it stopped.
        for client in clients:
            client.create()
        self.said.append(LINES[0])
        self.type_line("")
        self.wait_for_count(".reply", len(self.said))
        self.assertEqual(self.stored_id(), conversation)
        self.assertEqual(self.texts(".note"), [])
        self.assertEveryLineTaughtItsPair()
        # The page tried the line once more by itself before it said so.
        self.assertEqual([entry["status"] for entry in self.messages(conversation)],
                         ["200", "503", "503", "200"])
        for name in ("a", "b"):
            self.stop(self.replicas[name])


if __name__ == "__main__":
    unittest.main()
