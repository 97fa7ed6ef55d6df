"""chat --save keeps a journal: a conversation killed at any moment, while
it talks or while it saves, loses no pair it learned and doubles none; and
only one conversation at a time has the mind."""

import os
import random
import subprocess
import unittest

from killed_conversation import large_mind, pair_counts, talk_then_kill
from support import PROGRAM, ProgramTest, run

ROUNDS = int(os.environ.get("CHATMIND_KILL_ROUNDS", "200"))
# Large enough that a save takes some milliseconds to be killed in.
PAIRS = int(os.environ.get("CHATMIND_KILL_PAIRS", "20000"))


class JournalTest(ProgramTest):
    def setUp(self):
        super().setUp()
        # An ASCII fallback, so that every reply is what the pipe carries.
        (self.dir / "chatmind.INI").write_bytes(b"[Search]\r\nNotClear=I see.\r\n")
        self.mind = self.dir / "bot.mind"
        self.journal = self.dir / "bot.mind.journal"

    def start(self):
        return subprocess.Popen([PROGRAM, "chat", "--mind", str(self.mind), "--save",
                                 "--encoding", "cp1251"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=self.dir)

    def reopen_and_save(self):
        """Opens the mind as the next conversation would, and saves it."""
        result = run(["chat", "--mind", str(self.mind), "--save"], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return pair_counts(self.mind.read_bytes())

    def test_a_killed_conversation_loses_no_pair_it_learned(self):
        rng = random.Random(int(os.environ.get("CHATMIND_KILL_SEED", "1")))
        base = large_mind(PAIRS)
        for round_number in range(ROUNDS):
            with self.subTest(round=round_number):
                self.mind.write_bytes(base)
                self.journal.unlink(missing_ok=True)
                answered = talk_then_kill(self.start(), round_number, rng, save_window=0.03)

                counts = self.reopen_and_save()
                self.assertGreaterEqual(len(counts), PAIRS, "the mind file is whole")
                self.assertEqual(max(counts.values()), 1, "no pair twice")
                for pair in answered:
                    self.assertEqual(counts[pair], 1, pair)
                self.assertEqual(self.journal.read_bytes(), b"", "a save empties the journal")

    def test_a_second_conversation_over_the_mind_is_refused(self):
        self.mind.write_bytes(b"Hello.\r\nHi.\r\n")
        first = self.start()
        for line in [b"Hello.", b"Nice to meet you."]:
            first.stdin.write(line + b"\n")
            first.stdin.flush()
            first.stdout.readline()
        mind_before = self.mind.read_bytes()
        journal_before = self.journal.read_bytes()
        second = run(["chat", "--mind", str(self.mind), "--save"], b"Hello.\n", cwd=self.dir)
        self.assertEqual(second.returncode, 1)
        self.assertIn("another open mind is using it", second.stderr.decode())
        self.assertEqual(self.mind.read_bytes(), mind_before)
        self.assertEqual(self.journal.read_bytes(), journal_before)
        # The journal is a mind file that check reads without a warning.
        checked = run(["check", str(self.journal)], cwd=self.dir)
        self.assertEqual(checked.returncode, 0, checked.stdout.decode())
        _, errors = first.communicate(b"", timeout=30)
        self.assertEqual(first.returncode, 0, errors)
        self.assertEqual(self.reopen_and_save()[(b"Hi.", b"Nice to meet you.")], 1)


if __name__ == "__main__":
    unittest.main()
