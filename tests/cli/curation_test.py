"""chatmind learned lists what a mind was taught since its last save, as its
journal holds it, also while another process holds the mind; chatmind
forget forgets a pair for good, unless another process holds the mind."""

import re
import subprocess
import time
import unittest
from datetime import datetime, timezone

from support import PROGRAM, ProgramTest, mind_bytes, run

HEADER = "id\tstate\ttime\tconversation\tkey\treply"
THOUGHT = " <THOUGHT>"


def records(*pairs):
    return mind_bytes([line for pair in pairs for line in pair])


def learned(pair_id, ms, conversation, key, reply):
    note = f"learned {pair_id} {ms}" + (f" {conversation}" if conversation else "")
    return records((THOUGHT, note), (key, reply))


def pending(pair_id, ms, conversation, key, reply):
    return records((THOUGHT, f"pending {pair_id} {ms} {conversation}"), (THOUGHT, key),
                   (THOUGHT, reply))


def dropped(pair_id):
    return records((THOUGHT, f"dropped {pair_id}"))


def forgotten(key, reply):
    return records((THOUGHT, "forget"), (THOUGHT, key), (THOUGHT, reply))


MIND = ["Hello.", "Hi.", "Привет!", "Здравствуй.", "Как дела?", "Хорошо."]

# Every step a journal records, and what each leaves in the list.
JOURNAL = b"".join([
    learned(1, 1765613730123, "web-1", "Hi.", "How are you?"),
    pending(2, 1765613790004, "web-1", "How are you?", "Fine."),
    # Approved, but the mind file holds it (a save wrote it): not learned.
    pending(3, 1765613800000, "web-2", "Привет!", "Здравствуй."),
    learned(3, 1765613800000, "web-2", "Привет!", "Здравствуй."),
    # Approved: learned, with the time and conversation that taught it.
    pending(4, 1767582245006, "web-2", "Здравствуй.", "Как дела?"),
    learned(4, 1767582245006, "web-2", "Здравствуй.", "Как дела?"),
    pending(5, 1767582246000, "web-3", "Как дела?", "Плохо."),
    dropped(5),
    learned(6, 1767582247000, "web-3", "Fine.", "Bye."),
    forgotten("Fine.", "Bye."),
    # Saved before the journal started afresh: the file holds it.
    learned(7, 1767582248000, "web-3", "Hello.", "Hi."),
    learned(8, 0, "", "Bye.", "See you."),
])

LISTED = [
    "1\tlearned\t2025-12-13T08:15:30.123Z\tweb-1\tHi.\tHow are you?",
    "2\tpending\t2025-12-13T08:16:30.004Z\tweb-1\tHow are you?\tFine.",
    "4\tlearned\t2026-01-05T03:04:05.006Z\tweb-2\tЗдравствуй.\tКак дела?",
    "8\tlearned\tunknown\t-\tBye.\tSee you.",
]

RFC3339 = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")


class CurationTest(ProgramTest):
    def setUp(self):
        super().setUp()
        # An ASCII fallback, so that a forgotten pair's key is told apart.
        (self.dir / "chatmind.INI").write_bytes(b"[Search]\r\nNotClear=I see.\r\n")
        self.mind = self.dir / "bot.mind"
        self.journal = self.dir / "bot.mind.journal"

    def write_fixture(self, mind=MIND, journal=JOURNAL):
        self.write_mind(mind)
        self.journal.write_bytes(journal)

    def listing(self, *args, encoding="utf-8"):
        """The lines of chatmind learned, and its standard error."""
        result = run(["learned", "--mind", str(self.mind), "--encoding", encoding, *args])
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        lines = result.stdout.decode(encoding).split("\n")
        self.assertEqual(lines[-1], "", "every line ends")
        return lines[:-1], result.stderr.decode()

    def hold(self):
        """A conversation that holds the mind and its journal until closed."""
        process = subprocess.Popen([PROGRAM, "chat", "--mind", str(self.mind), "--save"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, cwd=self.dir)

        def stop():
            process.kill()
            process.wait()
            for stream in (process.stdin, process.stdout, process.stderr):
                stream.close()

        self.addCleanup(stop)
        return process

    def say(self, process, line):
        process.stdin.write(line.encode() + b"\n")
        process.stdin.flush()
        return process.stdout.readline().decode().rstrip("\n")

    def close(self, process):
        _, errors = process.communicate(b"", timeout=30)
        self.assertEqual(process.returncode, 0, errors)

    def forget(self, key, reply, encoding="utf-8"):
        return run(["forget", "--mind", str(self.mind), "--encoding", encoding,
                    "--key", key.encode(encoding), "--reply", reply.encode(encoding)])

    def replies(self, lines):
        """The replies of the mind as a conversation that reads its journal has it."""
        return self.chat(["chat", "--mind", str(self.mind), "--save"], lines)[0]


class LearnedTest(CurationTest):
    def test_lists_each_step_of_the_journal_as_the_mind_holds_it(self):
        self.write_fixture()
        for encoding in ["utf-8", "cp1251"]:
            with self.subTest(encoding=encoding):
                lines, errors = self.listing(encoding=encoding)
                self.assertEqual(lines, [HEADER, *LISTED])
                self.assertEqual(errors, "")

    def test_pairs_of_a_journal_without_notes_are_numbered_in_order(self):
        self.write_fixture(journal=records(("Hi.", "one\ttwo"), ("one two", "Three.")))
        lines, _ = self.listing()
        # A tab inside a text would shift the columns.
        self.assertEqual(lines, [HEADER, "1\tlearned\tunknown\t-\tHi.\tone two",
                                 "2\tlearned\tunknown\t-\tone two\tThree."])

    def test_lists_the_same_while_another_process_holds_the_mind(self):
        self.write_fixture()
        holder = self.hold()
        self.assertEqual(self.say(holder, "Hello."), "Hi.")
        self.assertEqual(self.listing()[0], [HEADER, *LISTED])
        self.close(holder)
        # The save at its end wrote every learned pair; pending ones stay.
        self.assertEqual(self.listing()[0], [HEADER, LISTED[1]])

    def test_lists_what_a_running_conversation_learned_and_its_time(self):
        self.write_mind(["Hello.", "Hi."])
        started = datetime.now(timezone.utc).replace(microsecond=0)
        holder = self.hold()
        replies = [self.say(holder, line) for line in ["Hello.", "Nice to meet you.", "Good."]]
        lines, _ = self.listing()
        finished = datetime.now(timezone.utc)
        self.assertEqual(lines[0], HEADER)
        rows = [line.split("\t") for line in lines[1:]]
        self.assertEqual([(row[0], row[1], row[3], row[4], row[5]) for row in rows],
                         [("1", "learned", "-", replies[0], "Nice to meet you."),
                          ("2", "learned", "-", replies[1], "Good.")])
        for row in rows:
            self.assertRegex(row[2], RFC3339)
            taught = datetime.fromisoformat(row[2].replace("Z", "+00:00"))
            self.assertTrue(started <= taught <= finished, row[2])
        # Free now, the journal lists the same.
        holder.kill()
        holder.wait()
        self.assertEqual(self.listing()[0], lines)

    def test_pages(self):
        self.write_fixture()
        more = "--after 2 --limit 2 lists them"
        cases = [  # (arguments, lines listed, standard error holds)
            (["--limit", "2"], LISTED[:2], more),
            (["--after", "2", "--limit", "2"], LISTED[2:], ""),
            (["--after", "3"], LISTED[2:], ""),
            (["--after", "8"], [], "nothing taught after 8"),
        ]
        for args, listed, errors in cases:
            with self.subTest(args=args):
                lines, stderr = self.listing(*args)
                self.assertEqual(lines, [HEADER, *listed])
                self.assertIn(errors, stderr)
                if not errors:
                    self.assertEqual(stderr, "")

    def test_nothing_to_list(self):
        cases = [  # (journal, as what)
            (None, "no journal"),
            (b"", "a journal a save emptied"),
            (dropped(5) + learned(7, 1, "", "Hello.", "Hi."), "nothing left of its steps"),
        ]
        for journal, name in cases:
            with self.subTest(name):
                self.write_mind(MIND)
                self.journal.unlink(missing_ok=True)
                if journal is not None:
                    self.journal.write_bytes(journal)
                lines, errors = self.listing()
                self.assertEqual(lines, [HEADER])
                self.assertIn("nothing learned since the last save", errors)

    def test_a_damaged_journal_is_named(self):
        self.write_fixture(journal=b"Hi.\r\n\r\n" + learned(1, 1, "", "Hi.", "Hey."))
        result = run(["learned", "--mind", str(self.mind)])
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertIn(f"the journal '{self.journal}' is damaged at line 1",
                      result.stderr.decode())


class ForgetTest(CurationTest):
    def test_forgets_a_loaded_or_learned_pair_for_good(self):
        cases = [  # (mind, key, reply, encoding, forgot, ids listed after)
            (MIND, "Hello.", "Hi.", "utf-8", "forgot 1 pair", ["1", "2", "4", "8"]),
            (MIND, "Привет!", "Здравствуй.", "cp1251", "forgot 1 pair", ["1", "2", "4", "8"]),
            (MIND, "Hi.", "How are you?", "utf-8", "forgot 1 pair", ["2", "4", "8"]),
            (MIND + ["Hello.", "Hi."], "Hello.", "Hi.", "utf-8", "forgot 2 pairs",
             ["1", "2", "4", "8"]),
        ]
        for mind, key, reply, encoding, forgot, ids in cases:
            with self.subTest(key=key, encoding=encoding, pairs=len(mind) // 2):
                self.write_fixture(mind)
                self.assertEqual(self.replies([key]), [reply], "known before")
                self.write_fixture(mind)
                mind_before = self.mind.read_bytes()
                result = self.forget(key, reply, encoding)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual(result.stdout.decode(), forgot + "\n")
                # The journal keeps it until a save writes the file without it.
                self.assertEqual(self.mind.read_bytes(), mind_before)
                self.assertEqual([line.split("\t")[0] for line in self.listing()[0][1:]], ids)
                self.assertEqual(self.replies([key]), ["I see."])
                self.assertNotIn(mind_bytes([key, reply]), self.mind.read_bytes())

    def test_a_pair_the_mind_does_not_hold(self):
        for key, reply in [("Hello.", "Hey."), ("How are you?", "Fine."), ("Fine.", "Bye.")]:
            with self.subTest(key=key, reply=reply):
                self.write_fixture()
                result = self.forget(key, reply)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                self.assertIn(f"{self.mind}: the mind holds no pair with that key and reply",
                              result.stderr.decode())
                self.assertEqual(self.journal.read_bytes(), JOURNAL)

    def test_is_refused_while_another_process_holds_the_mind(self):
        self.write_fixture()
        holder = self.hold()
        self.assertEqual(self.say(holder, "Hello."), "Hi.")
        journal_before = self.journal.read_bytes()
        result = self.forget("Привет!", "Здравствуй.")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        errors = result.stderr.decode()
        self.assertEqual(errors.count("\n"), 1, errors)
        for part in [f"{self.mind} is open in a server or another conversation",
                     "another open mind is using it", "POST /v1/mind/forget", "/admin"]:
            self.assertIn(part, errors)
        self.assertEqual(self.journal.read_bytes(), journal_before)
        self.assertEqual(self.say(holder, "Привет!"), "Здравствуй.")
        self.close(holder)


if __name__ == "__main__":
    unittest.main()
