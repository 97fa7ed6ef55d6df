"""chatmind serve killed while clients talk to it: every pair it learned
before it sent a reply is still known when it starts again on the same
files, with every kind of journal sync; with the default, grouped sync,
every pair but those of the last sync window."""

import http.client
import random
import threading
import time
import unittest

from server_support import PATIENCE, SCALE, ServerTest, scaled

ROUNDS = scaled(4)
THREADS = 4
LINES = 1000  # at most, per client and round; the kill comes before
# The grouped sync writes the journal every 50 ms; a killed server may lose
# the pairs of that window, and of the time its journal thread waited for a
# processor on a busy machine.
# 0.3 s of slack is six windows; a sanitized server is slower still.
GROUPED_WINDOW = 0.05 + 0.3 / SCALE
# How long clients talk before a server with the grouped sync is killed, so
# that most of its pairs are older than the window.
GROUPED_TALK = 3 * GROUPED_WINDOW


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
    goes away; `received` counts the replies that came back, `times` says
    when each came."""

    def __init__(self, server, round_number, number):
        super().__init__()
        self.server, self.round_number, self.number = server, round_number, number
        self.received = 0
        self.times = []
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
                self.times.append(time.monotonic())
                self.received += 1
        except (OSError, http.client.HTTPException):
            pass  # the server was killed
        finally:
            client.close()


class KillTest(ServerTest):
    def test_a_killed_server_keeps_every_pair_it_replied_after(self):
        # Every pair and the system sync write the journal before the reply
        # is sent: a killed process loses none. The grouped sync writes it
        # from its own thread, every 50 ms: a killed process may lose the
        # pairs of the last window, never older ones.
        for name, sync, window in [("every-pair", ["--journal-sync", "every-pair"], 0),
                                   ("default", [], GROUPED_WINDOW),
                                   ("system", ["--journal-sync", "system"], 0)]:
            with self.subTest(sync=name):
                # A mind of its own, which no server of another case holds.
                self.kill_rounds(self.write_mind(kill_mind(), f"{name}.mind"), sync, window)

    def kill_rounds(self, mind, sync, window):
        rng = random.Random(3)
        args = ["--mind", mind, *sync]
        server = self.start(*args)
        for round_number in range(ROUNDS):
            talkers = [Talker(server, round_number, number) for number in range(THREADS)]
            for talker in talkers:
                talker.start()
            # Killed after some replies, while every talker still talks.
            target = rng.randrange(THREADS * 10, THREADS * 150)
            started = time.monotonic()
            deadline = started + PATIENCE
            while ((sum(talker.received for talker in talkers) < target
                    or time.monotonic() < started + (GROUPED_TALK if window else 0))
                   and time.monotonic() < deadline):
                time.sleep(0.001)
            killed = time.monotonic()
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
                    if talker.times[line] > killed - window:
                        continue  # may be lost: it came within the window
                    key = answered(round_number, talker.number, line - 1)
                    reply = client.reply(checker, key)
                    checked += 1
                    if reply != asked(round_number, talker.number, line):
                        lost.append((key, reply))
            self.assertGreater(checked, 0)
            self.assertEqual(len(lost), 0, f"round {round_number}: {len(lost)} of {checked} "
                                           f"pairs lost (key, reply now): {lost[:3]} ...")
        self.stop(server)


if __name__ == "__main__":
    unittest.main()
