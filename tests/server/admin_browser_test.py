"""The admin page of `chatmind serve` in a real browser: a headless Chromium
signs in with the token, reviews and forgets what conversations taught a
server that learns by review, and the server's API confirms what the mind
answers afterwards."""

import unittest

from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

from browser_support import WAIT_SECONDS, BrowserTestCase
from server_support import ServerTest

TOKEN = "s3cret-token"
AUTHORIZATION = {"Authorization": f"Bearer {TOKEN}"}
MIND = ["Привет!", "Здравствуй!", "Ты любишь музыку?", "Очень люблю."]
# The mind's answer to a line it has no pair for.
FALLBACK = "Не понял."
# Said in one conversation, these teach three pairs, oldest first.
LINES = ["Привет!", "Как дела?", "Ты любишь музыку?", "А кино?"]
TAUGHT = [("Здравствуй!", "Как дела?"), (FALLBACK, "Ты любишь музыку?"),
          ("Очень люблю.", "А кино?")]
# Plain words carry no status code, JSON or error code.
NOT_PLAIN = r"[{}_]|\b[45]\d\d\b"


class AdminPageTest(BrowserTestCase, ServerTest):
    def start_server(self, *args):
        """A server over MIND that learns by review, with the admin token."""
        self.server = self.start("--mind", self.write_mind(MIND), "--learning", "review",
                                 "--admin-token", TOKEN, *args)
        self.api = self.client(self.server)

    def teach(self, lines):
        """Says `lines` in a new conversation; returns its id."""
        conversation = self.api.create()
        for line in lines:
            self.api.reply(conversation, line)
        return conversation

    def reply_to(self, text):
        """The mind's answer to `text` alone in a new conversation, which
        teaches it nothing."""
        return self.api.reply(self.api.create(), text)

    def listed(self):
        """{(key, reply): (id, state)} of what the API lists as taught."""
        body = self.assertJson(
            self.api.request("GET", "/v1/mind/learned?limit=1000", headers=AUTHORIZATION), 200)
        return {(pair["key"], pair["reply"]): (pair["id"], pair["state"])
                for pair in body["pairs"]}

    def open_admin(self):
        self.browser.get(self.server.url + "admin")

    def sign_in(self, token=TOKEN):
        field = self.element("#token")
        field.send_keys(token, Keys.ENTER)

    def type_filter(self, text):
        field = self.element("#filter")
        field.send_keys(Keys.CONTROL + "a", Keys.BACKSPACE)
        field.send_keys(text)

    def rows(self):
        """The cells of each row of the table, top to bottom: key, reply,
        state, conversation, time."""
        return self.browser.execute_script(
            "return [...document.querySelectorAll('#rows tr')].map((row) =>"
            "  [...row.querySelectorAll('td')].slice(0, 5).map((cell) => cell.innerText));")

    def wait_for_rows(self, pairs):
        """Waits until the table shows `pairs` (key, reply), top to bottom."""
        self.wait_until(lambda: [tuple(row[:2]) for row in self.rows()] == pairs,
                        f"the rows {pairs} (there are {self.rows()})")

    def refresh(self):
        """Refreshes the list and waits for it: the page refreshes on its own
        again only some seconds later."""
        self.element("#refresh").click()
        self.wait_until(lambda: self.element("#pairs").get_attribute("aria-busy") == "false",
                        "the list to be refreshed")

    def button(self, pair, action):
        """The `action` button on the row of `pair` (key, reply)."""
        pair_id, _ = self.listed()[pair]
        return self.element(f'#rows tr[data-id="{pair_id}"] button[data-action="{action}"]')

    def status(self, selector="#status"):
        return self.element(selector).get_property("textContent")

    def wait_for_status(self, words, selector="#status"):
        self.wait_until(lambda: words in self.status(selector),
                        f"{words!r} in {selector} (it says {self.status(selector)!r})")
        self.assertNotRegex(self.status(selector), NOT_PLAIN)
        self.assertEqual(self.element(selector).get_attribute("role"), "status")

    def wait_for_summary(self, words):
        self.wait_until(lambda: words in self.status("#summary"),
                        f"{words!r} in the summary (it says {self.status('#summary')!r})")

    def confirm(self, accept):
        """Answers the page's question whether to forget; returns its text."""
        question = WebDriverWait(self.browser, WAIT_SECONDS).until(
            expected_conditions.alert_is_present())
        text = question.text
        if accept:
            question.accept()
        else:
            question.dismiss()
        return text

    def test_review_filter_and_forget_in_the_table(self):
        self.start_server()
        conversation = self.teach(LINES)
        self.open_admin()
        self.sign_in()
        newest_first = TAUGHT[::-1]
        self.wait_for_rows(newest_first)
        for _, _, state, short_id, time in self.rows():
            self.assertEqual(state, "pending")
            self.assertEqual(short_id, conversation[:8])
            # Local time in words, not the API's RFC 3339.
            self.assertRegex(time, r"^[A-Z][a-z]{2} \d{1,2}, \d{4}\n\d{1,2}:\d\d:\d\d\s[AP]M$")
        self.assertIn("3 pairs, 3 waiting for review", self.status("#summary"))

        filters = [
            # typed, the rows it leaves
            ("ЗДРАВ", [TAUGHT[0]]),
            ("кино", [TAUGHT[2]]),
            ("нет такого", []),
            ("", newest_first),
        ]
        for typed, left in filters:
            with self.subTest(filter=typed):
                self.type_filter(typed)
                self.wait_for_rows(left)
                self.assertEqual(self.element("#empty").is_displayed(), not left)
        # The filter outlives a refresh.
        self.type_filter("у")
        self.refresh()
        self.wait_for_rows([TAUGHT[1], TAUGHT[0]])
        self.assertEqual(self.element("#filter").get_attribute("value"), "у")
        self.type_filter("")
        self.wait_for_rows(newest_first)

        self.assertEqual(self.reply_to("Здравствуй!"), FALLBACK)
        self.button(TAUGHT[0], "approve").click()
        self.wait_for_status("Approved «Здравствуй!» → «Как дела?»")
        self.wait_until(lambda: self.rows()[2][2] == "learned", "the approved pair to be learned")
        self.assertEqual(self.reply_to("Здравствуй!"), "Как дела?")

        # Keys alone reject, and the focus moves on to the row below.
        self.button(TAUGHT[1], "reject").send_keys(Keys.SPACE)
        self.wait_for_status("Rejected «Не понял.» → «Ты любишь музыку?»")
        self.wait_for_rows([TAUGHT[2], TAUGHT[0]])
        self.assertNotIn(TAUGHT[1], self.listed())
        focused = self.browser.switch_to.active_element
        self.assertEqual(focused.get_attribute("data-action"), "forget")

        self.button(TAUGHT[0], "forget").click()
        self.assertIn("Здравствуй!", self.confirm(accept=False))
        self.assertIn(TAUGHT[0], self.listed())
        self.button(TAUGHT[0], "forget").click()
        self.confirm(accept=True)
        self.wait_for_status("Forgot 1 pair «Здравствуй!» → «Как дела?»")
        self.wait_for_rows([TAUGHT[2]])
        self.assertNotIn(TAUGHT[0], self.listed())
        self.assertEqual(self.reply_to("Здравствуй!"), FALLBACK)

    def test_the_box_forgets_any_pair(self):
        self.start_server()
        self.open_admin()
        self.sign_in()
        self.wait_until(lambda: self.element("#empty").is_displayed(), "the empty list")
        self.assertIn("Nothing was taught", self.status("#empty"))
        self.assertEqual(self.reply_to("Ты любишь музыку?"), "Очень люблю.")
        cases = [
            # key, reply, the words
            ("Ты любишь музыку?", "Очень люблю.", "Forgot 1 pair «Ты любишь музыку?»"),
            ("Ты любишь музыку?", "Очень люблю.", "The mind holds no pair «Ты любишь музыку?»"),
            ("Привет 😀", "Здравствуй!", "holds «😀» (U+1F600), which a mind cannot hold"),
        ]
        for key, reply, words in cases:
            with self.subTest(key=key, words=words):
                for selector, text in [("#forget-key", key), ("#forget-reply", reply)]:
                    # The driver types no characters beyond the Basic
                    # Multilingual Plane: they are put in as a paste would.
                    self.browser.execute_script(
                        "arguments[0].value = arguments[1];"
                        "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));",
                        self.element(selector), text)
                self.element("#forget button").click()
                self.assertIn(reply, self.confirm(accept=True))
                self.wait_for_status(words, "#forget-status")
        self.assertNotEqual(self.reply_to("Ты любишь музыку?"), "Очень люблю.")
        self.assertEqual(self.reply_to("Привет!"), "Здравствуй!")

    def test_the_token_is_asked_once_per_tab(self):
        self.start_server()
        self.teach(LINES)
        self.open_admin()
        self.assertTrue(self.element("#sign-in").is_displayed())
        self.assertFalse(self.element("#curation").is_displayed())
        self.assertEqual(self.browser.switch_to.active_element, self.element("#token"))

        self.sign_in("wrong-token")
        self.wait_until(lambda: self.element("#sign-in-problem").is_displayed(),
                        "the wrong token to be refused")
        self.assertIn("did not accept that token", self.status("#sign-in-problem"))
        self.assertFalse(self.element("#curation").is_displayed())
        self.assertEqual(self.element("#token").get_attribute("value"), "")
        self.sign_in()
        self.wait_for_rows(TAUGHT[::-1])

        self.browser.refresh()
        self.wait_for_rows(TAUGHT[::-1])
        self.assertFalse(self.element("#sign-in").is_displayed())
        admin_tab = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        self.open_admin()
        self.assertTrue(self.element("#sign-in").is_displayed())
        self.browser.close()
        self.browser.switch_to.window(admin_tab)

        # A token the server no longer takes is asked for again.
        self.browser.execute_script(
            "sessionStorage.setItem('chatmind.admin-token', 'an-old-token')")
        self.browser.refresh()
        self.wait_until(lambda: self.element("#sign-in-problem").is_displayed(),
                        "the old token to be refused")
        self.assertIn("type the admin token again", self.status("#sign-in-problem"))
        self.sign_in()
        self.wait_for_rows(TAUGHT[::-1])

        self.element("#sign-out").click()
        self.assertTrue(self.element("#sign-in").is_displayed())
        self.assertIsNone(
            self.browser.execute_script("return sessionStorage.getItem('chatmind.admin-token')"))
        self.assertNotIn("Как дела?", self.element("body").get_property("textContent"))

    def test_what_others_did_meanwhile_in_plain_words(self):
        self.start_server()
        self.teach(LINES)
        self.open_admin()
        self.sign_in()
        self.wait_for_rows(TAUGHT[::-1])

        def review_elsewhere(verb, status):
            def review(pair):
                pair_id, _ = self.listed()[pair]
                response = self.api.request("POST", f"/v1/mind/learned/{pair_id}/{verb}",
                                            headers=AUTHORIZATION)
                self.assertEqual(response.status, status, response)
            return review

        def stop_server(_):
            self.stop(self.server)

        cases = [
            # the pair, what happened behind the page's back, the button, the
            # words, the rows after
            (TAUGHT[0], review_elsewhere("approve", 200), "approve", "already reviewed",
             TAUGHT[::-1]),
            (TAUGHT[1], review_elsewhere("reject", 204), "reject", "no longer waiting",
             [TAUGHT[2], TAUGHT[0]]),
            (TAUGHT[2], stop_server, None, "cannot be reached", [TAUGHT[2], TAUGHT[0]]),
        ]
        for pair, meanwhile, action, words, rows in cases:
            with self.subTest(words):
                self.refresh()
                button = self.button(pair, action) if action else self.element("#refresh")
                meanwhile(pair)
                button.click()
                self.wait_for_status(words)
                self.assertIn("error", self.element("#status").get_attribute("class"))
                self.wait_for_rows(rows)
        # The pair approved elsewhere shows as learned.
        self.assertEqual(self.rows()[1][2], "learned")

    def test_the_newest_thousand_pairs_first_and_kept_up_to_date(self):
        self.start_server()
        # Each line after the first teaches the mind's fallback → the line.
        conversation = self.teach([f"Строка {number}." for number in range(1005)])
        self.open_admin()
        self.sign_in()
        self.wait_for_summary("The newest 1,000 of 1,004 pairs")
        rows = self.rows()
        self.assertEqual(len(rows), 1000)
        self.assertEqual((rows[0][1], rows[-1][1]), ("Строка 1004.", "Строка 5."))

        # A pair taught meanwhile shows up on its own, and the reader keeps
        # their place and their focus.
        self.browser.execute_script("window.scrollTo(0, 3000)")
        button = self.element("#rows tr:nth-child(60) button")
        self.browser.execute_script("arguments[0].focus()", button)
        self.api.reply(conversation, "Строка 1005.")
        self.wait_for_summary("The newest 1,000 of 1,005 pairs")
        self.assertEqual(self.rows()[0][1], "Строка 1005.")
        self.assertGreaterEqual(self.browser.execute_script("return scrollY"), 3000)
        self.assertEqual(self.browser.switch_to.active_element, button)

    def test_fits_a_phone_screen(self):
        self.start_server()
        long_word = "Превысокомногорассмотрительствующий" * 3 + "!"
        self.teach(["Привет!", long_word, "Как дела?"])
        self.open_admin()
        self.sign_in()
        self.wait_for_rows([(FALLBACK, "Как дела?"), ("Здравствуй!", long_word)])
        self.addCleanup(self.browser.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        for width, height, mobile in [(360, 640, True), (900, 700, False)]:
            with self.subTest(width=width):
                self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
                layout = self.browser.execute_script(
                    "const page = document.documentElement;"
                    "return {overflow: page.scrollWidth - page.clientWidth,"
                    "  widest: Math.max(...[...document.querySelectorAll('body *')]"
                    "    .map((e) => e.getBoundingClientRect().right)),"
                    "  width: page.clientWidth};")
                self.assertLessEqual(layout["overflow"], 0)
                self.assertLessEqual(layout["widest"], layout["width"])
                for selector in ["#rows button", "#forget button", "#filter"]:
                    self.assertTrue(self.element(selector).is_displayed(), selector)

    def test_served_only_with_a_token(self):
        for args in [[], ["--admin-token", TOKEN]]:
            server = self.start(*args)
            client = self.client(server)
            for path in ["/admin", "/admin.css", "/admin.js"]:
                with self.subTest(args=args, path=path):
                    response = client.request("GET", path)
                    if not args:
                        self.assertError(response, 404, "not_found")
                        continue
                    self.assertEqual(response.status, 200, response)
                    self.assertRegex(response.headers.get("Content-Security-Policy", ""),
                                     r"default-src 'none'")
        # Whatever the page asks for is there: every style sheet applies.
        self.browser.get(server.url + "admin")
        sheets = self.browser.execute_script(
            "return [...document.querySelectorAll('link[rel=stylesheet]')]"
            "  .map((link) => link.sheet ? link.sheet.cssRules.length : 0);")
        self.assertEqual(len(sheets), 2)
        self.assertNotIn(0, sheets)


if __name__ == "__main__":
    unittest.main()
