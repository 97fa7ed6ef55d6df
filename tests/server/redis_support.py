"""A redis-server of a test's own, for the tests of replicas: on a free
loopback port, with its files in a directory the test gives, started as a
child process and stopped or killed by its pid. A small client speaks RESP
over a socket, so that the tests need nothing but redis-server itself.

    redis = RedisServer(directory, append_only=True)
    redis.url                       # "redis://127.0.0.1:PORT", for --redis
    redis.command("XLEN", "chatmind:stream")   # 42
    seen = redis.monitor()          # then seen.wait_for(b"some key")
    redis.kill()                    # SIGKILL, as a crash would
    redis.start()                   # again, on the same port and files
    redis.stop()                    # SIGTERM, waited for
"""

import os
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path

REDIS_SERVER = shutil.which("redis-server") or "/usr/bin/redis-server"
# Long enough for redis-server to start, load its append-only file or stop.
PATIENCE = 30


class RedisError(Exception):
    """An error that Redis answered, such as "ERR no such key"."""


def free_port():
    """A loopback port that nothing listens on now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _encode(arguments):
    parts = [f"*{len(arguments)}\r\n".encode()]
    for argument in arguments:
        data = argument if isinstance(argument, bytes) else str(argument).encode("utf-8")
        parts += [f"${len(data)}\r\n".encode(), data, b"\r\n"]
    return b"".join(parts)


class _Reader:
    """Reads RESP2 answers from a socket: bytes, int, list, None, or
    RedisError for an error answer."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def _line(self):
        while b"\r\n" not in self.buffer:
            self._more()
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def _more(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise ConnectionError("Redis closed the connection")
        self.buffer += chunk

    def value(self):
        line = self._line()
        kind, rest = line[:1], line[1:]
        if kind == b"+":
            return rest
        if kind == b"-":
            return RedisError(rest.decode("utf-8", errors="replace"))
        if kind == b":":
            return int(rest)
        if kind == b"$":
            length = int(rest)
            if length < 0:
                return None
            while len(self.buffer) < length + 2:
                self._more()
            data, self.buffer = self.buffer[:length], self.buffer[length + 2:]
            return data
        if kind == b"*":
            count = int(rest)
            return None if count < 0 else [self.value() for _ in range(count)]
        raise ConnectionError(f"not a RESP answer: {line!r}")


class RedisServer:
    """redis-server on a free loopback port, with `directory` (made if
    missing) as its working directory and the home of its files. With
    `append_only`, every write is in its append-only file, synced before
    it is acknowledged (appendfsync always); otherwise it keeps nothing on
    disk. With `password`, clients must give it (the URL holds it, and
    `command` gives it). Started at once; a test should add `kill` to its
    cleanups."""

    def __init__(self, directory, append_only=False, password=None):
        self.directory = Path(directory)
        self.directory.mkdir(parents=True, exist_ok=True)
        self.append_only = append_only
        self.password = password
        self.process = None
        # A port found free may be taken before redis-server binds it: then
        # another one.
        for attempt in range(3):
            self.port = free_port()
            credentials = f":{password}@" if password else ""
            self.url = f"redis://{credentials}127.0.0.1:{self.port}"
            try:
                self.start()
                break
            except AssertionError:
                if attempt == 2:
                    raise

    def start(self):
        """Starts redis-server (again, on the same port and files) and waits
        until it answers PING, its data loaded."""
        persistence = (["--appendonly", "yes", "--appendfsync", "always"] if self.append_only
                       else ["--appendonly", "no"])
        if self.password:
            persistence += ["--requirepass", self.password]
        log = open(self.directory / "redis.log", "ab")  # pylint: disable=consider-using-with
        with log:
            self.process = subprocess.Popen(
                [REDIS_SERVER, "--port", str(self.port), "--bind", "127.0.0.1",
                 "--dir", str(self.directory), "--save", "", *persistence,
                 "--daemonize", "no", "--logfile", ""],
                cwd=self.directory, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT)
        deadline = time.monotonic() + PATIENCE
        while True:
            try:
                if self.command("PING") == b"PONG":
                    return
            except (OSError, RedisError):
                pass  # not listening yet, or still loading
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.kill()
                raise AssertionError(f"redis-server did not start on port {self.port}: "
                                     f"{self.log()[-2000:]}")
            time.sleep(0.02)

    def command(self, *arguments):
        """Sends one command on a connection of its own; returns the answer
        (bytes, int, list or None) or raises RedisError."""
        answer = self.pipeline([arguments])[0]
        if isinstance(answer, RedisError):
            raise answer
        return answer

    def pipeline(self, commands):
        """Sends every command, then reads every answer; error answers are
        RedisError values in the list."""
        login = [("AUTH", self.password)] if self.password else []
        with socket.create_connection(("127.0.0.1", self.port), timeout=PATIENCE) as sock:
            sock.sendall(b"".join(_encode(arguments) for arguments in login + list(commands)))
            reader = _Reader(sock)
            return [reader.value() for _ in login + list(commands)][len(login):]

    def monitor(self):
        """A Monitor of the commands that clients send from now on."""
        return Monitor(self.port)

    def stop(self):
        """SIGTERM, after which redis-server syncs its files and exits; waited for."""
        self._signal(signal.SIGTERM)

    def kill(self):
        """SIGKILL: gone at once, with only what it had synced."""
        self._signal(signal.SIGKILL)

    def _signal(self, number):
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, number)
        if self.process:
            self.process.wait(timeout=PATIENCE)

    def log(self):
        path = self.directory / "redis.log"
        return path.read_text(errors="replace") if path.exists() else ""


class Monitor:
    """The commands that clients send Redis, as MONITOR shows them, from
    its start; close() ends it."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE)
        self.sock.sendall(_encode(["MONITOR"]))
        self.reader = _Reader(self.sock)
        assert self.reader.value() == b"OK"

    def wait_for(self, text):
        """Waits until a command with `text` (bytes) in it is sent."""
        while text not in self.reader.value():
            pass

    def close(self):
        self.sock.close()
