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
from selenium.webdriver.support.ui import WebDriverWait

# Debian's packages put them here; other systems can say where theirs are.
CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("CHROMEDRIVER", "/usr/bin/chromedriver")
WAIT_SECONDS = 15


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
