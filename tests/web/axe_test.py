# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Both pages under axe-core's rules (all but the experimental ones) in headless Chromium, as
loaded and after use: the form after a conversion, a bad ESN and Esc; the identifier page with
converted and failed lines, in light and dark colours and on a phone. axe-core is injected by
this test only; the site never ships it.

Usage: axe_test.py SITE_DIR AXE_MIN_JS"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

SITE_DIR = AXE = None
WAIT_S = 30  # bounds a loaded machine's wall clock, not the pages' timing

RUN_AXE = """
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(
  (results) => done(results.violations.map((v) => [v.id, v.nodes.map((n) => n.target.join(' '))])),
  (error) => done('axe failed: ' + error));
"""
LINES = ("82BC614E\n130/12345678\nA10000009296F2\n270113177609606898 4\n80FFFFFF\n"
         "12G45678\n256/00000000\n" + "X" * 90)


class Accessibility(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(AXE, encoding="utf-8") as file:
            cls.axe = file.read()
        cls.profile = tempfile.TemporaryDirectory()
        cls.server = browser.serve(SITE_DIR)
        cls.base, _ = cls.server.__enter__()
        cls.driver = browser.start_chromium(cls.profile.name)
        cls.driver.set_script_timeout(WAIT_S)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.__exit__(None, None, None)
        cls.profile.cleanup()

    def tearDown(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        self.assertEqual(browser.page_errors(self.driver), [])

    def wait_for(self, script, what):
        deadline = time.monotonic() + WAIT_S
        while not self.driver.execute_script(script):
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting for {what}")
            time.sleep(0.05)

    def assert_no_violation(self, state):
        # Injected through the driver, which the page's policy does not govern.
        self.driver.execute_script(self.axe)
        with self.subTest(state=state):
            self.assertEqual(self.driver.execute_async_script(RUN_AXE), [])

    def form_idle(self, pressed):
        self.wait_for("return typeof Module !== 'undefined' && Module.web !== undefined && "
                      f"Module.web.pressed === {pressed} && Module.web.waiting;",
                      f"the form to take {pressed} keys")

    def test_form_page(self):
        self.driver.get(self.base + "index.html")
        self.form_idle(0)
        self.assert_no_violation("loaded")
        ActionChains(self.driver).send_keys("82bc614e").perform()
        self.form_idle(8)
        self.assert_no_violation("after a HEX entry")
        ActionChains(self.driver).send_keys("\ue00725600000000").perform()  # Enter, AMPS
        self.form_idle(20)
        self.assert_no_violation("after BAD ESN!")
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.wait_for("return Module.web.ended === true;", "the farewell")
        self.assert_no_violation("after Esc")

    def test_identifier_page(self):
        for state, media, phone in (("light", "light", False), ("dark", "dark", False),
                                    ("phone", "light", True)):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": media}]})
            if phone:
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": 360, "height": 740, "deviceScaleFactor": 3, "mobile": True})
            self.driver.get(self.base + "convert.html")
            self.wait_for("return document.getElementById('counts').textContent"
                          ".startsWith('No identifiers yet');", "the converter")
            self.assert_no_violation(f"{state}, empty")
            self.driver.execute_script(
                "const area = document.getElementById('identifiers');"
                "area.value = arguments[0]; area.dispatchEvent(new Event('input'));", LINES)
            self.wait_for("return document.getElementById('download-csv').href !== '';",
                          "the conversion")
            self.assert_no_violation(f"{state}, {LINES.count(chr(10)) + 1} lines converted")


if __name__ == "__main__":
    SITE_DIR, AXE = sys.argv[1], sys.argv[2]
    browser.require_site(SITE_DIR, "index.html")
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
