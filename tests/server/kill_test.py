"""chatmind serve killed while clients talk to it: every pair it learned
before it sent a reply is still known when it starts again on the same
files, with every kind of journal sync."""

import http.client
import random
import threading
import time
import unittest

from server_support import PATIENCE, ServerTest, scaled

ROUNDS = scaled(4)
THREADS = 4
LINES = 300  # at most, per client and round; the kill comes before


def asked(round_number, client, line):
    return f"Q-{round_number}-{client}-{line}."


def answered(round_number, client, line):
    return f"A-{round_number}-{client}-{line}."


def kill_mind():
    """A mind that answers every line the clients will say with a reply of
    its own. Keys and replies are single words, so that nothing but the
    exact phrase ever answers them."""
    lines = []
    for round_number in range(ROUNDS):
        for client in range(THREADS):
            for line in range(LINES):
                lines += [asked(round_number, client, line), answered(round_number, client, line)]
    return lines


class Talker(threading.Thread):
    """Says the round's lines in a conversation of its own until the server
    goes away; `received` counts the replies that came back."""

    def __init__(self, server, round_number, number):
        super().__init__()
        self.server, self.round_number, self.number = server, round_number, number
        self.received = 0
        self.wrong = []

    def run(self):
        client = self.server.client(timeout=10)
        try:
            conversation = client.create()
            for line in range(LINES):
                response = client.say(conversation, asked(self.round_number, self.number, line))
                if (response.status, response.json()) != (
                        200, {"reply": answered(self.round_number, self.number, line)}):
                    self.wrong.append((line, response))
                    break
                self.received += 1
        except (OSError, http.client.HTTPException):
            pass  # the server was killed
        finally:
            client.close()


class KillTest(ServerTest):
    def test_a_killed_server_keeps_every_pair_it_replied_after(self):
        # The journal reaches the system before the reply is sent, whatever
        # the sync: a grouped or a system sync only risks the last pairs when
        # the machine stops, never when only the process dies. So no pair
        # may be lost here with any of them.
        for name, sync in [("every-pair", ["--journal-sync", "every-pair"]), ("default", []),
                           ("system", ["--journal-sync", "system"])]:
            with self.subTest(sync=name):
                # A mind of its own, which no server of another case holds.
                self.kill_rounds(self.write_mind(kill_mind(), f"{name}.mind"), sync)

    def kill_rounds(self, mind, sync):
        rng = random.Random(3)
        args = ["--mind", mind, *sync]
        server = self.start(*args)
        for round_number in range(ROUNDS):
            talkers = [Talker(server, round_number, number) for number in range(THREADS)]
            for talker in talkers:
                talker.start()
            # Killed after some replies, while every talker still talks.
            target = rng.randrange(THREADS * 10, THREADS * LINES // 2)
            deadline = time.monotonic() + PATIENCE
            while (sum(talker.received for talker in talkers) < target
                   and time.monotonic() < deadline):
                time.sleep(0.001)
            server.kill()
            for talker in talkers:
                talker.join()
                self.assertEqual(talker.wrong, [])

            server = self.start(*args)
            client = self.client(server)
            checker = client.create()
            lost, checked = [], 0
            for talker in talkers:
                self.assertGreater(talker.received, 0)
                # The reply to line n came back, so the pair (reply to line
                # n - 1, line n) was learned before it.
                for line in range(1, talker.received):
                    key = answered(round_number, talker.number, line - 1)
                    reply = client.reply(checker, key)
                    checked += 1
                    if reply != asked(round_number, talker.number, line):
                        lost.append((key, reply))
            self.assertEqual(len(lost), 0, f"round {round_number}: {len(lost)} of {checked} "
                                           f"pairs lost (key, reply now): {lost[:3]} ...")
        self.stop(server)


if __name__ == "__main__":
    unittest.main()
