"""chatmind serve over loopback: every endpoint and every error of its HTTP
interface, its options, its stop and restart, and conversations that take
turns over one mind, compared reply by reply with the Python package."""

import os
import random
import resource
import signal
import socket
import subprocess
import sys
import time
import unittest

from server_support import (EXPLANATION_KEYS, ID_PATTERN, PATIENCE, PROGRAM, SOURCE_MIND,
                            STRATEGIES, ServerTest, mind_bytes, mind_pairs, parse_metrics)

sys.path.insert(0, os.environ["CHATMIND_PYTHONPATH"])
import chatmind  # noqa: E402  (found through CHATMIND_PYTHONPATH)

MIND = [
    "Привет!", "Здравствуй!",
    "Ты любишь музыку?", "Очень люблю.",
    " (погода.)", "Погода хорошая.",
    " {ты?}", "Я бот.",
    " <IGNORED>", "ты",
    " <ESCAPE>", "Давай о другом.",
    " <INITIAL>", "Расскажи о себе.",
]
# One line for each strategy, in the order in which they answer above.
SAID = ["Привет!", "Любишь музыку?", "Какая сегодня погода.", "Кто ты?", "x", "y", "z", "   "]
UNKNOWN = "0" * 32


def reference_explanation(conversation):
    """The explanation of the Python package, in the server's JSON shape."""
    why = conversation.explain()
    return {
        "strategy": why.source.name.lower(),
        "sentence": why.sentence,
        "key": why.key,
        "index_entry": why.index_entry,
        "words": list(why.words),
        "learned": ({"key": why.learned_key, "reply": why.learned_reply}
                    if why.learned else None),
    }


class ConversationTest(ServerTest):
    def test_create_reply_delete(self):
        server = self.start("--mind", self.write_mind(MIND))
        self.assertRegex(server.first_line, r"^chatmind: serving .*bot\.mind at http://\S+/\n$")
        client = self.client(server)
        created = [client.request("POST", "/v1/conversations"),
                   client.request("POST", "/v1/conversations", {}),
                   client.request("POST", "/v1/conversations", b"{}",
                                  {"Content-Type": "application/json"})]
        ids = []
        for response in created:
            body = self.assertJson(response, 201)
            self.assertEqual(set(body), {"id"})
            self.assertRegex(body["id"], ID_PATTERN)
            ids.append(body["id"])
        self.assertEqual(len(set(ids)), len(ids), "every conversation has an id of its own")

        self.assertEqual(self.assertReply(client.say(ids[0], "Привет!")), "Здравствуй!")
        # Conversations are separate: each may give the reply once.
        self.assertEqual(self.assertReply(client.say(ids[1], "Привет!")), "Здравствуй!")
        deleted = client.request("DELETE", f"/v1/conversations/{ids[0]}")
        self.assertEqual(deleted.status, 204)
        self.assertEqual(deleted.body, b"")
        self.assertError(client.say(ids[0], "Привет!"), 404, "unknown_conversation")
        self.assertError(client.request("DELETE", f"/v1/conversations/{ids[0]}"), 404,
                         "unknown_conversation")
        self.assertReply(client.say(ids[1], "Кто ты?"))
        self.assertEqual(self.assertJson(client.request("GET", "/healthz"), 200),
                         {"status": "ok"})
        self.stop(server)

    def test_chat_page(self):
        server = self.start()
        self.assertRegex(server.first_line,
                         r"^chatmind: serving the bundled mind at http://127\.0\.0\.1:\d+/\n$")
        client = self.client(server)
        for path, media_type in [("/", r"text/html"), ("/base.css", r"text/css"),
                                 ("/chat.css", r"text/css"),
                                 ("/chat.js", r"(text|application)/javascript")]:
            with self.subTest(path=path):
                response = client.request("GET", path)
                self.assertEqual(response.status, 200, response)
                self.assertRegex(response.headers.get("Content-Type", ""), rf"^{media_type}\b")
                self.assertNotEqual(response.body, b"")

    def test_explanations_say_what_the_engine_decided(self):
        mind = self.write_mind(MIND)
        server = self.start("--mind", mind)
        client = self.client(server)
        conversation = client.create()
        reference = chatmind.Mind(mind).conversation(explaining=True)
        strategies = []
        for text in SAID:
            with self.subTest(text=text):
                body = self.assertJson(client.say(conversation, text, explain=True), 200)
                self.assertEqual(set(body), {"reply", "explanation"})
                self.assertEqual(body["reply"], reference.reply(text))
                explanation = body["explanation"]
                self.assertEqual(set(explanation), EXPLANATION_KEYS)
                self.assertIsInstance(explanation["summary"], str)
                self.assertNotEqual(explanation["summary"], "")
                del explanation["summary"]
                self.assertEqual(explanation, reference_explanation(reference))
                strategies.append(explanation["strategy"])
        self.assertEqual(strategies, STRATEGIES)
        # Without the query, the same conversation answers with the reply alone.
        self.assertReply(client.say(conversation, "Привет!"))

    def test_fallback_from_the_option_then_the_settings_file(self):
        settings = "[Search]\r\nNotClear=Нет ответа.\r\n".encode("cp1251")
        cases = [  # (arguments, settings file in the current directory, fallback)
            ([], False, "Не понял."),
            ([], True, "Нет ответа."),
            (["--fallback", "Не знаю."], False, "Не знаю."),
            (["--fallback", "Не знаю."], True, "Не знаю."),
        ]
        for args, with_settings, fallback in cases:
            with self.subTest(args=args, settings=with_settings):
                settings_file = self.dir / "chatmind.INI"
                if with_settings:
                    settings_file.write_bytes(settings)
                else:
                    settings_file.unlink(missing_ok=True)
                server = self.start("--mind", self.write_mind(["Привет!", "Здравствуй!"]),
                                    *args)
                client = self.client(server)
                conversation = client.create()
                self.assertEqual(client.reply(conversation, "Что это?"), fallback)
                client.close()
                self.stop(server)

    def test_command_line_errors(self):
        cases = [  # (arguments, exit status)
            (["--listen"], 2),
            (["--listen", "127.0.0.1:port"], 2),
            (["--max-body", "many"], 2),
            (["--max-conversations", "-1"], 2),
            (["--conversation-idle", "soon"], 2),
            (["--request-timeout"], 2),
            (["--mind", str(self.dir)], 1),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                result = subprocess.run([PROGRAM, "serve", "--listen", "127.0.0.1:0", *args],
                                        cwd=self.dir, capture_output=True, timeout=PATIENCE)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertNotEqual(result.stderr, b"")


class ErrorTest(ServerTest):
    MAX_BODY = 256

    def setUp(self):
        super().setUp()
        self.server = self.start("--mind", self.write_mind(MIND), "--max-body", self.MAX_BODY,
                                 "--admin-token", "secret")
        self.client = self.client(self.server)
        self.conversation = self.client.create()
        self.messages = f"/v1/conversations/{self.conversation}/messages"

    def tearDown(self):
        self.assertServing(self.server)

    def post(self, path, body, content_type="application/json"):
        return self.client.request("POST", path, body,
                                   {"Content-Type": content_type} if content_type else {})

    def test_bodies_that_are_not_json_objects(self):
        bodies = [b"", b"{", b"[]", b'"text"', b"null", b"42", b'{"text": "a"',
                  b"{'text': 'a'}", b'{"text": "a"} x', b'{"text": "a",}', b'{"text": NaN}',
                  b'{"text": "\\x41"}', b'{"text": "a\nb"}', b'{"text": "\xff"}',
                  b'{"text": "\xd0"}', b'{"text": "\xed\xa0\x80"}', b'{"text": "\xc0\xaf"}']
        for body in bodies:
            with self.subTest(body=body):
                self.assertError(self.post(self.messages, body), 400, "bad_json")
        for body in [b"{", b"[]", b"null"]:
            with self.subTest(create=body):
                self.assertError(self.post("/v1/conversations", body), 400, "bad_json")

    def test_text_missing_or_not_a_string(self):
        for body in [{}, {"text": 5}, {"text": None}, {"text": ["Привет!"]}, {"text": True},
                     {"text": {"text": "Привет!"}}, {"Text": "Привет!"}]:
            with self.subTest(body=body):
                self.assertError(self.client.request("POST", self.messages, body), 400,
                                 "bad_text")

    def test_unknown_paths_and_conversations(self):
        for path in ["/nope", "/v1", "/v1/conversation", "/healthz/x", f"{self.messages}/x",
                     f"/v1/conversations/{self.conversation}/nope"]:
            with self.subTest(path=path):
                self.assertError(self.client.request("GET", path), 404, "not_found")
        for method, path in [("POST", f"/v1/conversations/{UNKNOWN}/messages"),
                             ("DELETE", f"/v1/conversations/{UNKNOWN}")]:
            with self.subTest(method=method, path=path):
                body = {"text": "Привет!"} if method == "POST" else None
                self.assertError(self.client.request(method, path, body), 404,
                                 "unknown_conversation")

    def test_wrong_methods_name_the_right_ones(self):
        cases = [  # (method, path, a method that Allow must list)
            ("GET", "/v1/conversations", "POST"),
            ("DELETE", "/v1/conversations", "POST"),
            ("GET", self.messages, "POST"),
            ("DELETE", self.messages, "POST"),
            ("GET", f"/v1/conversations/{self.conversation}", "DELETE"),
            ("POST", f"/v1/conversations/{self.conversation}", "DELETE"),
            ("POST", "/healthz", "GET"),
            ("DELETE", "/metrics", "GET"),
            ("GET", "/v1/mind/save", "POST"),
            ("PUT", "/", "GET"),
        ]
        for method, path, allowed in cases:
            with self.subTest(method=method, path=path):
                response = self.client.request(method, path)
                self.assertError(response, 405, "method_not_allowed")
                listed = [m.strip() for m in response.headers.get("Allow", "").split(",")]
                self.assertIn(allowed, listed)
                self.assertNotIn(method, listed)

    def test_body_size_limit(self):
        def body_of(size):
            head, tail = b'{"text": "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82', b'!"}'
            return head + b" " * (size - len(head) - len(tail)) + tail

        self.assertReply(self.post(self.messages, body_of(self.MAX_BODY)))
        self.assertError(self.post(self.messages, body_of(self.MAX_BODY + 1)), 413,
                         "body_too_large")

    def test_media_types(self):
        body = '{"text": "Привет!"}'.encode()
        for content_type in ["text/plain", "application/x-www-form-urlencoded", None]:
            with self.subTest(content_type=content_type):
                self.assertError(self.post(self.messages, body, content_type), 415,
                                 "unsupported_media_type")
        self.assertError(self.post("/v1/conversations", b"{}", "text/plain"), 415,
                         "unsupported_media_type")
        self.assertReply(self.post(self.messages, body, "application/json; charset=utf-8"))

    def test_characters_without_a_windows_1251_form(self):
        for text, named in [("Привет 😀!", "U+1F600"), ("Āda.", "U+0100")]:
            with self.subTest(text=text):
                message = self.assertError(self.client.say(self.conversation, text), 422,
                                           "unencodable_text")
                self.assertIn(named, message)
        # Characters that the code page does have pass.
        for text in ["Ещё €5 и № 7.", "«Да» — нет…"]:
            with self.subTest(text=text):
                self.assertReply(self.client.say(self.conversation, text))


class MetricsTest(ServerTest):
    def test_every_metric_and_how_replies_move_them(self):
        mind = self.write_mind(MIND)
        server = self.start("--mind", mind, "--admin-token", "secret")
        client = self.client(server)
        response = client.request("GET", "/metrics")
        self.assertEqual(response.status, 200)
        self.assertRegex(response.headers.get("Content-Type", ""),
                         r"^text/plain; *version=0\.0\.4\b")
        before, types = parse_metrics(response.body.decode("utf-8"))
        for name, kind in [("chatmind_replies_total", "counter"),
                           ("chatmind_reply_duration_seconds", "histogram"),
                           ("chatmind_open_conversations", "gauge"),
                           ("chatmind_learned_pairs_total", "counter"),
                           ("chatmind_held_pairs_total", "counter"),
                           ("chatmind_journal_errors_total", "counter"),
                           ("chatmind_last_save_duration_seconds", "gauge")]:
            self.assertEqual(types.get(name), kind, name)
        for strategy in STRATEGIES:
            self.assertEqual(before[("chatmind_replies_total", (("strategy", strategy),))], 0)
        for name in ["chatmind_reply_duration_seconds_count", "chatmind_open_conversations",
                     "chatmind_learned_pairs_total", "chatmind_held_pairs_total",
                     "chatmind_journal_errors_total", "chatmind_last_save_duration_seconds"]:
            self.assertEqual(before[(name, ())], 0, name)

        conversations = [client.create(), client.create()]
        reference = chatmind.Mind(mind).conversation(explaining=True)
        learned = 0
        for text in SAID:
            client.reply(conversations[0], text)
            reference.reply(text)
            learned += reference.explain().learned
        client.request("DELETE", f"/v1/conversations/{conversations[1]}")
        after = self.metrics(server)
        for strategy in STRATEGIES:
            self.assertEqual(after[("chatmind_replies_total", (("strategy", strategy),))], 1,
                             strategy)
        self.assertEqual(after[("chatmind_reply_duration_seconds_count", ())], len(SAID))
        self.assertGreater(after[("chatmind_reply_duration_seconds_sum", ())], 0)
        buckets = sorted((float(dict(labels)["le"]), value) for (name, labels), value
                         in after.items() if name == "chatmind_reply_duration_seconds_bucket")
        self.assertEqual(buckets[-1], (float("inf"), len(SAID)))
        self.assertEqual([value for _, value in buckets], sorted(value for _, value in buckets),
                         "buckets are cumulative")
        self.assertEqual(after[("chatmind_open_conversations", ())], 1)
        self.assertEqual(after[("chatmind_learned_pairs_total", ())], learned)
        self.assertEqual(after[("chatmind_journal_errors_total", ())], 0)

        saved = client.request("POST", "/v1/mind/save", headers={"Authorization": "Bearer secret"})
        seconds = self.assertJson(saved, 200)["seconds"]
        self.assertAlmostEqual(self.metrics(server)[("chatmind_last_save_duration_seconds", ())],
                               seconds, delta=0.001)


class SaveTest(ServerTest):
    SAVE = "/v1/mind/save"

    def talk(self, client):
        """Teaches the mind a pair, which it returns."""
        conversation = client.create()
        reply = client.reply(conversation, "Привет!")
        client.reply(conversation, "Как дела")
        return reply, "Как дела?"

    def test_only_with_a_token_and_only_the_right_one(self):
        (self.dir / "token").write_text("s3cret-token")
        for args in [["--admin-token-file", self.dir / "token"],
                     ["--admin-token", "s3cret-token"]]:
            with self.subTest(args=args):
                mind = self.write_mind(MIND)
                server = self.start("--mind", mind, *args)
                client = self.client(server)
                learned = self.talk(client)
                for headers in [{}, {"Authorization": "Bearer wrong"},
                                {"Authorization": "Bearer s3cret-token-and-more"},
                                {"Authorization": "Bearer s3cret-toke"},
                                {"Authorization": "Basic s3cret-token"},
                                {"Authorization": "s3cret-token"}]:
                    with self.subTest(headers=headers):
                        response = client.request("POST", self.SAVE, headers=headers)
                        self.assertError(response, 401, "unauthorized")
                        self.assertRegex(response.headers.get("WWW-Authenticate", ""),
                                         r"^Bearer\b")
                self.assertEqual(mind.read_bytes(), mind_bytes(MIND), "nothing saved yet")
                response = client.request("POST", self.SAVE,
                                          headers={"Authorization": "Bearer s3cret-token"})
                body = self.assertJson(response, 200)
                self.assertEqual(set(body), {"saved", "seconds"})
                self.assertIs(body["saved"], True)
                self.assertIsInstance(body["seconds"], (int, float))
                self.assertGreaterEqual(body["seconds"], 0)
                self.assertIn(learned, mind_pairs(mind.read_bytes()))
                journal = self.dir / "bot.mind.journal"
                self.assertEqual(journal.read_bytes() if journal.exists() else b"", b"",
                                 "a save empties the journal")
                client.close()
                self.stop(server)

    def test_not_found_without_a_token(self):
        for args in [["--mind", self.write_mind(MIND)], []]:
            with self.subTest(args=args):
                server = self.start(*args)
                client = self.client(server)
                self.talk(client)
                self.assertError(client.request("POST", self.SAVE,
                                                headers={"Authorization": "Bearer x"}),
                                 404, "not_found")
                client.close()
                self.stop(server)

    def test_the_bundled_mind_is_read_only(self):
        server = self.start("--admin-token", "s3cret")
        client = self.client(server)
        self.talk(client)
        self.assertError(client.request("POST", self.SAVE,
                                        headers={"Authorization": "Bearer s3cret"}),
                         409, "read_only")
        self.stop(server)
        self.assertEqual(list(self.dir.iterdir()), [], "no file written")


class JournalFailureTest(ServerTest):
    # Files may not grow beyond this: the journal fails after some pairs.
    LIMIT = 4096

    def limit_files(self):
        # Writes past the limit fail with EFBIG instead of stopping the program.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (self.LIMIT, self.LIMIT))

    def test_health_metrics_and_save_while_the_journal_fails(self):
        mind = self.write_mind(MIND)
        server = self.start("--mind", mind, "--admin-token", "s3cret",
                            preexec_fn=self.limit_files)
        client = self.client(server)
        conversation = client.create()
        # Pairs of at least 40 bytes: twice what the journal may hold.
        for number in range(2 * self.LIMIT // 40):
            self.assertReply(client.say(conversation, f"Строка номер {number}, в журнал."))
        # A grouped journal writes a moment later.
        deadline = time.monotonic() + PATIENCE
        health = client.request("GET", "/healthz")
        while health.status == 200 and time.monotonic() < deadline:
            time.sleep(0.05)
            health = client.request("GET", "/healthz")
        body = self.assertJson(health, 503)
        self.assertEqual(set(body), {"status", "message", "cause"})
        self.assertEqual(body["status"], "failing")
        self.assertEqual(body["cause"], "io_error")
        self.assertNotEqual(body["message"], "")
        # Counted once when it starts failing, however many pairs fail after.
        errors = ("chatmind_journal_errors_total", ())
        while self.metrics(server)[errors] == 0 and time.monotonic() < deadline:
            time.sleep(0.05)
        for number in range(5):
            client.say(conversation, f"Ещё строка {number}.")
        until = time.monotonic() + 2
        while time.monotonic() < until:
            self.assertEqual(self.metrics(server)[errors], 1)
            time.sleep(0.1)
        self.assertError(client.request("POST", "/v1/mind/save",
                                        headers={"Authorization": "Bearer s3cret"}),
                         500, "save_failed", cause="io_error")
        self.assertEqual(mind.read_bytes(), mind_bytes(MIND), "the mind file is kept whole")


class CapacityTest(ServerTest):
    def test_too_many_conversations(self):
        server = self.start("--max-conversations", 3)
        client = self.client(server)
        conversations = [client.create() for _ in range(3)]
        for _ in range(2):
            response = client.request("POST", "/v1/conversations")
            self.assertError(response, 429, "too_many_conversations")
            self.assertRegex(response.headers.get("Retry-After", ""), r"^\d+$")
        for conversation in conversations:
            self.assertReply(client.say(conversation, "Привет!"))
        self.assertEqual(client.request("DELETE", f"/v1/conversations/{conversations[0]}").status,
                         204)
        self.assertRegex(client.create(), ID_PATTERN)
        self.stop(server)

    def test_idle_conversations_expire(self):
        server = self.start("--conversation-idle", 1)
        client = self.client(server)
        idle, busy = client.create(), client.create()
        self.assertReply(client.say(idle, "Привет!"))
        # Each attempt that finds it still there starts its idle second anew.
        wait, response = 2.0, None
        for _ in range(4):
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline:
                self.assertReply(client.say(busy, "Как дела?"))
                time.sleep(0.2)
            response = client.say(idle, "Привет!")
            if response.status != 200:
                break
            wait *= 2
        self.assertError(response, 404, "unknown_conversation")
        self.assertReply(client.say(busy, "Как дела?"))
        self.stop(server)


class StopTest(ServerTest):
    def test_requests_after_the_signal_to_stop(self):
        for stop_signal in [signal.SIGTERM, signal.SIGINT]:
            with self.subTest(signal=stop_signal.name):
                self.stop_with_requests(stop_signal)

    def stop_with_requests(self, stop_signal):
        server = self.start("--mind", self.write_mind(MIND))
        idle = self.client(server)
        self.assertReply(idle.say(idle.create(), "Привет!"))
        conversation = idle.create()
        # A request in flight: its body is still on its way at the signal.
        body = '{"text": "Привет!"}'.encode()
        slow = socket.create_connection((server.host, server.port), timeout=PATIENCE)
        self.addCleanup(slow.close)
        slow.sendall(f"POST /v1/conversations/{conversation}/messages HTTP/1.1\r\n"
                     f"Host: test\r\nContent-Type: application/json\r\n"
                     f"Content-Length: {len(body)}\r\n\r\n".encode() + body[:5])
        time.sleep(0.2)
        server.process.send_signal(stop_signal)
        # Time for the server to see the signal; a request that meets it
        # on its way may still be answered as usual.
        time.sleep(0.5)
        self.assertError(idle.request("GET", "/healthz"), 503, "shutting_down")
        slow.sendall(body[5:])
        answer = b""
        for chunk in iter(lambda: slow.recv(65536), b""):
            answer += chunk
            if b"\r\n\r\n" in answer:
                head, _, rest = answer.partition(b"\r\n\r\n")
                length = [int(line.split(b":")[1]) for line in head.split(b"\r\n")
                          if line.lower().startswith(b"content-length:")]
                if length and len(rest) >= length[0]:
                    break
        self.assertRegex(answer, rb"^HTTP/1\.1 200 ")
        self.assertEqual(server.wait(), 0, server.stderr())


class DifferentialTest(ServerTest):
    """Conversations taking turns over one server give the replies that one
    mind of the Python package gives to the same conversations in the same
    order, through a stop and a restart."""

    POOL = ["Привет!", "Любишь музыку?", "Какая сегодня погода.", "Кто ты?", "Здравствуй!",
            "Очень люблю.", "Погода хорошая.", "Я бот.", "Давай о другом.", "Расскажи о себе.",
            "Не знаю.", "Как дела?", "Что нового", "Ты любишь погоду?", "А музыку любишь?"]
    FALLBACK = "Не знаю."

    def run_turns(self, client, ids, reference, rng, count):
        """`count` random turns; returns the server's and the reference's replies."""
        got, expected = [], []
        for _ in range(count):
            which = rng.randrange(len(ids))
            text = rng.choice(self.POOL)
            got.append((which, text, client.reply(ids[which], text)))
            expected.append((which, text, reference[which].reply(text)))
        return got, expected

    def test_a_mind_written_here_through_a_restart(self):
        rng = random.Random(7)
        mind = self.write_mind(MIND + ["Как дела?", "Хорошо.", "Что нового?", "Всё по-старому."])
        copy = self.dir / "reference.mind"
        copy.write_bytes(mind.read_bytes())
        args = ["--mind", mind, "--fallback", self.FALLBACK]
        server = self.start(*args)
        client = self.client(server)
        ids = [client.create() for _ in range(4)]
        gone = client.create()
        reference_mind = chatmind.Mind(copy, fallback=self.FALLBACK)
        reference = [reference_mind.conversation() for _ in ids]
        got, expected = self.run_turns(client, ids, reference, rng, 80)
        self.assertEqual(got, expected)
        self.assertEqual(client.request("DELETE", f"/v1/conversations/{gone}").status, 204)
        client.close()

        self.stop(server)
        reference_mind.save(copy)
        self.assertEqual(mind.read_bytes(), copy.read_bytes(),
                         "the stop saves what the mind knows")
        server = self.start(*args)
        client = self.client(server)
        got, expected = self.run_turns(client, ids, reference, rng, 80)
        self.assertEqual(got, expected)
        self.assertError(client.say(gone, "Привет!"), 404, "unknown_conversation")
        # A pair learned before the stop still answers.
        fresh = client.create()
        body = self.assertJson(client.say(fresh, "Здравствуй!", explain=True), 200)
        self.assertEqual(body["reply"], reference_mind.conversation().reply("Здравствуй!"))
        self.assertEqual(body["explanation"]["strategy"], "exact_phrase")
        self.stop(server)

    def test_the_bundled_mind(self):
        rng = random.Random(11)
        server = self.start()
        client = self.client(server)
        ids = [client.create() for _ in range(3)]
        reference_mind = chatmind.Mind(SOURCE_MIND)
        reference = [reference_mind.conversation() for _ in ids]
        got, expected = self.run_turns(client, ids, reference, rng, 120)
        self.assertEqual(got, expected)
        self.stop(server)

    def test_conversations_of_the_bundled_mind_over_a_restart(self):
        # (arguments, whether the conversation is back after the restart)
        for args, kept in [(["--state", self.dir / "open.state"], True), ([], False)]:
            with self.subTest(args=args):
                server = self.start(*args)
                client = self.client(server)
                conversation = client.create()
                self.assertReply(client.say(conversation, "Привет!"))
                client.close()
                self.stop(server)
                server = self.start(*args)
                client = self.client(server)
                response = client.say(conversation, "Привет!")
                if kept:
                    self.assertReply(response)
                else:
                    self.assertError(response, 404, "unknown_conversation")
                client.close()
                self.stop(server)


if __name__ == "__main__":
    unittest.main()
