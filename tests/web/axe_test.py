# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The pages under axe-core's rules (all but the experimental ones) in headless Chromium, as
loaded and after use: the form after a conversion, a bad ESN and Esc; the identifier page with
converted and failed lines, in light and dark colours and on a phone. axe-core is injected by
this test only; the site never ships it.

Usage: axe_test.py SITE_DIR AXE_MIN_JS"""

import os
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import browser

RUN_AXE = """
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(
  (results) => done(results.violations.map((v) => [v.id, v.nodes.map((n) => n.target.join(' '))])),
  (error) => done('axe failed: ' + error));
"""
LINES = ("82BC614E\n130/12345678\nA10000009296F2\n270113177609606898 4\n80FFFFFF\n"
         "12G45678\n256/00000000\n" + "X" * 90)


class Accessibility(browser.BrowserTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(cls.tools["axe"], encoding="utf-8") as file:
            cls.axe = file.read()

    def assert_no_violation(self, state):
        # Injected through the driver, which the page's policy does not govern.
        self.driver.execute_script(self.axe)
        with self.subTest(state=state):
            self.assertEqual(self.driver.execute_async_script(RUN_AXE), [])

    def test_form_page(self):
        self.driver.get(self.base + "index.html")
        self.wait_form(0)
        self.assert_no_violation("loaded")
        ActionChains(self.driver).send_keys("82bc614e").perform()
        self.wait_form(8)
        self.assert_no_violation("after a HEX entry")
        ActionChains(self.driver).send_keys("\ue00725600000000").perform()  # Enter, AMPS
        self.wait_form(20)
        self.assert_no_violation("after BAD ESN!")
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.wait_for(browser.form_when("t.ended"), "the farewell")
        self.assert_no_violation("after Esc")

    def test_identifier_page(self):
        for state, media, phone in (("light", "light", False), ("dark", "dark", False),
                                    ("phone", "light", True)):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": media}]})
            self.open_identifiers(browser.PHONE if phone else None)
            self.assert_no_violation(f"{state}, empty")
            self.enter_identifiers(LINES)
            self.wait_downloads()
            self.assert_no_violation(f"{state}, {LINES.count(chr(10)) + 1} lines converted")

    def test_about_page(self):
        for media in ("light", "dark"):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": media}]})
            self.driver.get(self.base + "about.html")
            self.assert_no_violation(f"about, {media}")


if __name__ == "__main__":
    # axe-core comes from the npm registry, so the default build leaves it out.
    if len(sys.argv) > 2 and not os.path.isfile(sys.argv[2]):
        print(f"skipped: no {sys.argv[2]}: axe-core is not installed "
              "(cmake --build --preset release --target browser_test_axe)", flush=True)
        sys.exit(browser.SKIP_CODE)
    browser.main("index.html", "axe")
