# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The converter's page in headless Chromium, against the headless console: the canvas after the
same keys equals parvonite-screenshot's rendering, the tones scheduled on the AudioContext equal
the tone queue's record, the message line shows the message file served beside the page, and Esc
ends with the farewell and a control that starts again.

Usage: page_test.py SITE_DIR SCREENSHOT_TOOL (run by CTest under Debian's /usr/bin/python3)."""

import base64
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import browser

SITE_DIR = SCREENSHOT = None
WIDTH, HEIGHT = 640, 480
POLLS_PER_STEP = 2000
# Generous: these bound a loaded machine's wall clock, not the program's timing.
WAIT_S = 20

# Entries that the built-in messages do not hold, so that the page must have read this file.
MESSAGES = b'First message from the served file\r\n"Second, with a comma"\r\n0\r\n'

# The canvas's own pixels as RGB, with the page's counters, read in one task of the page so that
# they belong together.
READ_PAGE = """
const canvas = document.getElementById('screen');
// Read through a copy made for reading, so that the page's own canvas stays as the page made it.
const copy = document.createElement('canvas');
copy.width = canvas.width;
copy.height = canvas.height;
const reader = copy.getContext('2d', {willReadFrequently: true});
reader.drawImage(canvas, 0, 0);
const data = reader.getImageData(0, 0, canvas.width, canvas.height).data;
const rgb = new Uint8Array(canvas.width * canvas.height * 3);
for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
  rgb[j] = data[i]; rgb[j + 1] = data[i + 1]; rgb[j + 2] = data[i + 2];
}
let text = '';
for (let i = 0; i < rgb.length; i += 0x8000) {
  text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
}
const w = Module.web;
return {rgb: btoa(text), width: canvas.width, height: canvas.height, polls: w.polls,
        tones: w.tones, lead: w.lead, ended: w.ended};
"""


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    assert magic == b"P6" and depth == b"255", path
    width, height = (int(v) for v in size.split())
    return width, height, pixels


def run_headless(cwd, words, polls, keys):
    """The headless console's screen (width, height, rgb) and tones after words, run in cwd and
    padded with idle polls to polls in all (keys: how many polls the words take)."""
    with tempfile.TemporaryDirectory() as out:
        ppm, tones = os.path.join(out, "screen.ppm"), os.path.join(out, "tones")
        idle = max(polls - keys, 0)
        subprocess.run([SCREENSHOT, "--ppm", ppm, "--tones", tones, os.path.join(out, "s.png"),
                        *words, f"{{idle:{idle}}}"], cwd=cwd, check=True)
        with open(tones) as f:
            records = [tuple(int(v) for v in line.split()) for line in f]
        return read_ppm(ppm), records


def red_pixels(rgb):
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] == b"\xaa\x00\x00")


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory()
        cls.site = os.path.join(cls._tmp.name, "site")
        shutil.copytree(SITE_DIR, cls.site)
        with open(os.path.join(cls.site, "kesmit"), "wb") as f:
            f.write(MESSAGES)
        cls._server = browser.serve(cls.site)
        cls.url, cls.requests = cls._server.__enter__()
        cls.driver = browser.start_chromium(os.path.join(cls._tmp.name, "profile"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls._server.__exit__(None, None, None)
        cls._tmp.cleanup()

    def setUp(self):
        self.driver.get(self.url)
        self.wait_idle(0)

    def tearDown(self):
        self.assertEqual(browser.page_errors(self.driver), [])

    def wait_for(self, script, what):
        WebDriverWait(self.driver, WAIT_S, poll_frequency=0.02).until(
            lambda d: d.execute_script(script), what)

    def wait_idle(self, pressed):
        """Until the program has taken every key and waits for the next."""
        self.wait_for("return typeof Module !== 'undefined' && Module.web !== undefined && "
                      f"Module.web.pressed === {pressed} && Module.web.waiting;",
                      f"the page to take {pressed} keys and wait")

    def type_keys(self, text):
        """Types as a user does: capitals and + with Shift held."""
        actions = ActionChains(self.driver)
        for ch in text:
            if ch.isupper() or ch == "+":
                actions.key_down(Keys.SHIFT).send_keys(ch).key_up(Keys.SHIFT)
            else:
                actions.send_keys(ch)
        actions.perform()

    def start_sound(self):
        """A click, the gesture that lets the page's AudioContext run."""
        self.driver.find_element(By.ID, "screen").click()
        self.wait_for("return Module.web.audio !== null && Module.web.audio.state === 'running';",
                      "the AudioContext to run")

    def assert_screen(self, words, keys, cwd=None):
        """The canvas equals the headless console's screen after the same keys and polls."""
        page = self.driver.execute_script(READ_PAGE)
        (width, height, expected), tones = run_headless(cwd or self.site, words, page["polls"],
                                                        keys)
        actual = base64.b64decode(page["rgb"])
        self.assertEqual((page["width"], page["height"]), (WIDTH, HEIGHT))
        # Text mode is shorter than the canvas, which is black below it.
        self.assertLessEqual(width * height * 3, len(actual))
        shown, rest = actual[:width * height * 3], actual[width * height * 3:]
        if shown != expected:
            first = next(i for i in range(len(expected)) if shown[i] != expected[i]) // 3
            self.fail(f"canvas differs from the headless screen after {words} and "
                      f"{page['polls']} polls, first at x={first % width} y={first // width}")
        self.assertEqual(rest.strip(b"\0"), b"", "below the text screen")
        return page, expected, tones

    def assert_tones(self, scheduled, recorded, lead):
        """The tones on the context's clock are the tone queue's record: same frequencies and
        lengths, the same offset from the queue's clock, never overlapping, never in the past,
        and back to back wherever a tone was queued before the one ahead of it ended."""
        self.assertEqual([t["freq"] for t in scheduled], [r[0] for r in recorded])
        self.assertEqual({(t["type"], t["gain"]) for t in scheduled}, {("square", 0.25)})
        offset = scheduled[0]["start"] - scheduled[0]["queueStart"]
        back_to_back = 0
        for i, (tone, (_, start_ns, end_ns)) in enumerate(zip(scheduled, recorded)):
            where = f"tone {i} ({tone['freq']} Hz)"
            self.assertAlmostEqual(tone["stop"] - tone["start"], (end_ns - start_ns) / 1e9,
                                   delta=1e-6, msg=where)
            self.assertAlmostEqual(tone["start"] - tone["queueStart"], offset, delta=1e-6,
                                   msg=where)
            self.assertGreaterEqual(tone["start"], tone["scheduledAt"], where)
            if i > 0:
                before = scheduled[i - 1]
                self.assertGreaterEqual(tone["start"], before["stop"] - 1e-6, where)
                # When the page scheduled it, on the queue's clock (tones start lead later).
                queued_at = tone["scheduledAt"] + lead + tone["queueStart"] - tone["start"]
                queued_early = queued_at < before["queueStop"] - 1e-6
                if recorded[i][1] == recorded[i - 1][2] and queued_early:
                    self.assertAlmostEqual(tone["start"], before["stop"], delta=1e-6, msg=where)
                    back_to_back += 1
        # At least the completion tones, queued in one step behind the key's tone.
        self.assertGreaterEqual(back_to_back, 2)

    def test_start_up_screen(self):
        page, _, _ = self.assert_screen([], 0)
        self.assertLess(page["polls"], POLLS_PER_STEP * 100)  # a sanity bound on the counter
        self.assertIn("/kesmit", self.requests)
        self.assertNotIn("/favicon.ico", self.requests)  # the page declares its icon
        self.assertIsNotNone(self.driver.execute_script("return Module.web.formAt;"))

    def test_hex_entry_screen_and_tones(self):
        self.start_sound()
        # Shift or not, letters come in upper case.
        self.type_keys("82BC614e")
        self.wait_idle(8)
        page, _, recorded = self.assert_screen(["82BC614E"], 8)
        self.assertEqual(len(recorded), 10)  # eight key tones and the two completion tones
        self.assert_tones(page["tones"], recorded, page["lead"])

    def test_amps_entry_that_does_not_fit(self):
        self.start_sound()
        self.type_keys("\ue007" + "25600000000")  # Enter, then AMPS 256/00000000
        self.wait_idle(12)
        page, expected, recorded = self.assert_screen(["{enter}", "25600000000"], 12)
        self.assertGreater(red_pixels(expected), 0, "BAD ESN! in red")
        self.assertIn(100, [r[0] for r in recorded])  # the low tone
        self.assert_tones(page["tones"], recorded, page["lead"])

    def test_keypad_types_the_same_keys(self):
        for key in ("enter", "1", "3", "0", "minus", "a"):
            self.driver.find_element(By.ID, f"key-{key}").click()
        self.wait_idle(6)
        self.assert_screen(["{enter}", "130-A"], 6)

    def test_message_line_steps_with_the_served_file(self):
        for step in (1, 2):
            self.wait_for(f"return Module.web.polls >= {step * POLLS_PER_STEP};",
                          f"message step {step}")
            _, shown, _ = self.assert_screen([], 0)
            with tempfile.TemporaryDirectory() as empty:
                (_, _, builtin), _ = run_headless(empty, [], step * POLLS_PER_STEP, 0)
            self.assertNotEqual(shown, builtin, f"step {step} shows the served file's entry")
        # A poll a millisecond on the page's own clock, counted when each wait ends (at most one
        # step's worth of polls later).
        polls, elapsed_ms = self.driver.execute_script(
            "return [Module.web.polls, (Module.web.now() - Module.web.startedAt) * 1000];")
        self.assertLessEqual(polls, elapsed_ms + 1)
        self.assertGreaterEqual(polls, elapsed_ms - POLLS_PER_STEP - 1)

    def test_screen_is_shown_at_the_largest_whole_multiple_that_fits(self):
        size = self.driver.get_window_size()
        try:
            # Headless Chromium has one device pixel to the CSS pixel; the keypad takes ~120.
            for width, height, scale in ((1500, 1400, 2), (900, 900, 1)):
                self.driver.set_window_size(width, height)
                self.wait_for(
                    "const c = document.getElementById('screen');"
                    "const box = c.getBoundingClientRect();"
                    f"return box.width === {640 * scale} && box.height === {480 * scale} &&"
                    "  box.bottom <= innerHeight && getComputedStyle(c).imageRendering === 'pixelated';",
                    f"the screen at {scale}x in a {width} x {height} window")
        finally:
            self.driver.set_window_size(size["width"], size["height"])

    def test_keys_before_any_gesture_sound_silently(self):
        # A script's key event is no user gesture: the page may not start its sound for it.
        self.driver.execute_script(
            "window.dispatchEvent(new KeyboardEvent('keydown', {key: '5'}));")
        self.wait_idle(1)
        page, _, recorded = self.assert_screen(["5"], 1)
        self.assertEqual([r[0] for r in recorded], [875])
        self.assertEqual(page["tones"], [])
        self.assertIsNone(self.driver.execute_script("return Module.web.audio;"))

    def test_without_a_message_file_the_built_in_messages_show(self):
        bare = os.path.join(self._tmp.name, "bare")
        shutil.copytree(SITE_DIR, bare, ignore=shutil.ignore_patterns("kesmit"))
        with browser.serve(bare) as (url, _):
            self.driver.get(url)
            self.wait_for(f"return typeof Module !== 'undefined' && Module.web !== undefined && "
                          f"Module.web.polls >= {POLLS_PER_STEP};", "the first message")
            with tempfile.TemporaryDirectory() as empty:
                self.assert_screen([], 0, cwd=empty)
            # The browser reports the missing file; the page itself logs nothing.
            errors = browser.page_errors(self.driver)
            self.assertTrue(all("kesmit" in e["message"] and "404" in e["message"]
                                for e in errors), errors)

    def test_keys_the_form_does_not_use_go_to_the_browser(self):
        self.driver.execute_script(
            "window.seen = []; window.addEventListener('keydown', e => "
            "window.seen.push([e.key, e.defaultPrevented]));")
        actions = ActionChains(self.driver)
        actions.send_keys("g").send_keys(Keys.TAB).send_keys(Keys.F5).send_keys("1")
        actions.key_down(Keys.CONTROL).send_keys("-").key_up(Keys.CONTROL)
        actions.perform()
        self.wait_idle(1)
        seen = {key: prevented for key, prevented in self.driver.execute_script(
            "return window.seen;") if key != "Control"}
        self.assertEqual(seen, {"g": False, "Tab": False, "F5": False, "1": True, "-": False})

    def test_esc_shows_the_farewell_and_starts_again(self):
        again = self.driver.find_element(By.ID, "again")
        self.assertFalse(again.is_displayed())
        self.type_keys("\ue00c")  # Esc
        self.wait_for("return Module.web.ended;", "the program to end")
        page, _, _ = self.assert_screen(["{esc}"], 1)
        self.assertTrue(page["ended"])
        self.assertTrue(again.is_displayed())
        self.assertEqual(again.text, "Start again")
        again.click()
        self.wait_for("return typeof Module !== 'undefined' && Module.web !== undefined && "
                      "!Module.web.ended && Module.web.waiting;", "the page to start again")
        self.assert_screen([], 0)


if __name__ == "__main__":
    SITE_DIR, SCREENSHOT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    browser.require_site(SITE_DIR, "index.html")
    unittest.main(argv=sys.argv[:1], verbosity=2)
