# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The converter's page in headless Chromium, against the headless console: the canvas after the
same keys equals parvonite-screenshot's rendering, the tones scheduled on the AudioContext equal
the tone queue's record, the message line shows the message file served beside the page, and Esc
ends with the farewell and a control that starts again. Under device emulation the screen is shown
legibly on phones and whole on a large monitor; keys reach the form only from the page or the form;
the accessibility tree holds the screen's text and announces each result once; the page runs
under its Content-Security-Policy.

The published site, which leaves the program's test interface out, differs only in the program's
script (and the service worker's list of files), and runs.

Usage: page_test.py TEST_SITE_DIR SCREENSHOT_TOOL PUBLISHED_SITE_DIR (run by CTest under Debian's
/usr/bin/python3)."""

import base64
import filecmp
import os
import shutil
import subprocess
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser

WIDTH, HEIGHT = 640, 480
POLLS_PER_STEP = 2000

# Where the screen, the keypad and the link are, in CSS pixels, with the canvas's backing store,
# how it is scaled, how far the page scrolls and the smallest keypad key.
GEOMETRY = """
const box = e => { const b = e.getBoundingClientRect();
                   return {left: b.left, top: b.top, right: b.right, bottom: b.bottom,
                           width: b.width, height: b.height}; };
const canvas = document.getElementById('screen');
const keys = [...document.querySelectorAll('#keypad button')].map(k => k.getBoundingClientRect());
const root = document.documentElement;
return {viewport: [root.clientWidth, root.clientHeight], canvas: box(canvas),
        controls: box(document.getElementById('controls')),
        link: box(document.getElementById('convert-link')),
        backing: [canvas.width, canvas.height], rendering: getComputedStyle(canvas).imageRendering,
        scroll: [root.scrollWidth, root.scrollHeight],
        smallestKey: [Math.min(...keys.map(k => k.width)), Math.min(...keys.map(k => k.height))]};
"""

# Entries that the built-in messages do not hold, so that the page must have read this file; a
# code page 437 pound sign (0x9c) among them.
MESSAGES = b'First message from the served file: \x9c5\r\n"Second, with a comma"\r\n0\r\n'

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
const w = Module.webTest;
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
        subprocess.run([browser.BrowserTest.tools["screenshot"], "--ppm", ppm, "--tones", tones, os.path.join(out, "s.png"),
                        *words, f"{{idle:{idle}}}"], cwd=cwd, check=True)
        with open(tones) as f:
            records = [tuple(int(v) for v in line.split()) for line in f]
        return read_ppm(ppm), records


def red_pixels(rgb):
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] == b"\xaa\x00\x00")


class PageTest(browser.BrowserTest):
    copy_site = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.path.join(cls.site, "kesmit"), "wb") as f:
            f.write(MESSAGES)

    def setUp(self):
        super().setUp()
        self.driver.get(self.base)
        self.wait_form(0)

    def type_keys(self, text):
        """Types as a user does: capitals and + with Shift held."""
        actions = ActionChains(self.driver)
        for ch in text:
            if ch.isupper() or ch == "+":
                actions.key_down(Keys.SHIFT).send_keys(ch).key_up(Keys.SHIFT)
            else:
                actions.send_keys(ch)
        actions.perform()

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

    def assert_tones(self, scheduled, recorded):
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
                queued_early = tone["queuedAt"] < before["queueStop"] - 1e-6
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
        self.assertIsNotNone(self.driver.execute_script("return Module.webTest.formAt;"))
        self.assert_form_files_asked_at_once()

    def test_hex_entry_screen_and_tones(self):
        self.start_sound()
        # Shift or not, letters come in upper case.
        self.type_keys("82BC614e")
        self.wait_form(8)
        page, _, recorded = self.assert_screen(["82BC614E"], 8)
        self.assertEqual(len(recorded), 10)  # eight key tones and the two completion tones
        self.assert_tones(page["tones"], recorded)

    def test_amps_entry_that_does_not_fit(self):
        self.start_sound()
        self.type_keys("\ue007" + "25600000000")  # Enter, then AMPS 256/00000000
        self.wait_form(12)
        page, expected, recorded = self.assert_screen(["{enter}", "25600000000"], 12)
        self.assertGreater(red_pixels(expected), 0, "BAD ESN! in red")
        self.assertIn(100, [r[0] for r in recorded])  # the low tone
        self.assert_tones(page["tones"], recorded)

    def test_keypad_types_the_same_keys(self):
        for key in ("enter", "1", "3", "0", "minus", "a"):
            self.driver.find_element(By.ID, f"key-{key}").click()
        self.wait_form(6)
        self.assert_screen(["{enter}", "130-A"], 6)

    def test_message_line_steps_with_the_served_file(self):
        for step in (1, 2):
            self.wait_for(browser.form_when(f"t.polls >= {step * POLLS_PER_STEP}"),
                          f"message step {step}")
            _, shown, _ = self.assert_screen([], 0)
            with tempfile.TemporaryDirectory() as empty:
                (_, _, builtin), _ = run_headless(empty, [], step * POLLS_PER_STEP, 0)
            self.assertNotEqual(shown, builtin, f"step {step} shows the served file's entry")
        # A poll a millisecond on the page's own clock, counted when each wait ends (at most one
        # step's worth of polls later).
        polls, elapsed_ms = self.driver.execute_script(
            "const t = Module.webTest; return [t.polls, (t.clock() - t.startedAt) * 1000];")
        self.assertLessEqual(polls, elapsed_ms + 1)
        self.assertGreaterEqual(polls, elapsed_ms - POLLS_PER_STEP - 1)

    def test_screen_size_over_viewports_and_zoom_levels(self):
        """The screen is at least 0.9 of the largest 4:3 area that fits each viewport, the
        controls beside it where they fit and below it otherwise, with every key a touch target;
        a phone upright shows it all without scrolling; zooming in never makes it smaller on the
        screen (zoom z: a viewport z times smaller in CSS pixels, z device pixels to each)."""
        phones = ((360, 640), (360, 740), (412, 915), (740, 304), (740, 360), (915, 412))
        desktops = ((320, 240), (640, 480), (900, 900), (1024, 768), (1280, 1024), (1350, 940),
                    (1366, 768), (1440, 900), (1920, 1080), (2560, 1440))
        cases = [(size, 3, 1, True) for size in phones] + [
            (size, 1, zoom, False) for size in desktops for zoom in (1, 1.25, 2, 4)]
        cases.append(((360, 740), 1, 1, False))  # a zoomed-out phone: whole, smoothed
        # (viewport, ratio): the screen's width and the scroll bar's in device pixels at zoom 1.
        on_screen = {}

        def problems(g, width, height, ratio, zoom, mobile):
            """What is wrong with the page's geometry g; nothing when it is right."""
            found = []
            canvas, controls = g["canvas"], g["controls"]
            # The room: the viewport less a scroll bar, where the page scrolls.
            w, h = g["viewport"]
            if g["backing"] != [WIDTH, HEIGHT]:
                found.append("backing store")
            if abs(canvas["width"] / canvas["height"] - 4 / 3) > 0.01:
                found.append("aspect")
            largest = min(w, h * 4 / 3) ** 2 * 3 / 4
            if canvas["width"] * canvas["height"] < 0.9 * largest:
                found.append(f"screen {canvas['width'] * canvas['height'] / largest:.2f} of "
                             "the room")
            pixelated = canvas["width"] * ratio * zoom >= WIDTH
            if g["rendering"] != ("pixelated" if pixelated else "auto"):
                found.append("rendering")
            if min(g["smallestKey"]) < 44:
                found.append("key smaller than 44 x 44")
            beside = controls["left"] >= canvas["right"] - 0.5
            below = controls["top"] >= canvas["bottom"] - 0.5
            if not (beside or below):
                found.append("controls over the screen")
            if beside and controls["bottom"] > h + 0.5:
                found.append("controls beside where they do not fit")
            if (below and w - canvas["width"] >= controls["width"] + 8 and
                    controls["height"] <= h):
                found.append("controls below where they fit beside")
            if mobile and 360 <= width < height and height >= 640:
                if g["scroll"][1] > h + 0.5 or g["link"]["bottom"] > h + 0.5:
                    found.append("a phone upright scrolls")
            # Emulation keeps a scroll bar's CSS width at any zoom, where a browser keeps its
            # width on the screen: what it takes is allowed for.
            bar = (round(width / zoom) - w) * zoom
            if zoom > 1:
                at_one, bar_at_one = on_screen[(width, height, ratio)]
                if canvas["width"] * zoom < at_one - max(bar - bar_at_one, 0) - 1:
                    found.append("smaller when zoomed in")
            return found

        for (width, height), ratio, zoom, mobile in cases:
            with self.subTest(width=width, height=height, ratio=ratio, zoom=zoom):
                self.emulate({"width": round(width / zoom), "height": round(height / zoom),
                              "deviceScaleFactor": ratio * zoom, "mobile": mobile})

                def geometry():
                    return self.driver.execute_script(GEOMETRY)

                def explain():
                    g = geometry()
                    return f"{problems(g, width, height, ratio, zoom, mobile)}: {g}"

                self.wait_for(lambda: not problems(geometry(), width, height, ratio, zoom,
                                                   mobile), "the screen's size and place",
                              explain=explain)
                if zoom == 1:
                    g = geometry()
                    on_screen[(width, height, ratio)] = (g["canvas"]["width"],
                                                         width - g["viewport"][0])
                self.clear_emulation()

    def test_nothing_moves_while_the_page_loads(self):
        watch = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.shifted = 0;
            new PerformanceObserver((list) => {
              for (const shift of list.getEntries()) {
                if (!shift.hadRecentInput) {
                  window.shifted += shift.value;
                }
              }
            }).observe({type: 'layout-shift', buffered: true});"""})
        self.addCleanup(self.driver.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument",
                        {"identifier": watch["identifier"]})
        for metrics in ({"width": 1350, "height": 940, "deviceScaleFactor": 1, "mobile": False},
                        browser.PHONE):
            with self.subTest(**metrics):
                self.emulate(metrics)
                self.driver.get(self.base)
                self.wait_form(0)
                self.wait_for(browser.form_when("t.draws > 0"), "the form drawn")
                time.sleep(1)  # what the page does after its first drawing
                self.assertLessEqual(self.driver.execute_script("return window.shifted;"), 0.01)
                self.clear_emulation()

    def clipboard(self, text=None):
        """The browser's clipboard: written when text is given, else read."""
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.base.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        return self.driver.execute_async_script("""
            const [text, done] = [arguments[0], arguments[arguments.length - 1]];
            (text === null ? navigator.clipboard.readText() :
                navigator.clipboard.writeText(text)).then(done, (e) => done('failed: ' + e));
        """, text)

    def chord(self, key, command):
        """Ctrl+key as the browser's keyboard gives it, with the editing command it stands for."""
        for kind in ("keyDown", "keyUp"):
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": key, "code": f"Key{key.upper()}", "modifiers": 2,
                "windowsVirtualKeyCode": ord(key.upper()),
                "commands": [command] if kind == "keyDown" else []})

    def rows(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#screen-text p')].slice(0, 3)"
            ".map((p) => p.textContent);")

    def test_copy_puts_the_three_rows_on_the_clipboard(self):
        self.type_keys("82BC614E")
        self.wait_form(8)
        rows = "TACS ESN:14/05/06/33468\nHEX ESN:82BC614E\nAMPS ESN:130/12345678\n"
        # Ctrl+C, the page's copy event itself, and the Copy control.
        self.clipboard("")
        self.chord("c", "copy")
        self.assertEqual(self.clipboard(), rows)
        self.assertEqual(self.driver.execute_script("""
            const data = new DataTransfer();
            document.dispatchEvent(new ClipboardEvent('copy', {clipboardData: data}));
            return data.getData('text/plain');"""), rows)
        self.clipboard("")
        self.driver.execute_script("document.getElementById('copy').click();")
        self.wait_for(lambda: self.clipboard() == rows, "the Copy control's rows")
        # A text field keeps the browser's copy.
        self.driver.execute_script(
            "const field = document.createElement('input'); field.id = 'field';"
            "field.value = 'mine'; document.querySelector('main').append(field);"
            "field.focus(); field.select();")
        self.chord("c", "copy")
        self.assertEqual(self.clipboard(), "mine")

    def test_paste_types_the_text_as_keys(self):
        entry = ["TACS ESN:14/05/06/33468", "HEX ESN:82BC614E", "AMPS ESN:130/12345678"]
        # (what is pasted, how, the rows it leaves): what the form does not take is left out,
        # letters come in upper case, and no paste types more than 64 keys.
        cases = (
            (" 82bc\t614e\r\n", "keys", entry),
            ("\u00bd82BC614E\u20ac", "event", entry),
            ("82bc614e" * 8 + "12", "keys", entry),
            ("82bc614e", "control", entry),
        )
        for text, how, rows in cases:
            with self.subTest(text=text, how=how):
                self.driver.get(self.base)
                self.wait_form(0)
                if how == "event":
                    self.driver.execute_script("""
                        const data = new DataTransfer();
                        data.setData('text/plain', arguments[0]);
                        document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data}));
                    """, text)
                else:
                    self.assertIsNone(self.clipboard(text))
                    if how == "keys":
                        self.chord("v", "paste")
                    else:
                        self.driver.execute_script("document.getElementById('paste').click();")
                self.wait_for(lambda: self.rows() == rows, "the pasted keys",
                              explain=self.rows)
                self.wait_form(1)  # the paste itself, one key to the form
                self.assertEqual(self.rows(), rows)

    def message_line(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#screen-text p')].slice(3)"
            ".map((p) => p.textContent).join('');")

    def polls_later(self, polls):
        """Until polls more polls have passed than now."""
        start = self.driver.execute_script("return Module.webTest.polls;")
        self.wait_for(browser.form_when(f"t.polls >= {start + polls}"), f"{polls} more polls")

    def test_the_pause_control_holds_the_message_line(self):
        pause = self.driver.find_element(By.ID, "pause")
        self.assertEqual(pause.get_attribute("aria-pressed"), "false")
        self.wait_for(lambda: self.message_line() != "", "the first message")
        first = self.message_line()
        pause.click()
        self.assertEqual(pause.get_attribute("aria-pressed"), "true")
        self.polls_later(2 * POLLS_PER_STEP + 100)
        self.assertEqual(self.message_line(), first, "the paused line moved on")
        self.type_keys("7")
        self.wait_form(1)  # the form goes on meanwhile, the focus where it was
        pause.click()
        self.assertEqual(pause.get_attribute("aria-pressed"), "false")
        self.wait_for(lambda: self.message_line() not in ("", first), "the next message")

    def test_reduced_motion_starts_the_message_line_paused(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        self.driver.get(self.base)
        self.wait_form(0)
        pause = self.driver.find_element(By.ID, "pause")
        self.assertEqual(pause.get_attribute("aria-pressed"), "true")
        self.polls_later(POLLS_PER_STEP + 100)
        self.assertEqual(self.message_line(), "", "a message moved in, paused")
        pause.click()
        self.wait_for(lambda: self.message_line() != "", "the first message once resumed")

    def test_copy_and_paste_controls_show_on_touch_screens(self):
        shown = "return getComputedStyle(document.getElementById('clipboard')).display !== 'none';"
        self.assertFalse(self.driver.execute_script(shown))
        self.emulate(browser.PHONE)
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 1})
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.setTouchEmulationEnabled",
                        {"enabled": False})
        self.driver.get(self.base)
        self.wait_form(0)
        self.assertTrue(self.driver.execute_script(shown))
        sizes = self.driver.execute_script(
            "return [...document.querySelectorAll('#clipboard button')].map((b) => "
            "[b.textContent, b.getBoundingClientRect().width, b.getBoundingClientRect().height]);")
        self.assertEqual([name for name, _, _ in sizes], ["Copy", "Paste"])
        self.assertTrue(all(w >= 44 and h >= 44 for _, w, h in sizes), sizes)

    def test_keys_before_any_gesture_sound_silently(self):
        # A script's key event is no user gesture: the page may not start its sound for it.
        self.driver.execute_script(
            "window.dispatchEvent(new KeyboardEvent('keydown', {key: '5'}));")
        self.wait_form(1)
        page, _, recorded = self.assert_screen(["5"], 1)
        self.assertEqual([r[0] for r in recorded], [875])
        self.assertEqual(page["tones"], [])
        self.assertIsNone(self.driver.execute_script("return Module.webTest.audio;"))

    def test_the_published_site_has_no_test_interface(self):
        published = self.tools["published_site"]

        def files(site):
            """{name without its digest: path} of every file of site."""
            found = {}
            for folder, _, names in os.walk(site):
                for name in names:
                    path = os.path.relpath(os.path.join(folder, name), site)
                    found[browser.VERSIONED.sub(r"\1\2", path)] = path
            return found

        # The same files, but for the program's script (and so its name in the page) and the
        # worker that lists the files.
        tested, shipped = files(self.site_dir), files(published)
        self.assertEqual(shipped.keys(), tested.keys())
        differ = [name for name in sorted(shipped)
                  if not filecmp.cmp(os.path.join(published, shipped[name]),
                                     os.path.join(self.site_dir, tested[name]), shallow=False)]
        self.assertEqual(differ, ["index.html", "parvonite.js", "service-worker.js"])
        self.assertNotEqual(shipped["parvonite.js"], tested["parvonite.js"])
        with open(os.path.join(published, "index.html"), encoding="utf-8") as one, \
                open(os.path.join(self.site_dir, "index.html"), encoding="utf-8") as other:
            self.assertEqual(one.read().replace(shipped["parvonite.js"], tested["parvonite.js"]),
                             other.read())
        # It runs without it, and takes keys.
        with browser.Site(published) as host:
            self.driver.get(host.base)
            self.assertEqual(self.driver.execute_script(
                "return [typeof Module.web, typeof Module.webTest];"), ["object", "undefined"])
            self.wait_for("return document.getElementById('screen-text').textContent"
                          ".includes('HEX ESN:00000000');", "the published form to run")
            self.type_keys("82BC614E")
            self.wait_for("return document.getElementById('screen-text').textContent"
                          ".includes('AMPS ESN:130/12345678');", "the published form to convert")

    def test_without_a_message_file_the_built_in_messages_show(self):
        bare = os.path.join(self.tmp, "bare")
        shutil.copytree(self.site_dir, bare, ignore=shutil.ignore_patterns("kesmit"))
        with browser.Site(bare) as host:
            self.driver.get(host.base)
            self.wait_for(browser.form_when(f"t.polls >= {POLLS_PER_STEP}"), "the first message")
            with tempfile.TemporaryDirectory() as empty:
                self.assert_screen([], 0, cwd=empty)
            # The browser reports the missing file; the page itself logs nothing.
            errors = browser.page_errors(self.driver)
            self.assertTrue(all("kesmit" in e["message"] and "404" in e["message"]
                                for e in errors), errors)

    def test_webassembly_sent_as_another_type_still_runs(self):
        # Not streamed then: compiled once all of it is in. A host of its own, which no service
        # worker of the other tests answers for.
        with open(os.path.join(self.site, "parvonite.wasm"), "rb") as f:
            wasm = f.read()
        with browser.Site(self.site) as host:
            host.answers["/parvonite.wasm"] = browser.Site.send(
                200, [("Content-Type", "application/octet-stream")], wasm)
            self.driver.get(host.base)
            self.wait_form(0)
            self.assert_screen([], 0)
            # The preload, which streaming refused, and the fallback's own request (the service
            # worker installing may ask once more).
            self.assertGreaterEqual(host.requests.count("/parvonite.wasm"), 2, host.requests)
            self.assertEqual(browser.page_errors(self.driver), [])

    def test_keys_the_form_does_not_use_go_to_the_browser(self):
        self.driver.execute_script(
            "window.seen = []; window.addEventListener('keydown', e => "
            "window.seen.push([e.key, e.defaultPrevented]));")
        actions = ActionChains(self.driver)
        actions.send_keys("g").send_keys(Keys.TAB).send_keys(Keys.F5).send_keys("1")
        actions.key_down(Keys.CONTROL).send_keys("-").key_up(Keys.CONTROL)
        actions.perform()
        self.wait_form(1)
        seen = {key: prevented for key, prevented in self.driver.execute_script(
            "return window.seen;") if key != "Control"}
        self.assertEqual(seen, {"g": False, "Tab": False, "F5": False, "1": True, "-": False})

    def test_esc_shows_the_farewell_and_starts_again(self):
        again = self.driver.find_element(By.ID, "again")
        self.assertFalse(again.is_displayed())
        self.type_keys("\ue00c")  # Esc
        self.wait_for(browser.form_when("t.ended"), "the program to end")
        page, _, _ = self.assert_screen(["{esc}"], 1)
        self.assertTrue(page["ended"])
        self.assertFalse(self.driver.find_element(By.ID, "keypad").is_displayed())
        self.assertEqual(self.driver.find_element(By.ID, "screen-text").get_attribute(
            "textContent"), "Chippety do dah!")
        self.assertTrue(again.is_displayed())
        self.assertEqual(again.text, "Start again")
        again.click()
        self.wait_for(browser.form_when("!t.ended && t.waiting"), "the page to start again")
        self.assert_screen([], 0)

    def focus(self, element_id):
        self.driver.execute_script(f"document.getElementById('{element_id}').focus();")

    def test_enter_on_the_focused_link_follows_it(self):
        self.focus("convert-link")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.wait_for(lambda: self.driver.current_url.endswith("/convert.html"),
                      "the link to be followed")

    def test_keys_reach_the_form_only_from_the_page_or_the_form(self):
        # A focused keypad key is pressed once by Enter and once by Space, as any button.
        self.focus("key-7")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.wait_form(1)
        ActionChains(self.driver).send_keys(" ").perform()
        self.wait_form(2)
        # A text field keeps what is typed into it.
        self.driver.execute_script(
            "const field = document.createElement('input'); field.id = 'field';"
            "document.querySelector('main').append(field); field.focus();")
        self.type_keys("5")
        self.assertEqual(self.driver.find_element(By.ID, "field").get_attribute("value"), "5")
        # The page itself and the form take the keys.
        self.driver.execute_script("document.activeElement.blur();")
        self.type_keys("1")
        self.wait_form(3)
        self.focus("screen")
        self.type_keys("2")
        self.wait_form(4)
        self.assert_screen(["7712"], 4)

    def test_focus_ring_shows_on_black(self):
        def luminance(rgb):
            channels = [c / 255 for c in rgb]
            return sum(w * (c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4)
                       for w, c in zip((0.2126, 0.7152, 0.0722), channels))

        # Tab order from the page: the form, then the keypad's first key.
        for element_id in ("screen", "key-1"):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            ring = self.driver.execute_script(
                "const e = document.activeElement; const s = getComputedStyle(e);"
                "return [e.id, s.outlineStyle, parseFloat(s.outlineWidth), s.outlineColor];")
            self.assertEqual(ring[:2], [element_id, "solid"])
            self.assertGreaterEqual(ring[2], 2, ring)
            rgb = [int(v) for v in ring[3][ring[3].index("(") + 1:-1].split(",")[:3]]
            # Against black, at least the 3:1 that marks a control's state.
            self.assertGreaterEqual((luminance(rgb) + 0.05) / 0.05, 3, ring)

    def accessibility_tree(self):
        """The tree's nodes that a screen reader sees: role, name and the text below them."""
        nodes = [n for n in self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
                 if not n.get("ignored")]
        by_id = {n["nodeId"]: n for n in nodes}

        def text(node):
            if node.get("role", {}).get("value") == "StaticText":
                return node.get("name", {}).get("value", "")
            return "".join(text(by_id[c]) for c in node.get("childIds", []) if c in by_id)

        return [{"id": n["nodeId"], "children": n.get("childIds", []),
                 "role": n.get("role", {}).get("value"), "name": n.get("name", {}).get("value"),
                 "description": n.get("description", {}).get("value"),
                 "live": {p["name"]: p["value"].get("value")
                          for p in n.get("properties", [])}.get("live"),
                 "level": {p["name"]: p["value"].get("value")
                           for p in n.get("properties", [])}.get("level"),
                 "text": text(n)} for n in nodes]

    def screen_reader_view(self):
        """The form's node, the lines of the screen's text, and the live region's text."""
        tree = self.accessibility_tree()
        forms = [n for n in tree if n["role"] == "application"]
        self.assertEqual(len(forms), 1, tree)
        live = [n for n in tree if n["live"] == "polite"]
        self.assertEqual(len(live), 1)
        lines = [n["text"] for n in tree if n["role"] == "paragraph" and n["text"] and
                 n["id"] not in live[0]["children"]]
        return forms[0], lines, live[0]["text"], tree

    def test_screen_readers_get_the_screen_as_text_and_each_result_once(self):
        self.driver.execute_script(
            "window.announced = 0; new MutationObserver(() => window.announced += 1)"
            ".observe(document.getElementById('announce'), {childList: true});")
        form, lines, said, tree = self.screen_reader_view()
        self.assertEqual(form["name"], "ESN converter")
        self.assertEqual([n["role"] for n in tree].count("main"), 1)
        self.assertEqual([(n["role"], n["level"], n["name"]) for n in tree
                          if n["role"] == "heading"], [("heading", 1, "ESN Parvonite")])
        self.assertEqual(lines[:3], ["TACS ESN:00/00/00/00000", "HEX ESN:00000000",
                                     "AMPS ESN:000/00000000"])
        self.assertEqual(said, "")
        self.assertFalse(any("needs a browser" in n["text"] for n in tree), "fallback text")
        # The message line follows the screen, in the page's characters.
        self.wait_for(browser.form_when(f"t.polls >= {POLLS_PER_STEP}"), "the first message")
        _, lines, _, _ = self.screen_reader_view()
        self.assertEqual(lines[3:], ["First message from the served file: \u00a35"])

        steps = [
            ("82BC614E", ["TACS ESN:14/05/06/33468", "HEX ESN:82BC614E", "AMPS ESN:130/12345678"],
             "TACS 14/05/06/33468, HEX 82BC614E, AMPS 130/12345678"),
            ("\ue007" + "25600000000",
             ["TACS ESN:00/00/00/04096", "HEX ESN:BAD ESN!", "AMPS ESN:016/00000000"], "BAD ESN!"),
        ]
        pressed = 0
        for number, (keys, rows, result) in enumerate(steps, 1):
            self.type_keys(keys)
            pressed += len(keys)
            self.wait_form(pressed)
            form, lines, said, _ = self.screen_reader_view()
            self.assertEqual(lines[:3], rows, keys)
            self.assertEqual(said, result, keys)
            self.assertEqual(form["description"], " ".join(lines))
            self.assertEqual(self.driver.execute_script("return window.announced;"), number,
                             "one announcement a result, none a key")

        # Message steps announce nothing.
        self.wait_for(browser.form_when(f"t.polls >= {2 * POLLS_PER_STEP}"), "the second message")
        _, lines, said, _ = self.screen_reader_view()
        self.assertEqual(lines[3], "Second, with a comma")
        self.assertEqual(said, "BAD ESN!")
        self.assertEqual(self.driver.execute_script("return window.announced;"), 2)

    def test_without_webassembly_only_the_fallback_shows(self):
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": "delete window.WebAssembly;"})
        try:
            self.driver.get(self.base)
            fallback = self.driver.find_element(By.ID, "fallback")
            self.assertTrue(fallback.is_displayed())
            self.assertEqual(fallback.text,
                             "The converter needs a browser with JavaScript and WebAssembly.")
            for element_id in ("screen", "keypad"):
                self.assertFalse(self.driver.find_element(By.ID, element_id).is_displayed())
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": script["identifier"]})
        # The program's glue says why it stopped; nothing else complains.
        errors = browser.page_errors(self.driver)
        self.assertTrue(all("wasm" in e["message"] or "WebAssembly" in e["message"]
                            for e in errors), errors)

    def test_policy_refuses_inline_script_and_style(self):
        description = self.driver.find_element(By.CSS_SELECTOR, "meta[name=description]")
        self.assertGreater(len(description.get_attribute("content")), 50)
        refused = self.driver.execute_script("""
            window.inlineRan = false;
            const refused = [];
            document.addEventListener('securitypolicyviolation', e => refused.push(e.violatedDirective));
            const script = document.createElement('script');
            script.textContent = 'window.inlineRan = true;';
            document.head.append(script);
            const styled = document.createElement('p');
            styled.innerHTML = '<span style="color: rgb(255, 0, 0)">x</span>';
            document.querySelector('main').append(styled);
            const color = getComputedStyle(styled.firstChild).color;
            return new Promise(resolve => setTimeout(
                () => resolve([window.inlineRan, color, refused.sort()]), 100));
        """)
        self.assertEqual(refused[0], False, "inline script ran")
        self.assertNotEqual(refused[1], "rgb(255, 0, 0)", "inline style applied")
        self.assertEqual(refused[2], ["script-src-elem", "style-src-attr"])
        errors = browser.page_errors(self.driver)  # the refusals, reported by the browser
        self.assertEqual(len(errors), 2, errors)


if __name__ == "__main__":
    browser.main("index.html", "screenshot", "published_site")
