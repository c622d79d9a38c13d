# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The converter's page in Debian's headless firefox-esr, driven over WebDriver BiDi (bidi.py):
the form drawn, keys converting, the tones scheduled once the sound runs, the first touch tap
sounding, and the page reloading and running with the host gone after one visit.

Usage: firefox_test.py TEST_SITE_DIR (Debian's /usr/bin/python3; skipped without firefox-esr or
python3-websocket)."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

try:
    import bidi  # noqa: E402
except ImportError:  # no python3-websocket
    bidi = None

SITE_DIR = None
ROWS = ["TACS ESN:14/05/06/33468", "HEX ESN:82BC614E", "AMPS ESN:130/12345678"]


def form_idle(pressed):
    return ("typeof Module !== 'undefined' && Module.webTest !== undefined && "
            f"Module.webTest.pressed === {pressed} && Module.webTest.waiting")


SCREEN_ROWS = ("[...document.querySelectorAll('#screen-text p')].slice(0, 3)"
               ".map((p) => p.textContent)")
# How many of the canvas's pixels are not black.
LIT_PIXELS = """(() => {
  const canvas = document.getElementById('screen');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  let lit = 0;
  for (let i = 0; i < data.length; i += 4) {
    lit += data[i] + data[i + 1] + data[i + 2] > 0 ? 1 : 0;
  }
  return lit;
})()"""


class FirefoxPage(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.site = os.path.join(self.tmp.name, "site")
        shutil.copytree(SITE_DIR, self.site)
        self.host = browser.Site(self.site)
        self.host.__enter__()
        self.addCleanup(self.host.__exit__, None, None, None)
        # Wide enough for the keypad beside the screen, where a tap reaches it.
        self.firefox = bidi.Firefox(os.path.join(self.tmp.name, "profile"), width=1700)
        self.addCleanup(self.firefox.quit)

    def open(self):
        self.firefox.navigate(self.host.base + "index.html")
        self.firefox.wait_for(form_idle(0), "the form to run")

    def centre(self, element_id):
        return self.firefox.evaluate(
            f"(() => {{ const b = document.getElementById('{element_id}')"
            ".getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()")

    def test_the_form_is_drawn_and_keys_convert(self):
        self.open()
        self.assertGreater(self.firefox.evaluate("Module.webTest.draws"), 0)
        self.assertGreater(self.firefox.evaluate(LIT_PIXELS), 1000, "a black canvas")
        self.firefox.type_keys("82bc614e")
        self.firefox.wait_for(form_idle(8), "the form to take 8 keys")
        self.assertEqual(self.firefox.evaluate(SCREEN_ROWS), ROWS)

    def test_the_first_tap_sounds_and_keys_have_their_tones(self):
        self.open()
        self.assertIsNone(self.firefox.evaluate("Module.webTest.audio"))
        self.firefox.tap(*self.centre("key-5"))
        self.firefox.wait_for(form_idle(1), "the tap's key")
        self.firefox.wait_for("Module.webTest.audio !== null && "
                              "Module.webTest.audio.state === 'running'", "the sound to run")
        self.firefox.wait_for("Module.webTest.tones.some((t) => t.freq === 875)",
                              "the first tap's tone")
        before = self.firefox.evaluate("Module.webTest.tones.length")
        self.firefox.type_keys("123")
        self.firefox.wait_for(form_idle(4), "three more keys")
        self.firefox.wait_for(f"Module.webTest.tones.length >= {before + 3}", "their tones")
        freqs = self.firefox.evaluate("Module.webTest.tones.map((t) => t.freq)")[before:]
        self.assertEqual(freqs[:3], [175, 350, 525])

    def test_reloads_and_runs_with_the_host_gone(self):
        self.open()
        self.firefox.wait_for("navigator.serviceWorker.ready.then((r) => r.active.state === "
                              "'activated')", "the service worker")
        self.host.offline = True
        self.firefox.reload()
        self.firefox.wait_for(form_idle(0), "the form to run offline")
        self.assertTrue(self.firefox.evaluate("navigator.serviceWorker.controller !== null"))
        self.firefox.type_keys("82bc614e")
        self.firefox.wait_for(form_idle(8), "the form to take 8 keys offline")
        self.assertEqual(self.firefox.evaluate(SCREEN_ROWS), ROWS)
        self.assertEqual(set(self.host.refused) - browser.OFFLINE_ASKED, set())


if __name__ == "__main__":
    SITE_DIR = os.path.abspath(sys.argv[1])
    browser.require_site(SITE_DIR, "index.html")
    if bidi is None or bidi.find_firefox() is None:
        print("skipped: needs firefox-esr and python3-websocket", flush=True)
        sys.exit(browser.SKIP_CODE)
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
