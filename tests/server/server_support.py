"""Runs `chatmind serve` as its clients see it, for the server's tests: the
program on a free loopback port in a scratch directory, a JSON client, the
shapes of the contract's answers and the metrics."""

import http.client
import json
import os
import re
import selectors
import shutil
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
from redis_support import RedisServer  # noqa: E402  pylint: disable=wrong-import-position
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


def reply_problem(response):
    """What is wrong with the response to a line, or None for a well-formed
    200 {"reply": text} with a text."""
    if response.status != 200:
        return f"status {response.status}: {response.body[:200]!r}"
    if not response.headers.get("Content-Type", "").startswith("application/json"):
        return f"Content-Type {response.headers.get('Content-Type')!r}"
    length = response.headers.get("Content-Length")
    if length is not None and length != str(len(response.body)):
        return f"Content-Length {length!r} for {len(response.body)} bytes"
    try:
        body = json.loads(response.body.decode("utf-8"))
    except ValueError as error:
        return f"not JSON: {error}: {response.body[:200]!r}"
    if not (isinstance(body, dict) and set(body) == {"reply"}
            and isinstance(body["reply"], str) and body["reply"]):
        return f"not a reply: {body!r}"
    return None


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

    def stderr_with(self, text):
        """The standard error once it holds `text`, or as it is after
        PATIENCE: a thread of its own reads it, so what the server wrote a
        moment ago may not be there yet."""
        deadline = time.monotonic() + PATIENCE
        while text not in self.stderr() and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.stderr()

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


class ReplicaTest(ServerTest):
    """Replicas of one mind (chatmind serve --redis) over a redis-server of
    the test's own: each in a subdirectory of the scratch directory with its
    own copy of the original mind (`write_original`), with the admin token
    TOKEN and the fallback FALLBACK, its keys under `prefix`."""

    TOKEN = "s3cret"
    AUTH = {"Authorization": f"Bearer {TOKEN}"}
    FALLBACK = "Не знаю."
    prefix = "chatmind:"

    def start_redis(self, append_only=False):
        """The Redis of the replicas started after, killed at the end."""
        self.redis = RedisServer(self.dir / "redis", append_only=append_only)
        self.addCleanup(self.redis.kill)
        return self.redis

    def write_original(self, lines):
        """The mind file each replica starts with a copy of."""
        self.original = self.write_mind(lines, "original.mind")

    def start_replica(self, name, *args):
        """The replica `name`, in the subdirectory `name`, whose mind file
        (`mind_file`) is a copy of the original unless it has one already."""
        path = self.dir / name / "bot.mind"
        if not path.exists():
            path.parent.mkdir()
            shutil.copyfile(self.original, path)
        if self.prefix != ReplicaTest.prefix:
            args = ("--redis-prefix", self.prefix, *args)
        replica = self.start("--mind", path, "--redis", self.redis.url, "--admin-token",
                             self.TOKEN, "--fallback", self.FALLBACK, *args)
        replica.mind_file = path
        return replica

    def stream(self):
        """XINFO STREAM of the replicas' stream, as {name: value}; {} before any step."""
        key = self.prefix + "stream"
        if not self.redis.command("EXISTS", key):
            return {}
        info = self.redis.command("XINFO", "STREAM", key)
        return {name.decode(): value for name, value in zip(info[0::2], info[1::2])}

    def steps(self):
        """Every step the stream holds, as (id, {field: value}), oldest first."""
        return [(id_.decode(), {name.decode(): value.decode("cp1251")
                                for name, value in zip(fields[0::2], fields[1::2])})
                for id_, fields in self.redis.command("XRANGE", self.prefix + "stream", "-", "+")]

    def last_step(self):
        """The id of the stream's last step, "0-0" before any."""
        return self.stream().get("last-generated-id", b"0-0").decode()

    def health(self, replica):
        """The response to GET /healthz."""
        client = replica.client()
        try:
            return client.request("GET", "/healthz")
        finally:
            client.close()

    def wait_health(self, replica, status, redis):
        """Waits until /healthz answers `status` with "redis": `redis`."""
        deadline = time.monotonic() + PATIENCE
        while True:
            response = self.health(replica)
            body = self.assertJson(response, response.status)
            if (response.status, body["redis"]) == (status, redis):
                return body
            self.assertLess(time.monotonic(), deadline, f"{replica.url}: {response}")
            time.sleep(0.01)

    def wait_taken(self, replicas):
        """Waits until every replica took the stream's last step; how long it took."""
        last = self.last_step()
        started = time.monotonic()
        for replica in replicas:
            while True:
                response = self.health(replica)
                if response.status == 200 and response.json()["taken"] == last:
                    break
                self.assertLess(time.monotonic() - started, PATIENCE,
                                f"{replica.url} did not take {last}: {response}")
                time.sleep(0.002)
        return time.monotonic() - started

    def group_save(self, replica, replicas):
        """Asks `replica` for a group save, then waits until `replicas` took it;
        their files' bytes, which must be alike."""
        client = replica.client()
        try:
            saved = client.request("POST", "/v1/mind/save", headers=self.AUTH)
        finally:
            client.close()
        self.assertEqual(self.assertJson(saved, 200)["saved"], True)
        self.wait_taken(replicas)
        files = [replica.mind_file.read_bytes() for replica in replicas]
        self.assertEqual(len(set(files)), 1, "every replica's file holds the same bytes")
        return files[0]
