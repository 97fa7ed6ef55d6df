"""The command line: help, version, and one-line errors with their status."""

import unittest

from support import ProgramTest, run


class UsageTest(ProgramTest):
    def test_help_and_version(self):
        for args, expected in [(["--help"], "Usage:"), (["-h"], "Usage:"),
                               (["--version"], "chatmind 0."),
                               (["serve", "--help"], "Usage: chatmind serve")]:
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.decode().startswith(expected))

    def test_errors_are_one_line_naming_what_is_wrong(self):
        missing = str(self.dir / "missing.mind")
        cases = [  # (arguments, status, message)
            (["--bogus"], 2, "unknown option '--bogus'"),
            (["talk"], 2, "unexpected argument 'talk'"),
            (["chat", "--mind"], 2, "--mind needs a value"),
            (["--save"], 2, "--save needs --mind FILE"),
            (["--encoding", "koi8-r"], 2, "unknown encoding 'koi8-r'"),
            (["check"], 2, "check needs a FILE"),
            (["check", "a.mind", "b.mind"], 2, "unexpected argument 'b.mind'"),
            (["chat", "--mind", missing], 1, f"{missing}: no such file"),
            (["chat", "--mind", str(self.dir)], 1, f"cannot open '{self.dir}'"),
            (["learned"], 2, "learned needs --mind FILE"),
            (["learned", "--mind", "m", "--limit", "0"], 2, "'0' is not a value for --limit"),
            (["learned", "--mind", "m", "--after", "-1"], 2, "'-1' is not a value for --after"),
            (["learned", "--mind", "m", "--key", "k"], 2, "learned does not take --key"),
            (["learned", "--mind", missing], 2, f"{missing}: no such file"),
            (["forget", "--mind", "m", "--reply", "r"], 2,
             "forget needs --mind FILE, --key TEXT and --reply TEXT"),
            (["forget", "--mind", "m", "--key", "", "--reply", "r"], 2, "--key needs a value"),
            (["forget", "--mind", "m", "--key", "k", "--reply="], 2, "--reply needs a value"),
            (["forget", "--mind", "m", "--key", "k", "--reply", "r", "--save"], 2,
             "forget does not take --save"),
            (["forget", "--mind", "m", "--key", "\U0001F600", "--reply", "r"], 2,
             "--key: «\U0001F600» (U+1F600) has no Windows-1251 form"),
            (["forget", "--mind", missing, "--key", "k", "--reply", "r"], 2,
             f"{missing}: no such file"),
            (["chat", "--limit", "3"], 2, "chat does not take --limit"),
            (["check", "--mind", "m", "a.mind"], 2, "check does not take --mind"),
            (["serve", "--bogus"], 2, "unknown option '--bogus'"),
            (["serve", "extra"], 2, "unexpected argument 'extra'"),
            (["serve", "--max-body", "0"], 2, "'0' is not a value for --max-body"),
            (["serve", "--journal-sync", "often"], 2, "'often' is not a value for --journal-sync"),
            (["serve", "--admin-token", "a", "--admin-token-file", "f"], 2, "not both"),
            (["serve", "--fallback", "\U0001F600"], 2, "(U+1F600) has no Windows-1251 form"),
            (["serve", "--listen", "nowhere"], 2, "cannot listen at 'nowhere'"),
            (["serve", "--listen", "127.0.0.1:65536"], 2, "cannot listen at '127.0.0.1:65536'"),
            (["serve", "--listen", "127.0.0.1:0", "--mind", missing], 1,
             f"cannot open '{missing}'"),
            (["serve", "--listen", "127.0.0.1:0", "--admin-token-file", missing], 1,
             f"cannot read '{missing}'"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stdout, b"")
                errors = result.stderr.decode()
                self.assertEqual(errors.count("\n"), 1, errors)
                self.assertIn(message, errors)


if __name__ == "__main__":
    unittest.main()
