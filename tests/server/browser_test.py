"""The chat page of `chatmind serve` in a real browser: a headless Chromium
types into the page, reads the replies from it and reloads it, as a user
would."""

import json
import os
import re
import select
import subprocess
import tempfile
import unittest
import urllib.error
import urllib.request

from browser_support import GREETING, GREETING_REPLY, WAIT_SECONDS, ChatPageTestCase

PROGRAM = os.environ["CHATMIND"]


class Server:
    """`chatmind serve` on a free port, in a scratch directory of its own so
    that no settings file around changes its fallback."""

    def __init__(self, *args):
        self.dir = tempfile.TemporaryDirectory()
        self.process = subprocess.Popen(
            [PROGRAM, "serve", "--listen", "127.0.0.1:0", *args], cwd=self.dir.name,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT_SECONDS)
        line = self.process.stdout.readline().decode() if ready else ""
        found = re.search(r"http://\S+/", line)
        if not found:
            self.stop()
            raise AssertionError(f"the server did not say where it serves: {line!r}")
        self.url = found.group(0)

    def call(self, method, path, body=None):
        """Sends one API request past the page; returns the status."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url + path, data=data, method=method)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as response:
                return response.status
        except urllib.error.HTTPError as error:
            return error.code

    def stop(self):
        """Stops the server as an operator would; returns its exit status."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        self.dir.cleanup()
        return self.process.returncode


class BrowserTest(ChatPageTestCase):
    def setUp(self):
        self.server = None

    def tearDown(self):
        self.stop_server()
        super().tearDown()

    def open_page(self, *server_args):
        """Starts a server (stopping the one before) and opens its page, with
        nothing stored from an earlier server that had the same port."""
        self.stop_server()
        self.server = Server(*server_args)
        self.open_chat(self.server.url)

    def stop_server(self):
        if self.server:
            server, self.server = self.server, None
            self.assertEqual(server.stop(), 0, "the server did not stop cleanly")

    def newest_is_in_view(self):
        return self.browser.execute_script(
            "const box = document.getElementById('transcript').getBoundingClientRect();"
            "const last = document.getElementById('transcript').lastElementChild"
            "  .getBoundingClientRect();"
            "return last.bottom <= box.bottom + 1 && last.top >= box.top - 1;")

    def test_a_conversation_goes_on_after_a_reload(self):
        self.open_page()
        self.assertEqual(self.say(GREETING), GREETING_REPLY)
        self.assertEqual(self.field.get_attribute("value"), "")
        self.assertEqual(self.browser.switch_to.active_element, self.field)
        second = self.say("Хорошо, а у тебя?")
        conversation = self.stored_id()

        self.browser.refresh()
        self.field = self.element("#message")
        self.assertEqual(self.texts(".said"), [GREETING, "Хорошо, а у тебя?"])
        self.assertEqual(self.texts(".reply"), [GREETING_REPLY, second])
        self.say("Что нового?")
        # The server still knew the conversation: no new one was opened.
        self.assertEqual(self.stored_id(), conversation)
        self.assertEqual(self.texts(".note"), [])
        self.wait_until(self.newest_is_in_view, "the newest reply to be scrolled into view")

    def test_one_line_at_a_time_and_no_empty_lines(self):
        self.open_page()
        self.type_line("   ")
        busy = self.browser.execute_script(
            "const field = document.getElementById('message');"
            "field.value = arguments[0];"
            "field.form.requestSubmit();"
            "const busy = [field.readOnly, document.getElementById('send').disabled];"
            "field.value = arguments[0];"
            "field.form.requestSubmit();"
            "return busy;", GREETING)
        self.assertEqual(busy, [True, True])
        self.wait_for_count(".reply", 1)
        self.wait_until(lambda: not self.field.get_attribute("readonly"), "the field to be free")
        self.assertEqual(self.texts(".said"), [GREETING])

    def test_the_switch_shows_why_and_is_kept(self):
        self.open_page()
        self.say(GREETING)
        self.assertEqual(self.texts(".explanation"), [])
        self.element("label.switch").click()
        self.say("Как дела?")
        explanation = self.element(".explanation")
        self.assertTrue(explanation.is_displayed())
        self.assertNotRegex(self.texts(".explanation")[0], r"^\s*$|[{}]")
        self.assertIn("Learned: «Привет! Рад тебя видеть. Как у тебя дела?» → «Как дела?»",
                      self.texts(".explanation")[0])

        self.browser.refresh()
        self.assertTrue(self.element("#explain").is_selected())
        self.assertTrue(self.element(".explanation").is_displayed())
        self.element("#explain").click()
        self.assertFalse(self.element(".explanation").is_displayed())

    def test_a_forgotten_conversation_is_replaced_and_the_line_sent_again(self):
        self.open_page()
        self.say(GREETING)
        forgotten = self.stored_id()
        self.assertEqual(self.server.call("DELETE", f"v1/conversations/{forgotten}"), 204)
        self.assertEqual(self.say(GREETING), GREETING_REPLY)
        self.assertNotEqual(self.stored_id(), forgotten)
        self.assertEqual(len(self.texts(".note")), 1)
        self.assertIn("new one was started", self.texts(".note")[0])
        self.assertEqual(self.texts(".error"), [])

    def test_new_conversation_deletes_the_old_one(self):
        self.open_page()
        self.say(GREETING)
        old = self.stored_id()
        self.element("#new-conversation").click()
        self.wait_until(lambda: "new conversation" in self.element("#status").text,
                        "the status line to tell of the new conversation")
        self.assertEqual(self.texts("#transcript > *"), [])
        self.wait_until(
            lambda: self.server.call("POST", f"v1/conversations/{old}/messages",
                                     {"text": GREETING}) == 404,
            "the old conversation to be deleted")
        self.assertEqual(self.say(GREETING), GREETING_REPLY)

        self.browser.refresh()
        self.assertEqual(self.texts(".said"), [GREETING])

    def test_errors_in_plain_words(self):
        def take_the_only_conversation(server):
            self.assertEqual(server.call("POST", "v1/conversations"), 201)

        def stop(server):
            self.assertEqual(server.stop(), 0, "the server did not stop cleanly")

        cases = [
            # name, server options, before the line is sent, the line, the words
            ("unreadable character", [], None, "Привет 😀", "cannot read: «😀» (U+1F600)"),
            ("too long", ["--max-body", "200"], None, "д" * 200, "too long"),
            ("too many conversations", ["--max-conversations", "1"], take_the_only_conversation,
             GREETING, "too many conversations"),
            ("server gone", [], stop, GREETING, "cannot be reached"),
        ]
        for name, options, before, line, words in cases:
            with self.subTest(name):
                self.open_page(*options)
                if before:
                    before(self.server)
                self.type_line(line)
                self.wait_for_count(".error", 1)
                error = self.element(".error")
                self.assertIn(words, error.get_property("textContent"))
                self.assertNotRegex(error.get_property("textContent"), r"[{}]|\b[45]\d\d\b")
                self.assertEqual(error.get_attribute("role"), "alert")
                self.assertEqual(self.texts(".reply"), [])
                # The line waits in the field to be mended or tried again.
                self.wait_until(lambda: not self.field.get_attribute("readonly"),
                                "the field to be free")
                self.assertEqual(self.field.get_attribute("value"), line)

    def test_fits_a_phone_screen(self):
        self.open_page()
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360, "height": 640, "deviceScaleFactor": 2, "mobile": True})
        self.addCleanup(self.browser.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        long_word = "Превысокомногорассмотрительствующий" * 4
        for _ in range(6):
            self.say(GREETING)
        self.say(long_word)
        self.wait_until(self.newest_is_in_view, "the newest reply to be scrolled into view")
        layout = self.browser.execute_script(
            "const page = document.documentElement;"
            "const field = document.getElementById('message').getBoundingClientRect();"
            "const transcript = document.getElementById('transcript');"
            "return {overflow: Math.max(page.scrollWidth - page.clientWidth,"
            "    transcript.scrollWidth - transcript.clientWidth),"
            "  widest: Math.max(...[...document.querySelectorAll('#transcript *, header *')]"
            "    .map((e) => e.getBoundingClientRect().right)),"
            "  width: page.clientWidth, fieldBottom: field.bottom, height: innerHeight};")
        self.assertEqual(layout["width"], 360)
        self.assertLessEqual(layout["overflow"], 0)
        self.assertLessEqual(layout["widest"], layout["width"])
        # The field stays at the bottom while the transcript scrolls above it.
        self.assertLessEqual(layout["fieldBottom"], layout["height"])
        self.assertGreater(layout["fieldBottom"], layout["height"] - 40)


if __name__ == "__main__":
    unittest.main()
