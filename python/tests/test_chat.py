"""python3 -m chatmind: piped, one output line for each input line, and in a
terminal, with the chatmind program's texts."""

import os
import pty
import select
import subprocess
import sys
import time

import pytest

from conftest import mind_bytes

MIND = [
    "Привет!", "Здравствуй!",
    "Ты любишь музыку?", "Очень люблю.",
    " (погода.)", "Погода хорошая.",
    " {ты?}", "Я бот.",
    " <IGNORED>", "ты",
    " <ESCAPE>", "Давай о другом.",
]


def chat(args, stdin: bytes, cwd):
    return subprocess.run([sys.executable, "-m", "chatmind", *args], input=stdin,
                          capture_output=True, cwd=cwd, timeout=60, check=False)


def test_piped_lines_get_one_line_each(write_mind, tmp_path):
    mind = write_mind(MIND)
    said = "Привет!\nУра 😀\nα и ω\n".encode() + b"\xff\xfe\r\n" + "Пока.\n".encode()
    result = chat(["chat", "--mind", str(mind), "--save"], said, tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().split("\n") == ["Здравствуй!", "", "", "", "Давай о другом.", ""]
    assert result.stderr.decode().splitlines() == [
        "chatmind: line 2: not sent: «😀» (U+1F600) has no Windows-1251 form",
        "chatmind: line 3: not sent: «α» (U+03B1) has no Windows-1251 form",
        "chatmind: line 4: not sent: byte 0xFF is not valid UTF-8",
    ]
    # Saved, with nothing learned from the lines that were not sent.
    assert mind_bytes(["Здравствуй!", "Пока."]) in mind.read_bytes()


def test_the_bundled_mind_by_default(tmp_path):
    result = chat([], "Привет!\n".encode(), tmp_path)
    assert result.stdout.decode() == "Привет! Рад тебя видеть. Как у тебя дела?\n"


def test_explain(write_mind, tmp_path):
    said = ["Привет!", "Любишь музыку?", "Какая сегодня погода.", "Кто ты?", "x", "x"]
    result = chat(["chat", "--mind", str(write_mind(MIND)), "--explain"],
                  "".join(line + "\n" for line in said).encode(), tmp_path)
    assert result.stdout.decode().splitlines() == [
        "Здравствуй!", "Очень люблю.", "Погода хорошая.", "Я бот.", "Давай о другом.",
        "Не понял."]
    assert result.stderr.decode().splitlines() == [
        "explain: exact phrase: the text equals the key «Привет!»",
        "explain: indexed sentence: «Любишь музыку?» shares «любишь», «музыку» with the"
        " index entry «Ты любишь музыку 1?» of the pair with key «Ты любишь музыку?»",
        "explain: learned the pair «Здравствуй!» -> «Любишь музыку?»",
        "explain: paren rule «погода.»: «Какая сегодня погода.» holds «погода»",
        "explain: learned the pair «Очень люблю.» -> «Какая сегодня погода.»",
        "explain: brace rule «ты?»: «Кто ты?» holds the ignored word «ты»",
        "explain: learned the pair «Погода хорошая.» -> «Кто ты?»",
        "explain: escape phrase: no rule or phrase answered",
        "explain: learned the pair «Я бот.» -> «x?»",
        "explain: fallback: nothing answered; the history starts anew",
        "explain: learned the pair «Давай о другом.» -> «x?»",
    ]


def test_windows_1251_on_both_sides(write_mind, tmp_path):
    result = chat(["--mind", str(write_mind(MIND)), "--encoding", "cp1251"],
                  "Привет!\nКак дела?\n".encode("cp1251"), tmp_path)
    assert result.stdout == "Здравствуй!\nДавай о другом.\n".encode("cp1251")


@pytest.mark.parametrize("args, status, message", [
    (["--mind", "missing.mind"], 1, "chatmind: missing.mind: no such file\n"),
    (["--save"], 2, "--save needs --mind FILE; the bundled mind is never written"),
    (["check", "bot.mind"], 2, "invalid choice: 'check'"),
])
def test_usage_errors(tmp_path, args, status, message):
    result = chat(args, b"", tmp_path)
    assert result.returncode == status
    assert message in result.stderr.decode()


class Terminal:
    """python3 -m chatmind in a pseudo-terminal."""

    def __init__(self, args, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(sys.executable, [sys.executable, "-m", "chatmind", *args],
                      dict(os.environ, TERM="dumb", LANG="C.UTF-8"))
        self.screen = b""

    def expect(self, text, timeout=30):
        wanted = text.encode()
        deadline = time.monotonic() + timeout
        while wanted not in self.screen:
            ready, _, _ = select.select([self.fd], [], [], max(deadline - time.monotonic(), 0))
            assert ready, f"no {text!r} on the screen:\n{self.screen.decode(errors='replace')}"
            self.screen += os.read(self.fd, 4096)
        self.screen = self.screen[self.screen.index(wanted) + len(wanted):]

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def exit_status(self):
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


def test_terminal(write_mind, tmp_path):
    mind = write_mind(MIND)
    terminal = Terminal(["chat", "--mind", str(mind), "--save"], tmp_path)
    terminal.expect("talking with " + str(mind) + "; what it learns is saved at the end.")
    terminal.expect("> ")
    terminal.type("Привет!\r")
    terminal.expect("Здравствуй!")
    terminal.expect("> ")
    terminal.type("Ура 😀\r")
    terminal.expect("Not sent, nothing learned: «😀» (U+1F600) has no Windows-1251 form.")
    terminal.expect("> ")
    terminal.type("/help\r")
    terminal.expect("/save [FILE]")
    terminal.expect("> ")
    terminal.type("/save copy.mind\r")
    terminal.expect("Saved to copy.mind.")
    terminal.expect("> ")
    terminal.type("Меня зовут Аня.\r")
    terminal.expect("Давай о другом.")
    terminal.expect("> ")
    terminal.type("/quit\r")
    assert terminal.exit_status() == 0
    assert mind_bytes(["Здравствуй!", "Меня зовут Аня."]) in mind.read_bytes()
    assert mind_bytes(["Здравствуй!", "Меня зовут Аня."]) not in (tmp_path / "copy.mind").read_bytes()
