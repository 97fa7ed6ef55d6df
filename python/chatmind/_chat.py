"""``python3 -m chatmind``: talks with a mind in the terminal, or through a
pipe one reply line for each input line, as the chatmind program's chat
does."""

from __future__ import annotations

import argparse
import os
import signal
import sys
from typing import BinaryIO, Iterator, List, Optional, Tuple

from ._conversation import Conversation, Explanation, Text
from ._errors import BusyError, CorruptionError, Error
from ._mind import Mind

HELP = ("Type in Russian and press Enter. Commands:\n"
        "  /save [FILE]  write what is known now (to FILE, or to the mind file with --save)\n"
        "  /help         this text\n"
        "  /quit         end the conversation (so do Ctrl-D and Ctrl-C)\n")


def _arguments(argv: Optional[List[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python3 -m chatmind",
        description="Talk with a mind: the bundled Russian one, or the one in FILE. With "
                    "standard input not a terminal, writes one reply line for each input line "
                    "and nothing else on standard output.")
    parser.add_argument("command", nargs="?", choices=["chat"], default="chat")
    parser.add_argument("--mind", metavar="FILE", help="talk with the mind in FILE")
    parser.add_argument("--save", action="store_true",
                        help="keep what is learned in FILE.journal as it is learned, and "
                             "write it back to FILE at the end")
    parser.add_argument("--explain", action="store_true",
                        help="after each reply, say on standard error which strategy answered, "
                             "what it matched and what was learned")
    parser.add_argument("--encoding", choices=["utf-8", "cp1251"], default="utf-8",
                        help="the encoding of the terminal or pipe (default utf-8)")
    arguments = parser.parse_args(argv)
    if arguments.save and not arguments.mind:
        parser.error("--save needs --mind FILE; the bundled mind is never written")
    return arguments


def describe(explanation: Explanation) -> List[str]:
    """The lines that say why a reply was given, without line ends."""
    lines = [explanation.summary, explanation.learned_summary]
    return [f"explain: {_text(line)}" for line in lines if line]


def _text(text: Text) -> str:
    return text.decode("cp1251", "replace") if isinstance(text, bytes) else text


class _Chat:
    def __init__(self, arguments: argparse.Namespace, mind: Mind, path: str, bundled: bool):
        self.arguments = arguments
        self.mind = mind
        self.path = path
        self.bundled = bundled
        self.cp1251 = arguments.encoding == "cp1251"
        self.conversation: Conversation = mind.conversation(explaining=arguments.explain)
        self.journal_works = True

    def write(self, stream: BinaryIO, text: str) -> None:
        stream.write(text.encode("cp1251" if self.cp1251 else "utf-8", "replace"))
        stream.flush()

    def answer(self, line: bytes) -> Tuple[Optional[bytes], str]:
        """The reply to one line as the user's bytes, or None and why the
        line was not sent."""
        try:
            if self.cp1251:
                reply = self.conversation.reply(line)
            else:
                try:
                    text = line.decode("utf-8")
                except UnicodeDecodeError as error:
                    return None, f"byte 0x{line[error.start]:02X} is not valid UTF-8"
                reply = self.conversation.reply(text).encode()
        except ValueError as error:
            return None, str(error)
        self.report_journal()
        if self.arguments.explain:
            explanation = self.conversation.explain()
            assert explanation is not None
            self.write(sys.stderr.buffer, "".join(line + "\n" for line in describe(explanation)))
        return reply, ""

    def report_journal(self) -> None:
        """Says on standard error when the journal starts failing (a full
        disk) and when it works again; what is learned meanwhile waits in
        memory until the mind is saved."""
        if not self.arguments.save:
            return
        error = self.mind.journal_error
        if (error is None) == self.journal_works:
            return
        self.journal_works = error is None
        if error is None:
            self.write(sys.stderr.buffer, "chatmind: the journal works again.\n")
        else:
            self.write(sys.stderr.buffer, f"chatmind: {error}; what is learned is kept in memory "
                                          "until the mind is saved.\n")

    def pipe(self) -> None:
        for number, line in enumerate(_lines(sys.stdin.buffer), 1):
            reply, problem = self.answer(line)
            if reply is None:
                self.write(sys.stderr.buffer, f"chatmind: line {number}: not sent: {problem}\n")
            sys.stdout.buffer.write((reply or b"") + b"\n")
            sys.stdout.buffer.flush()

    def talk(self) -> None:
        saved = "; what it learns is saved at the end." if self.arguments.save else (
            "; nothing it learns is saved.")
        name = "the bundled mind" if self.bundled else self.path
        self.write(sys.stdout.buffer, f"chatmind: talking with {name}{saved}\n{HELP}")
        read = _terminal_reader() if not self.cp1251 else _lines(sys.stdin.buffer).__next__
        while True:
            try:
                line = read()
            except (EOFError, StopIteration, KeyboardInterrupt):
                break
            if line.startswith(b"/"):
                if not self.command(line.decode("utf-8", "replace")):
                    return
                continue
            # An Enter alone teaches the engine nothing worth keeping.
            if not line:
                continue
            reply, problem = self.answer(line)
            if reply is None:
                self.write(sys.stderr.buffer, f"Not sent, nothing learned: {problem}.\n")
            else:
                sys.stdout.buffer.write(reply + b"\n")
                sys.stdout.buffer.flush()
        self.write(sys.stdout.buffer, "\n")

    def command(self, line: str) -> bool:
        """Runs a command; False on /quit."""
        name, _, argument = line.partition(" ")
        argument = argument.strip(" ")
        if name == "/quit":
            return False
        if name == "/help":
            self.write(sys.stdout.buffer, HELP)
        elif name == "/save":
            self.save_command(argument)
        else:
            self.write(sys.stdout.buffer, f"Unknown command {name}; /help lists the commands.\n")
        return True

    def save_command(self, path: str) -> None:
        if not path:
            if not self.arguments.save:
                why = ("The bundled mind is never written" if self.bundled
                       else "Started without --save, so the mind file is never written")
                self.write(sys.stdout.buffer, f"{why}; /save FILE writes what is known to FILE.\n")
                return
            path = self.path
        try:
            self.mind.save(path)
        except (Error, ValueError, MemoryError):
            self.write(sys.stderr.buffer, f"chatmind: {path}: cannot write the mind file\n")
        else:
            self.write(sys.stdout.buffer, f"Saved to {path}.\n")


def _lines(stream: BinaryIO) -> Iterator[bytes]:
    for line in stream:
        yield line.rstrip(b"\n").rstrip(b"\r")


def _terminal_reader():
    """Reads a UTF-8 terminal with a prompt, and with line editing and
    history where Python has readline."""
    try:
        import readline  # noqa: F401  (input() edits lines once it is loaded)
    except ImportError:
        pass
    return lambda: input("> ").encode("utf-8", "surrogateescape")


def _interrupt(signal_number: int, frame: object) -> None:
    raise KeyboardInterrupt


def main(argv: Optional[List[str]] = None) -> int:
    """Runs the chat; returns the exit status."""
    from . import BUNDLED_MIND

    arguments = _arguments(argv)
    path, bundled = (arguments.mind, False) if arguments.mind else (str(BUNDLED_MIND), True)
    try:
        # With --save, what is learned goes to the journal at once and is
        # synced before the reply is shown, so that a conversation killed
        # outright loses none of it.
        mind = Mind.open(path) if arguments.save else Mind(path)
    except (BusyError, CorruptionError) as error:
        print(f"chatmind: {error}", file=sys.stderr)
        return 1
    except (Error, ValueError, MemoryError):
        why = "cannot read the mind file" if os.path.exists(path) else "no such file"
        print(f"chatmind: {path}: {why}", file=sys.stderr)
        return 1
    chat = _Chat(arguments, mind, path, bundled)
    # SIGTERM ends the conversation as Ctrl-C does, so that --save still
    # saves.
    signal.signal(signal.SIGTERM, _interrupt)
    try:
        if sys.stdin.isatty():
            chat.talk()
        else:
            chat.pipe()
    except KeyboardInterrupt:
        pass
    with mind:
        if arguments.save:
            try:
                mind.save(path)
            except (Error, ValueError, MemoryError):
                print(f"chatmind: {path}: cannot write the mind file", file=sys.stderr)
                return 1
    return 0
