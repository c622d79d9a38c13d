# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The converter's page in headless Chromium as its sound starts: the first tap of a touch screen
sounds, and an audio clock that stands still after the context starts neither stalls the page
nor bunches the tones of keys typed meanwhile.

The test wraps the page's AudioContext before any of the page's scripts run: every oscillator
started is logged with where it really starts on the page's clock (performance.now, in seconds),
and once armed the context's currentTime reads as standing still for a while after it first
runs, as a real sound device's may.

Usage: sound_start_test.py SITE_DIR (run by CTest under Debian's /usr/bin/python3)."""

import time

from selenium.webdriver.common.action_chains import ActionChains

import browser

WRAP_AUDIO = """
(() => {
  const proto = BaseAudioContext.prototype;
  const clock = Object.getOwnPropertyDescriptor(proto, 'currentTime').get;
  window.toneLog = [];
  window.keyLog = [];
  window.stallFor = 0;  // seconds the clock stands still from its first read while running
  let stall = null;
  addEventListener('keydown', (e) => keyLog.push(e.timeStamp / 1000), true);
  addEventListener('touchend', (e) => keyLog.push(e.timeStamp / 1000), true);
  // The clock as a sound device that starts late shows it: standing still from its first read
  // while running, for stallFor, then running on from where it stood.
  const shown = (context) => {
    const now = clock.call(context);
    if (context.state === 'running' && stall === null && window.stallFor > 0) {
      stall = {at: now, until: performance.now() / 1000 + window.stallFor, lag: window.stallFor};
      window.stallUntil = stall.until;
    }
    if (stall === null) {
      return now;
    }
    return performance.now() / 1000 < stall.until ? stall.at : now - stall.lag;
  };
  Object.defineProperty(proto, 'currentTime', {
    configurable: true,
    get() {
      return shown(this);
    }
  });
  const createOscillator = proto.createOscillator;
  proto.createOscillator = function() {
    const osc = createOscillator.call(this);
    const context = this;
    const start = osc.start;
    osc.start = function(when = 0) {
      // Where it starts on the page's clock, as the clock shown runs: an oscillator started in
      // the context's past starts at once, one started while the clock stands still once it
      // runs again.
      const page = performance.now() / 1000;
      const held = stall !== null && page < stall.until;
      toneLog.push({freq: osc.frequency.value, asked: page,
                    page: held ? stall.until + Math.max(when - stall.at, 0) :
                      page + Math.max(when - shown(context), 0)});
      return start.apply(osc, arguments);
    };
    return osc;
  };
})();
"""

# A key's tone starts the page's lead (20 ms) after the key, on a loaded machine somewhat later;
# a tone bunched with others, or held for a stalled clock, starts far later.
ON_TIME_S = 0.15


class SoundStartTest(browser.BrowserTest):
    fresh_per_test = True

    def setUp(self):
        super().setUp()
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WRAP_AUDIO})

    def key_tones(self):
        """[(key time, its tone's start)] on the page's clock, for each key whose tone sounded:
        a tone belongs to the last key before it was scheduled."""
        keys, tones = self.driver.execute_script("return [window.keyLog, window.toneLog];")
        found = []
        for tone in tones:
            before = [k for k in keys if k <= tone["asked"]]
            if before and (not found or found[-1][0] != before[-1]):
                found.append((before[-1], tone["page"]))
        return found

    def test_the_first_touch_tap_sounds(self):
        self.emulate(browser.PHONE)
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 1})
        self.driver.get(self.base)
        self.wait_form(0)
        box = self.driver.execute_script(
            "const b = document.getElementById('key-5').getBoundingClientRect();"
            "return [b.left + b.width / 2, b.top + b.height / 2];")
        point = [{"x": box[0], "y": box[1]}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": point})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})
        self.wait_form(1)
        self.wait_for("return window.toneLog.length > 0;", "the first tap's tone")
        ((tapped, started),) = self.key_tones()
        self.assertLess(started - tapped, 0.3 + ON_TIME_S, "the first tap's tone came late")
        self.assertEqual(self.driver.execute_script("return Module.webTest.audio.state;"),
                         "running")

    def test_a_stalled_audio_clock_keeps_keys_apart(self):
        stall_s, gap_s, keys = 1.6, 0.3, "1234567"
        self.driver.get(self.base)
        self.wait_form(0)
        self.driver.execute_script(f"window.stallFor = {stall_s};")
        self.start_sound()
        # The page's clock goes on with time while the audio clock stands still.
        clocks = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const [page, clock] = [performance.now() / 1000, Module.webTest.clock()];
            setTimeout(() => done([performance.now() / 1000 - page,
                                   Module.webTest.clock() - clock, window.stallUntil - page]),
                       300);""")
        self.assertGreater(clocks[2], 0, "the clock no longer stood still")
        self.assertAlmostEqual(clocks[1], clocks[0], delta=0.05, msg="the page's clock stalled")
        actions = ActionChains(self.driver)
        for key in keys:
            actions.send_keys(key).pause(gap_s)
        actions.perform()
        self.wait_form(len(keys))
        time.sleep(0.5)  # the last tone starts
        sounded = self.key_tones()
        key_times, until, logged, scheduled, pending_s = self.driver.execute_script(
            "return [window.keyLog, window.stallUntil, window.toneLog, Module.webTest.tones,"
            " Module.web.pendingLimit];")
        # Each tone as the tone queue put it on the page's clock and where it really started.
        self.assertEqual(len(logged), len(scheduled))
        tones = [(tone["queueStart"], log["page"]) for tone, log in zip(scheduled, logged)]
        shown = f"the clock ran again at {until:.3f}\n" + "\n".join(
            f"queued for {q:.3f}, started at {t:.3f}" for q, t in tones)
        # Every tone started where the queue put it, or, queued in the moment before the clock
        # ran again, as it ran again; none queued earlier sounded, bunched with the others.
        # Where the keys fall against that moment is the machine's to decide.
        for queued_at, started_at in tones:
            self.assertGreaterEqual(started_at, queued_at, shown)
            if queued_at < until:
                self.assertLessEqual(until - queued_at, pending_s + ON_TIME_S,
                                     "a tone of the stall sounded:\n" + shown)
                self.assertLess(started_at - until, ON_TIME_S, "a held tone came late:\n" + shown)
            else:
                self.assertLess(started_at - queued_at, ON_TIME_S, "a tone came late:\n" + shown)
        # Once the clock runs the keys sound: those typed after the stall at least.
        after = [k for k in key_times if k > until + 0.1]
        self.assertGreater(len(after), 0, "no key after the stall: the test typed too fast")
        self.assertLessEqual(set(after), {k for k, _ in sounded}, shown)


if __name__ == "__main__":
    browser.main("index.html")
