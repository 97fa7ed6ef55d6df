"""Runs `chatmind serve` as its clients see it, for the server's tests: the
program on a free loopback port in a scratch directory, a JSON client, the
shapes of the contract's answers and the metrics."""

import http.client
import json
import os
import re
import selectors
import signal
import subprocess
import sys
import threading
import time
import urllib.parse
from pathlib import Path

PROGRAM = os.environ["CHATMIND"]
HERE = Path(__file__).resolve().parent
# The command-line tests' scratch directories and mind files serve here too.
sys.path.insert(0, str(HERE.parent / "cli"))
from support import ScratchTest, mind_bytes  # noqa: E402  pylint: disable=wrong-import-position
SOURCE_MIND = HERE.parent.parent / "data" / "default.mind"
# Sanitized programs are several times slower: loops of requests shrink by it.
SCALE = float(os.environ.get("CHATMIND_SERVER_SCALE", "1"))
# Long enough for a sanitized program to start, save or stop.
PATIENCE = 60

STRATEGIES = ["exact_phrase", "indexed_sentence", "paren_rule", "brace_rule",
              "escape_phrase", "initial_phrase", "fallback", "none"]
EXPLANATION_KEYS = {"strategy", "summary", "sentence", "key", "index_entry", "words", "learned"}
ID_PATTERN = re.compile(r"[0-9a-f]{32}")


def scaled(count):
    return max(1, int(count * SCALE))


def mind_pairs(data):
    """The (key, value) records of a mind file's bytes, as text."""
    lines = data.decode("cp1251").replace("\r\n", "\n").split("\n")[:-1]
    return list(zip(lines[0::2], lines[1::2]))


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def __repr__(self):
        return f"<{self.status} {self.body[:300]!r}>"


class Client:
    """One keep-alive connection to the server that speaks JSON."""

    def __init__(self, server, timeout=PATIENCE):
        self.connection = http.client.HTTPConnection(server.host, server.port, timeout=timeout)

    def close(self):
        self.connection.close()

    def request(self, method, path, body=None, headers=None):
        """Sends `body` as JSON, or as it is when bytes; returns the Response."""
        headers = dict(headers or {})
        if body is not None and not isinstance(body, bytes):
            body = json.dumps(body, ensure_ascii=False).encode("utf-8")
            headers.setdefault("Content-Type", "application/json")
        self.connection.request(method, path, body=body, headers=headers)
        answer = self.connection.getresponse()
        return Response(answer.status, answer.headers, answer.read())

    def create(self):
        """A new conversation's id."""
        response = self.request("POST", "/v1/conversations")
        if response.status != 201:
            raise AssertionError(f"POST /v1/conversations: {response}")
        return response.json()["id"]

    def say(self, conversation, text, explain=False):
        query = "?explain=1" if explain else ""
        return self.request("POST", f"/v1/conversations/{conversation}/messages{query}",
                            {"text": text})

    def reply(self, conversation, text):
        """The reply to `text`, which must succeed."""
        response = self.say(conversation, text)
        if response.status != 200:
            raise AssertionError(f"reply to {text!r}: {response}")
        return response.json()["reply"]


class Server:
    """A running `chatmind serve`; its standard error is kept for failures."""

    def __init__(self, args, cwd, preexec_fn=None, listen="127.0.0.1:0"):
        self.args = args
        self.process = subprocess.Popen(
            [PROGRAM, "serve", *args, "--listen", listen], cwd=cwd,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=preexec_fn)
        self.errors = bytearray()
        self.first_line = self._first_line()
        found = re.search(r"http://\S+/", self.first_line)
        if not found:
            self._fail(f"no URL in {self.first_line!r}")
        self.url = found.group(0)
        address = urllib.parse.urlsplit(self.url)
        self.host, self.port = address.hostname, address.port
        # Drained, so that the program never blocks on a full pipe.
        self._drains = [threading.Thread(target=self._drain, args=(stream, sink), daemon=True)
                        for stream, sink in [(self.process.stdout, bytearray()),
                                             (self.process.stderr, self.errors)]]
        for drain in self._drains:
            drain.start()

    def _first_line(self):
        line = b""
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            deadline = time.monotonic() + PATIENCE
            while not line.endswith(b"\n"):
                if not selector.select(deadline - time.monotonic()):
                    self._fail("no line on standard output in time")
                chunk = os.read(self.process.stdout.fileno(), 1)
                if not chunk:
                    self._fail("standard output closed before serving")
                line += chunk
        return line.decode("utf-8")

    def _fail(self, why):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=PATIENCE)
        errors = self.process.stderr.read().decode(errors="replace")
        self.process.stdout.close()
        self.process.stderr.close()
        raise AssertionError(f"chatmind serve {' '.join(self.args)}: {why}; exit status "
                             f"{self.process.returncode}; standard error: {errors}")

    @staticmethod
    def _drain(stream, sink):
        for chunk in iter(lambda: stream.read1(65536), b""):
            sink.extend(chunk)

    def stderr(self):
        return bytes(self.errors).decode("utf-8", errors="replace")

    def client(self, timeout=PATIENCE):
        return Client(self, timeout)

    def terminate(self):
        """SIGTERM; returns the exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        return self.wait()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        return self.wait()

    def wait(self):
        self.process.wait(timeout=PATIENCE)
        for drain in getattr(self, "_drains", []):
            drain.join(timeout=PATIENCE)
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode


def parse_metrics(text):
    """{(name, ((label, value), ...)): value} of a Prometheus text page, and
    {name: type} of its TYPE lines."""
    samples, types = {}, {}
    for line in text.splitlines():
        if line.startswith("# TYPE "):
            _, _, name, kind = line.split()
            types[name] = kind
            continue
        if not line or line.startswith("#"):
            continue
        found = re.fullmatch(r"([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{(.*)\})?\s+(\S+)(?:\s+-?\d+)?",
                             line)
        if not found:
            raise AssertionError(f"not a Prometheus sample line: {line!r}")
        labels = tuple(sorted(re.findall(r'([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)"',
                                         found.group(2) or "")))
        samples[(found.group(1), labels)] = float(found.group(3))
    return samples, types


class ServerTest(ScratchTest):
    """A test with a scratch directory, the servers' current directory."""

    def start(self, *args, preexec_fn=None, listen="127.0.0.1:0"):
        """A server with `args`, killed at the end of the test if still
        running; on a free port unless `listen` names one."""
        server = Server([str(arg) for arg in args], self.dir, preexec_fn, listen)
        self.addCleanup(server.kill)
        return server

    def stop(self, server):
        """SIGTERM, which must end the server with exit status 0."""
        status = server.terminate()
        self.assertEqual(status, 0, server.stderr())

    def client(self, server):
        client = server.client()
        self.addCleanup(client.close)
        return client

    def metrics(self, server):
        client = server.client()
        try:
            response = client.request("GET", "/metrics")
        finally:
            client.close()
        self.assertEqual(response.status, 200, response)
        return parse_metrics(response.body.decode("utf-8"))[0]

    def assertJson(self, response, status):
        """The response has `status` and a JSON object; returns it."""
        self.assertEqual(response.status, status, response)
        self.assertRegex(response.headers.get("Content-Type", ""), r"^application/json\b")
        body = response.json()
        self.assertIsInstance(body, dict, response)
        return body

    def assertError(self, response, status, code, cause=None):
        """The contract's error object, with `code` and a message, and for a
        failure of the library the kind that `cause` names."""
        body = self.assertJson(response, status)
        self.assertEqual(set(body), {"error"}, response)
        fields = {"code", "message"} | ({"cause"} if cause else set())
        self.assertEqual(set(body["error"]), fields, response)
        self.assertEqual(body["error"]["code"], code, response)
        self.assertEqual(body["error"].get("cause"), cause, response)
        self.assertIsInstance(body["error"]["message"], str)
        self.assertNotEqual(body["error"]["message"], "", response)
        return body["error"]["message"]

    def assertReply(self, response):
        """A 200 {"reply": text}; returns the text."""
        body = self.assertJson(response, 200)
        self.assertEqual(set(body), {"reply"}, response)
        self.assertIsInstance(body["reply"], str)
        return body["reply"]

    def assertServing(self, server):
        """The server still answers: its health, and a new conversation."""
        client = server.client()
        try:
            self.assertEqual(self.assertJson(client.request("GET", "/healthz"), 200),
                             {"status": "ok"})
            conversation = client.create()
            self.assertReply(client.say(conversation, "Привет!"))
        finally:
            client.close()
