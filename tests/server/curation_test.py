"""chatmind serve curating its mind over loopback: the list of what it was
taught, reviews and forgetting behind the admin token, every bad input to
them, and all of it as it was after SIGTERM and after SIGKILL."""

import re
import time
import unittest
import urllib.parse

from server_support import ID_PATTERN, ServerTest

MIND = [
    "Привет!", "Здравствуй!",
    "Как дела?", "Хорошо.",
    "Пока!", "До встречи.",
]
TOKEN = "s3cret"
AUTH = {"Authorization": f"Bearer {TOKEN}"}
LEARNED = "/v1/mind/learned"
FORGET = "/v1/mind/forget"
RFC3339 = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")
# A grouped journal writes a pair a moment after its reply; a kill waits
# longer than that.
GROUPED_WINDOW = 0.5


class CurationTest(ServerTest):
    def serve(self, *args):
        mind = self.write_mind(MIND)
        server = self.start("--mind", mind, "--admin-token", TOKEN, *args)
        return server, self.client(server)

    def teach(self, client, lines):
        """Says `lines` in a new conversation; returns its id."""
        conversation = client.create()
        for line in lines:
            self.assertReply(client.say(conversation, line))
        return conversation

    def listed(self, client, **query):
        response = client.request("GET", LEARNED + "?" + urllib.parse.urlencode(query),
                                  headers=AUTH)
        body = self.assertJson(response, 200)
        self.assertEqual(set(body), {"pairs", "next", "total"})
        for pair in body["pairs"]:
            self.assertEqual(set(pair), {"id", "key", "reply", "state", "conversation", "time"})
            self.assertIsInstance(pair["id"], int)
            self.assertIn(pair["state"], ("learned", "pending"))
            self.assertRegex(pair["time"], RFC3339)
        return body

    def pairs(self, client):
        """Every pair listed, as (key, reply, state)."""
        return [(p["key"], p["reply"], p["state"]) for p in self.listed(client)["pairs"]]

    def answer(self, client, line):
        return self.assertReply(client.say(client.create(), line))

    def review(self, client, pair_id, verb):
        return client.request("POST", f"{LEARNED}/{pair_id}/{verb}", headers=AUTH)

    def forget(self, client, key, reply, headers=AUTH):
        return client.request("POST", FORGET, {"key": key, "reply": reply}, headers=headers)


class ListTest(CurationTest):
    def test_pairs_come_oldest_first_in_pages_with_their_conversation(self):
        _, client = self.serve()
        first = self.teach(client, ["Привет!", "Меня зовут Аня.", "Как дела?", "Отлично."])
        second = self.teach(client, ["Пока!", "Ещё увидимся."])
        everything = self.listed(client)
        self.assertIsNone(everything["next"])
        self.assertEqual(
            [(p["key"], p["reply"], p["state"], p["conversation"]) for p in everything["pairs"]],
            [("Здравствуй!", "Меня зовут Аня.", "learned", first),
             ("Не понял.", "Как дела?", "learned", first),
             ("Хорошо.", "Отлично.", "learned", first),
             ("До встречи.", "Ещё увидимся.", "learned", second)])
        self.assertRegex(first, ID_PATTERN)
        pages, after = [], None
        while True:
            query = {"limit": 3} if after is None else {"limit": 3, "after": after}
            page = self.listed(client, **query)
            pages.append([p["reply"] for p in page["pairs"]])
            after = page["next"]
            if after is None:
                break
            self.assertIsInstance(after, str)
        self.assertEqual(pages, [["Меня зовут Аня.", "Как дела?", "Отлично."],
                                 ["Ещё увидимся."]])
        pages, after = [], None
        while True:
            query = {"order": "newest", "limit": 3}
            if after is not None:
                query["after"] = after
            page = self.listed(client, **query)
            self.assertEqual(page["total"], 4)
            pages.append([p["reply"] for p in page["pairs"]])
            after = page["next"]
            if after is None:
                break
        self.assertEqual(pages, [["Ещё увидимся.", "Отлично.", "Как дела?"],
                                 ["Меня зовут Аня."]])


class ReviewTest(CurationTest):
    def test_held_pairs_answer_only_once_approved(self):
        server, client = self.serve("--learning", "review")
        self.teach(client, ["Привет!", "Меня зовут Аня.", "Пока!", "Дурак."])
        # Each line the mind does not know is answered by the fallback.
        self.assertEqual(self.pairs(client), [("Здравствуй!", "Меня зовут Аня.", "pending"),
                                              ("Не понял.", "Пока!", "pending"),
                                              ("До встречи.", "Дурак.", "pending")])
        self.assertEqual(self.answer(client, "Здравствуй!"), "Не понял.")
        self.assertEqual(self.metrics(server)[("chatmind_held_pairs_total", ())], 3)
        self.assertEqual(self.metrics(server)[("chatmind_learned_pairs_total", ())], 0)
        approve, _, reject = [p["id"] for p in self.listed(client)["pairs"]]

        body = self.assertJson(self.review(client, approve, "approve"), 200)
        self.assertEqual((body["id"], body["reply"], body["state"]),
                         (approve, "Меня зовут Аня.", "learned"))
        self.assertEqual(self.answer(client, "Здравствуй!"), "Меня зовут Аня.")
        self.assertEqual(self.review(client, reject, "reject").status, 204)
        self.assertEqual(self.pairs(client), [("Здравствуй!", "Меня зовут Аня.", "learned"),
                                              ("Не понял.", "Пока!", "pending")])
        self.assertEqual(self.answer(client, "До встречи."), "Не понял.")
        for verb in ("approve", "reject"):
            with self.subTest(verb=verb):
                self.assertError(self.review(client, approve, verb), 409, "not_pending")
                self.assertError(self.review(client, reject, verb), 404, "unknown_pair")

    def test_learning_off_teaches_nothing(self):
        _, client = self.serve("--learning", "off")
        self.teach(client, ["Привет!", "Меня зовут Аня."])
        self.assertEqual(self.pairs(client), [])
        self.assertEqual(self.answer(client, "Здравствуй!"), "Не понял.")


class ForgetTest(CurationTest):
    def test_loaded_and_learned_pairs_are_forgotten(self):
        server, client = self.serve()
        self.teach(client, ["Привет!", "Меня зовут Аня."])
        self.assertEqual(self.assertJson(self.forget(client, "Привет!", "Здравствуй!"), 200),
                         {"forgotten": 1})
        self.assertEqual(
            self.assertJson(self.forget(client, "Здравствуй!", "Меня зовут Аня."), 200),
            {"forgotten": 1})
        self.assertNotEqual(self.answer(client, "Привет!"), "Здравствуй!")
        self.assertEqual(self.pairs(client), [])
        self.assertError(self.forget(client, "Привет!", "Здравствуй!"), 404, "unknown_pair")
        self.stop(server)
        self.assertNotIn("Здравствуй!".encode("cp1251"), (self.dir / "bot.mind").read_bytes())


class BadInputTest(CurationTest):
    def test_bad_input_gets_the_contracts_errors(self):
        server, client = self.serve("--learning", "review")
        self.teach(client, ["Привет!", "Меня зовут Аня."])
        held = self.listed(client)["pairs"][0]["id"]
        cases = [
            # (name, method, path, body, headers, status, code)
            ("no token", "GET", LEARNED, None, {}, 401, "unauthorized"),
            ("a wrong token", "POST", f"{LEARNED}/{held}/approve", None,
             {"Authorization": "Bearer wrong"}, 401, "unauthorized"),
            ("a token of another scheme", "POST", FORGET, {"key": "a", "reply": "b"},
             {"Authorization": f"Basic {TOKEN}"}, 401, "unauthorized"),
            ("a huge limit", "GET", LEARNED + "?limit=1001", None, AUTH, 400, "bad_limit"),
            ("a limit of nothing", "GET", LEARNED + "?limit=0", None, AUTH, 400, "bad_limit"),
            ("a limit past any number", "GET", LEARNED + "?limit=" + "9" * 40, None, AUTH, 400,
             "bad_limit"),
            ("a limit that is no number", "GET", LEARNED + "?limit=ten", None, AUTH, 400,
             "bad_limit"),
            ("a cursor that is no number", "GET", LEARNED + "?after=abc", None, AUTH, 400,
             "bad_cursor"),
            ("a negative cursor", "GET", LEARNED + "?after=-1", None, AUTH, 400, "bad_cursor"),
            ("a cursor of nothing, newest first", "GET", LEARNED + "?order=newest&after=0", None,
             AUTH, 400, "bad_cursor"),
            ("an order that is none", "GET", LEARNED + "?order=random", None, AUTH, 400,
             "bad_order"),
            ("an unknown id", "POST", f"{LEARNED}/999999/approve", None, AUTH, 404,
             "unknown_pair"),
            ("an id that is no number", "POST", f"{LEARNED}/x1/reject", None, AUTH, 404,
             "unknown_pair"),
            ("an id past any number", "POST", f"{LEARNED}/{'9' * 40}/reject", None, AUTH, 404,
             "unknown_pair"),
            ("an unknown verb", "POST", f"{LEARNED}/{held}/delete", None, AUTH, 404, "not_found"),
            ("forget with an empty key", "POST", FORGET, {"key": "", "reply": "b"}, AUTH, 400,
             "bad_pair"),
            ("forget with no reply", "POST", FORGET, {"key": "a"}, AUTH, 400, "bad_text"),
            ("forget with a number", "POST", FORGET, {"key": 1, "reply": "b"}, AUTH, 400,
             "bad_text"),
            ("forget without a body", "POST", FORGET, None, AUTH, 400, "bad_json"),
            ("forget what Windows-1251 lacks", "POST", FORGET, {"key": "😀", "reply": "b"}, AUTH,
             422, "unencodable_text"),
            ("forget what is not held", "POST", FORGET, {"key": "a.", "reply": "b"}, AUTH, 404,
             "unknown_pair"),
            ("list with POST", "POST", LEARNED, None, AUTH, 405, "method_not_allowed"),
            ("forget with GET", "GET", FORGET, None, AUTH, 405, "method_not_allowed"),
        ]
        for name, method, path, body, headers, status, code in cases:
            with self.subTest(name):
                self.assertError(client.request(method, path, body, headers=headers), status,
                                 code)
        self.assertEqual(self.pairs(client), [("Здравствуй!", "Меня зовут Аня.", "pending")],
                         "no bad request changed anything")
        self.assertServing(server)

    def test_not_served_without_a_token(self):
        server = self.start("--mind", self.write_mind(MIND), "--learning", "review")
        client = self.client(server)
        for method, path in [("GET", LEARNED), ("POST", f"{LEARNED}/1/approve"),
                             ("POST", FORGET), ("GET", "/admin")]:
            with self.subTest(path=path):
                self.assertError(client.request(method, path, headers=AUTH), 404, "not_found")


class RestartTest(CurationTest):
    """What reviewers did is there after the server stops, by SIGTERM or
    SIGKILL, and starts again on the same files."""

    def test_pending_approved_rejected_and_forgotten_pairs_outlive_a_restart(self):
        for stop in ("SIGTERM", "SIGKILL"):
            with self.subTest(stop=stop):
                for left in ("bot.mind.journal", "bot.mind.conversations"):
                    (self.dir / left).unlink(missing_ok=True)
                server, client = self.serve("--learning", "review")
                self.teach(client, ["Привет!", "Один.", "Как дела?", "Два.", "Пока!", "Три."])
                ids = {p["reply"]: p["id"] for p in self.listed(client)["pairs"]}
                one, two, three = ids["Один."], ids["Два."], ids["Три."]
                self.assertJson(self.review(client, one, "approve"), 200)
                self.assertEqual(self.review(client, two, "reject").status, 204)
                self.assertJson(self.forget(client, "Как дела?", "Хорошо."), 200)
                before = self.listed(client)["pairs"]
                self.assertEqual([(p["reply"], p["state"]) for p in before],
                                 [("Один.", "learned"), ("Как дела?", "pending"),
                                  ("Пока!", "pending"), ("Три.", "pending")])
                if stop == "SIGTERM":
                    self.stop(server)
                else:
                    time.sleep(GROUPED_WINDOW)
                    server.kill()
                server = self.start("--mind", self.dir / "bot.mind", "--admin-token", TOKEN,
                                    "--learning", "review")
                client = self.client(server)
                after = self.listed(client)["pairs"]
                if stop == "SIGTERM":
                    # The stop saved the mind: the learned pair is in its
                    # file now, the pending one still held.
                    self.assertEqual(after, before[1:])
                else:
                    self.assertEqual(after, before)
                self.assertEqual(self.answer(client, "Здравствуй!"), "Один.")
                self.assertNotEqual(self.answer(client, "Как дела?"), "Хорошо.")
                self.assertEqual(self.answer(client, "До встречи."), "Не понял.")
                self.assertJson(self.review(client, three, "approve"), 200)
                self.assertEqual(self.answer(client, "До встречи."), "Три.")
                self.stop(server)


if __name__ == "__main__":
    unittest.main()
