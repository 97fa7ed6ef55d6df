"""A headless Chromium for the tests of the server's pages, driven by
Selenium as a user would drive the browser. A class of tests shares one
browser; each test ends by checking that no script broke and that the
server's content policy kept nothing out."""

import os
import re
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

# Debian's packages put them here; other systems can say where theirs are.
CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("CHROMEDRIVER", "/usr/bin/chromedriver")
WAIT_SECONDS = 15
GREETING = "Привет!"
# The bundled mind's answer to a greeting that opens a conversation.
GREETING_REPLY = "Привет! Рад тебя видеть. Как у тебя дела?"


class BrowserTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.TemporaryDirectory()
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                         "--disable-gpu", "--lang=en-US", f"--user-data-dir={cls.profile.name}",
                         "--window-size=900,700"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.browser = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.profile.cleanup()

    def tearDown(self):
        # Failed requests are logged too; what matters is a script that broke
        # or a part of the page the server's content policy kept out.
        broken = [entry["message"] for entry in self.browser.get_log("browser")
                  if entry["level"] == "SEVERE"
                  and re.search(r"Uncaught|Content Security Policy", entry["message"])]
        self.assertEqual(broken, [])
        super().tearDown()

    def element(self, selector):
        return self.browser.find_element(By.CSS_SELECTOR, selector)

    def texts(self, selector):
        """The text of each element `selector` finds, whether it is faded in
        yet or not; whether it shows is checked on its own."""
        return [found.get_property("textContent")
                for found in self.browser.find_elements(By.CSS_SELECTOR, selector)]

    def wait_until(self, condition, what):
        return WebDriverWait(self.browser, WAIT_SECONDS).until(
            lambda _: condition(), message=f"waited in vain for {what}")

    def wait_for_count(self, selector, count):
        self.wait_until(lambda: len(self.texts(selector)) == count,
                        f"{count} of {selector} (there are {self.texts(selector)})")


class ChatPageTestCase(BrowserTestCase):
    """A test of the chat page, which types lines into it and reads the
    replies from it as a user would."""

    def open_chat(self, url):
        """Opens the chat page at `url`, with nothing stored from an earlier
        page of the same origin."""
        self.browser.get(url)
        self.browser.execute_script("localStorage.clear()")
        self.browser.refresh()
        self.field = self.element("#message")

    def type_line(self, text):
        """Types `text` and presses Enter. Characters the driver cannot type
        (beyond the Basic Multilingual Plane) are put in as a paste would."""
        if all(ord(character) <= 0xFFFF for character in text):
            self.field.send_keys(text)
        else:
            self.browser.execute_script(
                "arguments[0].value = arguments[1];"
                "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));",
                self.field, text)
        self.field.send_keys(Keys.ENTER)

    def say(self, text):
        """Sends a line and waits for its reply; returns the reply."""
        replies = len(self.texts(".reply"))
        self.type_line(text)
        self.wait_for_count(".reply", replies + 1)
        return self.texts(".reply")[-1]

    def stored_id(self):
        """The id of the conversation the page keeps."""
        return self.browser.execute_script(
            "return JSON.parse(localStorage.getItem('chatmind.conversation')).id")
