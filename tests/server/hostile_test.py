"""chatmind serve against clients that break the rules, over raw sockets:
malformed requests, oversized and endless ones, hostile JSON, and a flood
of conversations. After each, the server still answers everyone else."""

import json
import socket
import threading
import time
import unittest

from server_support import PATIENCE, ServerTest, scaled

MAX_HEADER = 2048
MAX_BODY = 600_000
# Long enough to tell a closed connection from a slow one; no speed is
# asserted with it.
CLOSE_WITHIN = 15
TOO_LARGE = [(431, "headers_too_large"), (400, "bad_request")]


def parse_response(data):
    """(status, headers, body) of the first HTTP response in `data`, or None."""
    head, separator, rest = data.partition(b"\r\n\r\n")
    if not separator:
        return None
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return status, headers, rest[:int(headers.get("content-length", len(rest)))]


class RawConnection:
    """A socket that sends what it is given and reads until the server closes."""

    def __init__(self, server):
        self.socket = socket.create_connection((server.host, server.port), timeout=PATIENCE)

    def close(self):
        self.socket.close()

    def send(self, data):
        """Sends `data`; False when the server has stopped taking it."""
        try:
            self.socket.sendall(data)
            return True
        except OSError:
            return False

    def read_to_close(self, within=CLOSE_WITHIN):
        """Everything the server sends; None when it keeps the connection
        open longer than `within` seconds."""
        self.socket.settimeout(within)
        data = b""
        deadline = time.monotonic() + within
        try:
            while time.monotonic() < deadline:
                chunk = self.socket.recv(65536)
                if not chunk:
                    return data
                data += chunk
        except ConnectionResetError:
            return data
        except socket.timeout:
            pass
        return None


class HostileTest(ServerTest):
    def setUp(self):
        super().setUp()
        self.server = self.start("--max-header", MAX_HEADER, "--max-body", MAX_BODY,
                                 "--request-timeout", 1, "--idle-timeout", 1)
        client = self.server.client()
        self.conversation = client.create()
        client.close()
        self.messages = f"/v1/conversations/{self.conversation}/messages"

    def tearDown(self):
        self.assertServing(self.server)

    def connect(self):
        connection = RawConnection(self.server)
        self.addCleanup(connection.close)
        return connection

    def exchange(self, data):
        """Sends `data` and reads until the server closes; returns the response."""
        connection = self.connect()
        sender = threading.Thread(target=connection.send, args=(data,))
        sender.start()
        answer = connection.read_to_close()
        sender.join()
        self.assertIsNotNone(answer, "the server closes the connection")
        response = parse_response(answer)
        self.assertIsNotNone(response, answer[:200])
        self.assertServing(self.server)
        return response

    def assertErrorResponse(self, response, *allowed):
        """`response` is an error of the contract: one of the `allowed`
        (status, code) pairs."""
        status, headers, body = response
        self.assertRegex(headers.get("content-type", ""), r"^application/json\b", body[:300])
        self.assertIn((status, json.loads(body)["error"]["code"]), allowed, body[:300])

    def post(self, body):
        """A request that sends `body` to the test's conversation."""
        return (f"POST {self.messages} HTTP/1.1\r\nHost: test\r\n"
                f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n"
                f"Connection: close\r\n\r\n").encode() + body

    def test_malformed_requests(self):
        requests = [
            b"GARBAGE\r\n\r\n",
            b"GET\r\n\r\n",
            b"GET /healthz\r\n\r\n",
            b"GET /healthz HTTP/1.1 extra\r\n\r\n",
            b"GET /healthz XTTP/1.1\r\nHost: test\r\n\r\n",
            b"\x00\x01\x02\x03\r\n\r\n",
            b"GET /healthz HTTP/1.1\r\nNo colon here\r\n\r\n",
            b"GET /healthz HTTP/1.1\r\n: no name\r\n\r\n",
            b"POST /v1/conversations HTTP/1.1\r\nHost: test\r\nContent-Length: abc\r\n\r\n",
            b"POST /v1/conversations HTTP/1.1\r\nHost: test\r\nContent-Length: -1\r\n\r\n",
            b"POST /v1/conversations HTTP/1.1\r\nHost: test\r\nContent-Length: 2\r\n"
            b"Content-Length: 3\r\n\r\n{}",
            b"POST /v1/conversations HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n"
            b"\r\nzz\r\n{}\r\n0\r\n\r\n",
        ]
        for request in requests:
            with self.subTest(request=request):
                self.assertErrorResponse(self.exchange(request), (400, "bad_request"))

    def test_headers_over_the_limit(self):
        start = b"GET /healthz HTTP/1.1\r\nHost: test\r\n"
        cases = [
            ("one long header", start + b"X-Long: " + b"a" * (4 * MAX_HEADER) + b"\r\n\r\n"),
            ("many headers", start + b"".join(b"X-Header-%d: value\r\n" % i
                                              for i in range(MAX_HEADER)) + b"\r\n"),
            ("a long target", b"GET /healthz?" + b"q" * (4 * MAX_HEADER) + b" HTTP/1.1\r\n\r\n"),
        ]
        for name, request in cases:
            with self.subTest(case=name):
                self.assertErrorResponse(self.exchange(request), *TOO_LARGE)
        # Endless headers are cut off at the limit, not read forever.
        connection = self.connect()
        connection.send(b"GET /healthz HTTP/1.1\r\nHost: test\r\n")
        for _ in range(64):
            if not connection.send(b"X-More: " + b"b" * 1000 + b"\r\n"):
                break
        answer = connection.read_to_close()
        self.assertIsNotNone(answer, "the server closes the connection")
        if answer:
            self.assertErrorResponse(parse_response(answer), *TOO_LARGE)

    def test_requests_that_never_finish(self):
        body = '{"text": "Привет!"}'.encode()
        cases = [  # (what the client sends before it stops, what it keeps dribbling)
            ("a body shorter than its length", self.post(body)[:-5], b""),
            ("a slow-loris header", b"GET /healthz HTTP/1.1\r\nHost: test\r\n", b"X-Slow: 1\r\n"),
            ("a slow chunked body", f"POST {self.messages} HTTP/1.1\r\nHost: test\r\n"
             f"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n".encode(),
             b"1\r\n \r\n"),
            ("a request line cut short", b"GET /heal", b""),
        ]
        for name, start, dribble in cases:
            with self.subTest(case=name):
                connection = self.connect()
                connection.send(start)
                answer = None
                deadline = time.monotonic() + CLOSE_WITHIN
                # The timeout bounds the whole request, however busy its sender.
                while answer is None and time.monotonic() < deadline:
                    answer = connection.read_to_close(within=0.3)
                    if answer is None and dribble and not connection.send(dribble):
                        answer = connection.read_to_close()
                self.assertIsNotNone(answer, "the server closes the connection")
                if answer:
                    self.assertErrorResponse(parse_response(answer), (408, "request_timeout"))
                self.assertServing(self.server)

    def test_idle_connections_are_closed(self):
        for name, request in [("before any request", b""),
                              ("after a request", b"GET /healthz HTTP/1.1\r\nHost: test\r\n\r\n")]:
            with self.subTest(case=name):
                connection = self.connect()
                connection.send(request)
                answer = connection.read_to_close()
                self.assertIsNotNone(answer, "the server closes the connection")
                if request:
                    status, _, body = parse_response(answer)
                    self.assertEqual((status, json.loads(body)), (200, {"status": "ok"}))
                elif answer:
                    self.assertErrorResponse(parse_response(answer), (408, "request_timeout"))

    def test_clients_slow_to_read_their_answers(self):
        """Answers that outgrow the sockets' buffers go out as the client
        reads them, whole and in order; a client that reads nothing is let
        go at the request timeout."""
        get = b"GET /chat.js HTTP/1.1\r\nHost: test\r\n\r\n"
        last = get.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n")
        status, _, whole = self.exchange(last)
        self.assertEqual(status, 200)
        # More than the sockets' buffers on both sides take.
        count = 2000
        for name, reads_after, receive_buffer, all_answered in [
                ("reads late", 0.5, None, True), ("never reads", 3, 65536, False)]:
            with self.subTest(case=name):
                connection = socket.socket()
                self.addCleanup(connection.close)
                if receive_buffer:
                    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
                connection.settimeout(PATIENCE)
                connection.connect((self.server.host, self.server.port))
                connection.sendall(get * (count - 1) + last)
                time.sleep(reads_after)
                data = bytearray()
                try:
                    while chunk := connection.recv(1 << 20):
                        data += chunk
                except ConnectionResetError:
                    pass
                answers, at = 0, 0
                while (end := data.find(b"\r\n\r\n", at)) >= 0:
                    status, headers, _ = parse_response(bytes(data[at:end + 4]))
                    body = data[end + 4:end + 4 + int(headers["content-length"])]
                    if len(body) < int(headers["content-length"]):
                        break
                    self.assertEqual((status, body), (200, whole), f"answer {answers + 1}")
                    answers += 1
                    at = end + 4 + len(body)
                if all_answered:
                    self.assertEqual((answers, len(data) - at), (count, 0))
                else:
                    self.assertLess(answers, count, "the server waits for a reader no more")

    def test_requests_that_arrive_in_pieces(self):
        """A request is answered once all of it has come, wherever the
        network splits it, and what follows it on the connection is read
        as the next request."""
        body = '{"text": "Привет!"}'.encode()
        whole = self.post(body)
        header_end = whole.index(b"\r\n\r\n") + 4
        chunked = (f"POST {self.messages} HTTP/1.1\r\nHost: test\r\n"
                   f"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                   f"Connection: close\r\n\r\n").encode()
        chunked_body = b"%x\r\n%s\r\n0\r\n\r\n" % (len(body), body)
        keep_alive = whole.replace(b"Connection: close\r\n", b"")
        for name, pieces in [
                ("in the request line", [whole[:7], whole[7:]]),
                ("in the header", [whole[:header_end - 20], whole[header_end - 20:]]),
                ("between header and body", [whole[:header_end], whole[header_end:]]),
                ("in the body", [whole[:header_end + 5], whole[header_end + 5:]]),
                # From the header's last line on: splits at every byte there,
                # within the request timeout of a second.
                ("byte by byte", [whole[:header_end - 24]] +
                 [whole[i:i + 1] for i in range(header_end - 24, len(whole))]),
                ("chunks one by one", [chunked, chunked_body[:4], chunked_body[4:-5],
                                       chunked_body[-5:]]),
                ("a second request behind the first, split",
                 [keep_alive + whole[:header_end + 3], whole[header_end + 3:]])]:
            with self.subTest(split=name):
                connection = self.connect()
                for piece in pieces:
                    self.assertTrue(connection.send(piece))
                    time.sleep(0.002 if len(pieces) > 10 else 0.05)
                answer = connection.read_to_close()
                self.assertIsNotNone(answer, "the server closes the connection")
                expected = 2 if name.startswith("a second") else 1
                self.assertEqual(answer.count(b"HTTP/1.1 200 "), expected, answer[:300])
                self.assertIn('"reply":'.encode(), answer)

    def test_invalid_utf8_inside_the_json(self):
        for text in [b"\xff", b"\xd0", b"\xed\xa0\x80", b"\xc0\xaf", b"\xf4\x90\x80\x80",
                     b"\xd0\x9f\x80\xd1\x80"]:
            with self.subTest(text=text):
                self.assertErrorResponse(self.exchange(self.post(b'{"text": "' + text + b'"}')),
                                         (400, "bad_json"))

    def test_deeply_nested_json(self):
        depth = 100_000
        text = '"text": "Привет!"'.encode()
        cases = [
            ("unclosed arrays", b"[" * depth, [(400, "bad_json")]),
            ("unclosed objects", b'{"a":' * depth, [(400, "bad_json")]),
            # Valid JSON: read, or refused as too deep, but never a crash.
            ("the text inside arrays", b'{"text": ' + b"[" * depth + b"]" * depth + b"}",
             [(400, "bad_text"), (400, "bad_json")]),
            ("beside the text", b'{"deep": ' + b"[" * depth + b"]" * depth + b", " + text + b"}",
             [(200, None), (400, "bad_json")]),
        ]
        for name, body, allowed in cases:
            with self.subTest(case=name):
                response = self.exchange(self.post(body))
                if response[0] == 200:
                    self.assertIn((200, None), allowed)
                    self.assertEqual(set(json.loads(response[2])), {"reply"})
                else:
                    self.assertErrorResponse(response, *allowed)

    def test_bodies_over_the_limit(self):
        def chunked(sizes):
            return (f"POST {self.messages} HTTP/1.1\r\nHost: test\r\n"
                    f"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                    .encode() + b"".join(b"%x\r\n" % size + b" " * size + b"\r\n"
                                         for size in sizes) + b"0\r\n\r\n")

        over = [(413, "body_too_large")]
        cases = [
            ("chunks over the limit", chunked([4096] * (2 * MAX_BODY // 4096)), over),
            ("one chunk over the limit", chunked([MAX_BODY + 1]), over),
            ("a chunk size beyond any memory",
             chunked([]).replace(b"0\r\n\r\n", b"ffffffffffffffffff\r\n  \r\n0\r\n\r\n"),
             over + [(400, "bad_request")]),
            ("a length over the limit, body not sent",
             self.post(b"").replace(b"Content-Length: 0", b"Content-Length: %d" % (MAX_BODY + 1)),
             over),
            ("a length beyond any number",
             self.post(b"").replace(b"Content-Length: 0", b"Content-Length: " + b"9" * 30),
             over + [(400, "bad_request")]),
        ]
        for name, request, allowed in cases:
            with self.subTest(case=name):
                self.assertErrorResponse(self.exchange(request), *allowed)
        # A chunked body within the limit is read like any other.
        request = (f"POST {self.messages} HTTP/1.1\r\nHost: test\r\n"
                   f"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                   f"Connection: close\r\n\r\n").encode()
        body = '{"text": "Привет!"}'.encode()
        request += b"5\r\n" + body[:5] + b"\r\n" + b"%x\r\n" % (len(body) - 5) + body[5:]
        request += b"\r\n0\r\n\r\n"
        status, _, answer = self.exchange(request)
        self.assertEqual(status, 200, answer)
        self.assertEqual(set(json.loads(answer)), {"reply"})


class FloodTest(ServerTest):
    def test_ten_thousand_conversations_over_a_cap_of_five_thousand(self):
        cap = scaled(5000)
        server = self.start("--max-conversations", cap)
        client = self.client(server)
        first = client.create()
        stop = threading.Event()
        failures, answered = [], []

        def keep_talking():
            talker = server.client()
            try:
                while not stop.is_set():
                    response = talker.say(first, "Привет!")
                    if response.status != 200:
                        failures.append(response)
                    answered.append(response.status)
            finally:
                talker.close()

        talker = threading.Thread(target=keep_talking)
        talker.start()
        statuses = []
        try:
            for _ in range(2 * cap - 1):
                response = client.request("POST", "/v1/conversations")
                statuses.append(response.status)
                if response.status == 429:
                    self.assertEqual(response.json()["error"]["code"], "too_many_conversations")
        finally:
            stop.set()
            talker.join()
        self.assertEqual(statuses, [201] * (cap - 1) + [429] * cap)
        self.assertEqual(failures, [])
        self.assertGreater(len(answered), 0)
        self.assertReply(client.say(first, "Как дела?"))
        self.assertEqual(self.metrics(server)[("chatmind_open_conversations", ())], cap)
        # One leaves, and another may come.
        self.assertEqual(client.request("DELETE", f"/v1/conversations/{first}").status, 204)
        self.assertServing(server)


if __name__ == "__main__":
    unittest.main()
