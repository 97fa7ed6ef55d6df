"""Replicas of one mind (chatmind serve --redis) over a redis-server of the
test's own: conversations spread over replicas answer as one mind of the
Python package; a replica or Redis killed while clients talk loses no pair
whose reply was received; a replica started late catches up; and two
requests for one conversation on two replicas are answered one after the
other."""

import http.client
import os
import random
import signal
import sys
import threading
import time
import unittest

from redis_support import RedisServer
from server_support import PATIENCE, ReplicaTest, mind_pairs, scaled

sys.path.insert(0, os.environ["CHATMIND_PYTHONPATH"])
import chatmind  # noqa: E402  (found through CHATMIND_PYTHONPATH)


def asked(conversation, line):
    return f"Q-{conversation}-{line}."


def answered(conversation, line):
    return f"A-{conversation}-{line}."


def talk_mind(conversations, lines):
    """A mind that answers line n of conversation c, asked(c, n), with
    answered(c, n) and nothing else: single words, which only the exact
    phrase answers. Line n teaches (answered(c, n - 1), asked(c, n))."""
    return [text for c in range(conversations) for n in range(lines)
            for text in (asked(c, n), answered(c, n))]


def taught(conversation, line):
    return (answered(conversation, line - 1), asked(conversation, line))


class DifferentialTest(ReplicaTest):
    """Lines sent to three replicas in turn, waiting between lines until
    every replica took what the last one taught, are answered as one mind
    of the Python package answers the same conversations in that order."""

    MIND = ["Привет!", "Здравствуй!",
            "Ты любишь музыку?", "Очень люблю.",
            " (погода.)", "Погода хорошая.",
            " {ты?}", "Я бот.",
            " <IGNORED>", "ты",
            " <ESCAPE>", "Давай о другом.",
            " <INITIAL>", "Расскажи о себе.",
            "Как дела?", "Хорошо.",
            "Что нового?", "Всё по-старому."]
    POOL = ["Привет!", "Любишь музыку?", "Какая сегодня погода.", "Кто ты?", "Здравствуй!",
            "Очень люблю.", "Погода хорошая.", "Я бот.", "Давай о другом.", "Расскажи о себе.",
            "Не знаю.", "Как дела?", "Что нового", "Ты любишь погоду?", "А музыку любишь?"]

    def test_conversations_spread_over_three_replicas_answer_as_one_mind(self):
        rng = random.Random(5)
        self.start_redis()
        self.write_original(self.MIND)
        replicas = [self.start_replica(f"replica{number}") for number in range(3)]
        clients = [self.client(replica) for replica in replicas]
        ids = [clients[number % 3].create() for number in range(4)]
        reference_mind = chatmind.Mind(self.original, fallback=self.FALLBACK)
        reference = [reference_mind.conversation() for _ in ids]
        # Each line of a conversation goes to the replica after the one that
        # answered its line before.
        turns = [0] * len(ids)
        got, expected, waits = [], [], []
        for _ in range(scaled(120)):
            which = rng.randrange(len(ids))
            text = rng.choice(self.POOL)
            client = clients[(which + turns[which]) % 3]
            turns[which] += 1
            got.append((which, text, client.reply(ids[which], text)))
            expected.append((which, text, reference[which].reply(text)))
            waits.append(self.wait_taken(replicas))
        self.assertEqual(got, expected)
        self.assertIn("learn", [step["op"] for _, step in self.steps()], "the replies taught")

        saved = self.group_save(replicas[1], replicas)
        reference_mind.save(self.dir / "reference.mind")
        self.assertEqual(saved, (self.dir / "reference.mind").read_bytes(),
                         "the group save holds what the one mind knows")
        # Loosely: the propagation bound is the benchmark's to measure.
        waits.sort()
        self.assertLess(waits[len(waits) // 2], 1, f"slowest waits: {waits[-5:]}")
        for replica in replicas:
            self.stop(replica)


class Talker(threading.Thread):
    """Says the lines of conversation `number` (asked(number, n)), each to
    the next replica of those it can still reach, until `stop` is set or
    its lines run out. A replica it cannot reach is left for good; a 503
    is counted, and talking goes on with the next line. `pairs` are those
    that replies received prove taught: of two lines answered in a row.
    `wrong` holds any other answer."""

    def __init__(self, replicas, number, lines, stop):
        super().__init__()
        self.replicas, self.number, self.lines, self.stop = replicas, number, lines, stop
        self.received = 0  # 200s
        self.unavailable = 0  # 503s
        self.pairs = []
        self.wrong = []
        self.conversation = None
        # The replica of the request in flight, if any, and how many were sent.
        self.sending = None
        self.sent = 0

    def run(self):
        clients = [replica.client(timeout=PATIENCE) for replica in self.replicas]
        reachable = list(range(len(clients)))
        try:
            self.conversation = clients[self.number % len(clients)].create()
            answered_before = False
            for line in range(self.lines):
                if self.stop.is_set() or not reachable:
                    break
                which = reachable[(self.number + line) % len(reachable)]
                self.sending = which
                self.sent += 1
                try:
                    response = clients[which].say(self.conversation, asked(self.number, line))
                except (OSError, http.client.HTTPException):
                    reachable.remove(which)
                    answered_before = False
                    continue
                finally:
                    self.sending = None
                if response.status == 503 and response.json()["error"]["code"] == (
                        "store_unavailable"):
                    self.unavailable += 1
                    answered_before = False
                    time.sleep(0.01)
                    continue
                if (response.status, response.json()) != (
                        200, {"reply": answered(self.number, line)}):
                    self.wrong.append((line, which, response))
                    break
                if answered_before:
                    self.pairs.append(taught(self.number, line))
                answered_before = True
                self.received += 1
        except Exception as error:  # noqa: BLE001  (reported by the test)
            self.wrong.append(("exception", repr(error)))
        finally:
            for client in clients:
                client.close()


class KillTest(ReplicaTest):
    """Replicas or Redis killed while clients talk, each client's lines
    going to every replica in turn."""

    THREADS = 4
    LINES = 2000  # at most, per client; the test stops them before

    def talk(self, replicas):
        stop = threading.Event()
        talkers = [Talker(replicas, number, self.LINES, stop) for number in range(self.THREADS)]
        for talker in talkers:
            talker.start()
        self.addCleanup(stop.set)
        return talkers, stop

    def wait_for(self, talkers, condition, why):
        """Waits until `condition()`, while every answer is as expected."""
        deadline = time.monotonic() + PATIENCE
        while not condition():
            self.assertEqual([talker.wrong for talker in talkers if talker.wrong], [])
            self.assertLess(time.monotonic(), deadline, why)
            time.sleep(0.005)

    def finish(self, talkers, stop):
        stop.set()
        for talker in talkers:
            talker.join()
            self.assertEqual(talker.wrong, [])

    def assertKept(self, saved, talkers):
        """Every pair that replies proved taught is in the saved mind."""
        known = set(mind_pairs(saved))
        proven = [pair for talker in talkers for pair in talker.pairs]
        self.assertGreater(len(proven), 0)
        lost = [pair for pair in proven if pair not in known]
        self.assertEqual(lost, [], f"{len(lost)} of {len(proven)} pairs lost")

    def kill_in_a_request(self, replicas, which, talkers):
        """Kills replica `which` while a talker's request to it is under
        way, as between the conversation read and its new state written:
        stopped while one is, then killed if it still is."""
        process = replicas[which].process
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            for talker in talkers:
                sent = talker.sent
                if talker.sending != which:
                    continue
                os.kill(process.pid, signal.SIGSTOP)
                if talker.sending == which and talker.sent == sent:
                    replicas[which].kill()
                    return
                os.kill(process.pid, signal.SIGCONT)
        self.fail("no request was under way on the replica to kill")

    def test_a_killed_replica_conversations_go_on_elsewhere(self):
        self.start_redis()
        self.write_original(talk_mind(self.THREADS, self.LINES))
        replicas = [self.start_replica(f"replica{number}") for number in range(3)]
        talkers, stop = self.talk(replicas)
        self.wait_for(talkers, lambda: sum(t.received for t in talkers) >= scaled(200),
                      "the clients got replies")
        self.kill_in_a_request(replicas, 1, talkers)
        before = [talker.received for talker in talkers]
        # Every conversation goes on, on the replicas left.
        self.wait_for(talkers, lambda: all(t.received >= b + 20 for t, b in zip(talkers, before)),
                      "every conversation went on after the kill")
        self.finish(talkers, stop)
        survivors = [replicas[0], replicas[2]]
        self.assertKept(self.group_save(survivors[1], survivors), talkers)
        for replica in survivors:
            self.stop(replica)

    def test_redis_killed_and_restarted(self):
        # Every step is in Redis's append-only file, synced, before Redis
        # acknowledges it: a reply received means its pair is kept.
        redis = self.start_redis(append_only=True)
        self.write_original(talk_mind(self.THREADS, self.LINES))
        replicas = [self.start_replica(f"replica{number}") for number in range(2)]
        talkers, stop = self.talk(replicas)
        self.wait_for(talkers, lambda: sum(t.received for t in talkers) >= scaled(200),
                      "the clients got replies")
        client = self.client(replicas[0])
        conversation = client.create()
        self.assertEqual([talker.unavailable for talker in talkers], [0] * self.THREADS)
        redis.kill()
        self.wait_for(talkers, lambda: sum(t.unavailable for t in talkers) > 0,
                      "the clients got 503 while Redis was down")
        for replica in replicas:
            self.assertEqual(self.wait_health(replica, 503, "down")["status"], "failing")
        self.assertError(client.request("POST", "/v1/conversations"), 503, "store_unavailable",
                         "io_error")
        self.assertError(client.say(conversation, asked(0, 0)), 503, "store_unavailable",
                         "io_error")
        # A replica started now waits for Redis, then serves.
        late = {}
        starting = threading.Thread(
            target=lambda: late.setdefault("replica", self.start_replica("late")))
        starting.start()
        time.sleep(0.5)
        self.assertTrue(starting.is_alive(), "the late replica waits for Redis")

        redis.start()
        starting.join(PATIENCE)
        self.assertIn("replica", late, "the late replica serves once Redis is back")
        waiting = f"waiting for Redis at {redis.url}"
        self.assertIn(waiting, late["replica"].stderr_with(waiting))
        received = [talker.received for talker in talkers]
        self.wait_for(talkers, lambda: all(t.received >= r + 20 for t, r in zip(talkers, received)),
                      "every conversation went on once Redis was back")
        for replica in replicas:
            self.assertEqual(self.wait_health(replica, 200, "up")["status"], "ok")
        self.finish(talkers, stop)
        replicas.append(late["replica"])
        self.assertKept(self.group_save(replicas[0], replicas), talkers)
        for replica in replicas:
            self.stop(replica)


class LateReplicaTest(ReplicaTest):
    """A replica that starts after the others learned, saved and forgot
    catches up: from the stream alone, or from the last save's snapshot
    and the stream after it."""

    LINES = 40

    def test_a_replica_started_late_catches_up(self):
        self.start_redis()
        self.write_original(talk_mind(1, self.LINES))
        # (case, group saves before the late start, the late replica: a new
        # one from the original file, one stopped after the last save, or
        # one paused from the start, whose missed steps the stream lost);
        # each case's keys under a prefix of its own.
        cases = [("no save", 0, "new"),
                 ("one save", 1, "new"),
                 ("two saves: the stream no longer holds the first pairs", 2, "new"),
                 ("restarted after the last save", 2, "restarted"),
                 ("paused through two saves", 2, "paused")]
        for number, (case, saves, late) in enumerate(cases):
            with self.subTest(case):
                self.prefix = f"case{number}:"
                self.catch_up(f"case{number}", saves, late)

    def catch_up(self, name, saves, late):
        running = [self.start_replica(f"{name}-a"), self.start_replica(f"{name}-b")]
        if late == "paused":
            paused = running.pop(0)
            os.kill(paused.process.pid, signal.SIGSTOP)
        conversation = self.client(running[-1]).create()
        said = 0

        def say(count):
            nonlocal said
            for _ in range(count):
                client = running[said % len(running)].client()
                self.assertEqual(client.reply(conversation, asked(0, said)), answered(0, said))
                client.close()
                said += 1

        say(6)
        for _ in range(saves):
            self.group_save(running[-1], running)
            say(6)
        if late == "restarted":
            self.stop(running.pop(0))
        if saves >= 2:
            stream = self.stream()
            self.assertLess(stream["length"], stream["entries-added"],
                            "the second save trimmed the stream to the first")
        forgotten = taught(0, 3)
        client = self.client(running[-1])
        self.assertEqual(self.assertJson(client.request(
            "POST", "/v1/mind/forget", {"key": forgotten[0], "reply": forgotten[1]},
            headers=self.AUTH), 200), {"forgotten": 1})
        say(4)

        if late == "paused":
            # It cannot take the steps it missed: it stops, to start again
            # from the snapshot.
            os.kill(paused.process.pid, signal.SIGCONT)
            self.assertEqual(paused.wait(), 1, paused.stderr())
            self.assertIn("start it again", paused.stderr())
        running.append(self.start_replica(f"{name}-c" if late == "new" else f"{name}-a"))
        self.wait_taken(running)
        saved = self.group_save(running[-1], running)
        known = set(mind_pairs(saved))
        self.assertNotIn(forgotten, known)
        self.assertEqual([taught(0, line) for line in range(1, said)
                          if taught(0, line) not in known], [forgotten])
        for replica in running:
            self.stop(replica)


class ExpiryTest(ReplicaTest):
    """A conversation idle for longer than --conversation-idle closes, on
    every replica, while one in use stays; and the room it took under
    --max-conversations is free again."""

    def test_idle_conversations_expire_and_free_their_room(self):
        self.start_redis()
        self.write_original(["Привет!", "Здравствуй!"])
        replicas = [self.start_replica(name, "--conversation-idle", 1, "--max-conversations", 2)
                    for name in ("a", "b")]
        clients = [self.client(replica) for replica in replicas]
        idle, busy = clients[0].create(), clients[1].create()
        self.assertReply(clients[0].say(idle, "Привет!"))
        self.assertError(clients[1].request("POST", "/v1/conversations"), 429,
                         "too_many_conversations")
        # Each attempt that finds it still there starts its idle second anew.
        wait, response, turn = 2.0, None, 0
        for _ in range(4):
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline:
                turn += 1
                self.assertReply(clients[turn % 2].say(busy, "Привет!"))
                time.sleep(0.2)
            response = clients[turn % 2].say(idle, "Привет!")
            if response.status != 200:
                break
            wait *= 2
        self.assertError(response, 404, "unknown_conversation")
        self.assertReply(clients[0].say(busy, "Привет!"))
        # The replicas learn that it closed at their next look, once a second.
        deadline = time.monotonic() + PATIENCE
        created = clients[1].request("POST", "/v1/conversations")
        while created.status == 429 and time.monotonic() < deadline:
            time.sleep(0.2)
            created = clients[1].request("POST", "/v1/conversations")
        self.assertJson(created, 201)
        for replica in replicas:
            self.stop(replica)


    def test_a_look_for_idle_conversations_that_fails_is_told_once(self):
        """A key in the replicas' place that is not theirs makes each look
        fail: the replica says so once, goes on serving, and says when it
        works again."""
        redis = self.start_redis()
        self.write_original(["Привет!", "Здравствуй!"])
        replica = self.start_replica("a")
        client = self.client(replica)
        key = self.prefix + "conversations"
        redis.command("DEL", key)
        redis.command("SET", key, "not a set")
        failing = "cannot close idle conversations in Redis: Redis: WRONGTYPE"
        self.assertIn(failing, replica.stderr_with(failing))
        self.assertJson(client.request("GET", "/healthz"), 200)
        time.sleep(2.5)
        self.assertEqual(replica.stderr().count("cannot close idle conversations"), 1)
        redis.command("DEL", key)
        again = "closing idle conversations in Redis again"
        self.assertIn(again, replica.stderr_with(again))
        self.assertReply(client.say(client.create(), "Привет!"))
        self.stop(replica)


class PasswordTest(ReplicaTest):
    """A Redis that asks for a password, and a database other than the
    first: every connection of a replica logs in and selects it, those of
    its messages as well as the others."""

    def test_a_redis_with_a_password_and_a_database(self):
        self.redis = RedisServer(self.dir / "redis", password="pass word:1")
        self.addCleanup(self.redis.kill)
        self.redis.url = self.redis.url.replace("pass word:1", "pass%20word%3A1") + "/3"
        self.write_original(["Привет!", "Здравствуй!", "Как дела?", "Хорошо."])
        replicas = [self.start_replica("a"), self.start_replica("b")]
        clients = [self.client(replica) for replica in replicas]
        conversation = clients[0].create()
        self.assertEqual(clients[1].reply(conversation, "Привет!"), "Здравствуй!")
        self.assertEqual(clients[0].reply(conversation, "Как дела?"), "Хорошо.")
        self.assertEqual(self.redis.pipeline(
            [("SELECT", 3), ("EXISTS", f"{self.prefix}conversation:{conversation}")]),
            [b"OK", 1])
        for replica in replicas:
            self.stop(replica)


class ValueTest(ReplicaTest):
    """A conversation's value in Redis names the last step that its lines
    taught and holds its state, whether the replica replied from its own
    copy of the conversation or read it from Redis first, and whether it
    wrote the state whole or only what a line added to it."""

    def test_the_value_names_the_last_step_taught(self):
        self.start_redis()
        self.write_original(talk_mind(1, 5))
        replicas = [self.start_replica("a"), self.start_replica("b")]
        clients = [self.client(replica) for replica in replicas]
        conversation = clients[0].create()
        mind = chatmind.Mind(self.original, fallback=self.FALLBACK)
        reference = mind.conversation()
        # A line of spaces teaches nothing: the step stays the one before.
        turns = [(0, asked(0, 0), answered(0, 0)), (0, asked(0, 1), answered(0, 1)),
                 (0, asked(0, 2), answered(0, 2)), (0, "   ", ""),
                 (1, asked(0, 3), answered(0, 3)), (1, "   ", "")]
        for number, (which, text, reply) in enumerate(turns):
            self.assertEqual(clients[which].reply(conversation, text), reply)
            reference.reply(text)
            taught = [id_ for id_, step in self.steps() if step.get("conversation") == conversation]
            value = self.redis.command("GET", f"{self.prefix}conversation:{conversation}")
            self.assertEqual(value[24:64].decode().rstrip(), taught[-1] if taught else "0-0",
                             f"after line {number}")
            # Where the state ends, then room.
            end = int(value[16:24], 16)
            self.assertEqual(value[end:].strip(b"\0"), b"", f"after line {number}")
            self.assertEqual(mind.conversation(value[64:end]).state(),
                             reference.state(), f"after line {number}")
        self.assertEqual(len(taught), 3)
        for replica in replicas:
            self.stop(replica)


class TurnsTest(ReplicaTest):
    """Two requests for one conversation sent at once to two replicas are
    answered one after the other: each from the state the other left."""

    ROUNDS = scaled(40)

    @staticmethod
    def round_mind(number):
        """Round `number`'s lines: "P" opens the conversation; "X" and "Y",
        sent at once, both answer "S" unless the conversation said it
        already, and then "XB" or "YB"."""
        return [f"P-{number}.", f"R-{number}.",
                f"X-{number}.", f"S-{number}.", f"X-{number}.", f"XB-{number}.",
                f"Y-{number}.", f"S-{number}.", f"Y-{number}.", f"YB-{number}."]

    def test_two_requests_for_one_conversation_on_two_replicas(self):
        self.start_redis()
        self.write_original([line for number in range(self.ROUNDS)
                             for line in self.round_mind(number)])
        replicas = [self.start_replica("a"), self.start_replica("b")]
        clients = [self.client(replica) for replica in replicas]
        reference_mind = chatmind.Mind(self.original, fallback=self.FALLBACK)
        expected_pairs = {}
        for number in range(self.ROUNDS):
            conversation = clients[0].create()
            opening, first, second = f"P-{number}.", f"X-{number}.", f"Y-{number}."
            clients[0].reply(conversation, opening)
            barrier = threading.Barrier(2)
            answers = [None, None]

            def send(which, conversation, text, barrier=barrier, answers=answers):
                barrier.wait()
                answers[which] = clients[which].say(conversation, text)

            threads = [threading.Thread(target=send, args=(0, conversation, first)),
                       threading.Thread(target=send, args=(1, conversation, second))]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            got = {first: self.assertReply(answers[0]), second: self.assertReply(answers[1])}
            # One conversation of the reference given the lines in either order.
            by_order = {}
            for order in [(first, second), (second, first)]:
                reference = reference_mind.conversation()
                replies = [reference.reply(text) for text in (opening, *order)]
                by_order[order] = ({text: replies[i + 1] for i, text in enumerate(order)},
                                   [(replies[0], order[0]), (replies[1], order[1])])
            matching = [order for order, (replies, _) in by_order.items() if replies == got]
            self.assertEqual(len(matching), 1, f"round {number}: {got}")
            expected_pairs[conversation] = by_order[matching[0]][1]
        # Each pair the conversations taught went to the stream once.
        taught_pairs = {}
        for _, step in self.steps():
            if step["op"] == "learn":
                taught_pairs.setdefault(step["conversation"], []).append(
                    (step["key"], step["reply"]))
        self.assertEqual(taught_pairs, expected_pairs)
        for replica in replicas:
            self.stop(replica)


if __name__ == "__main__":
    unittest.main()
