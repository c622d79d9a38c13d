# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The converter's page in headless Chromium when its main thread is held while tones are queued:
a tone whose start has passed by the time it is scheduled still sounds for its whole length, and
the tones after it follow it without overlap.

The test wraps the page's AudioContext before any of the page's scripts run, so that it sees only
what the page asks of the Web Audio API: every oscillator's start and stop, and when the context
really starts it (an oscillator started in the context's past starts at once). The hold is made
in the context's clock: once armed, each read of currentTime holds the thread for longer than the
page's lead before it returns, as when the page stalls between reading its clock and scheduling
the tone, and returns a time a little behind the context's own, as a clock read a buffer before
the one that plays is: a late tone must still be given its lead.

Usage: tone_stall_test.py SITE_DIR (run by CTest under Debian's /usr/bin/python3)."""

from selenium.webdriver.common.action_chains import ActionChains

import browser

# The hold before each read of the clock: the page reads it at least twice between queueing a
# tone and scheduling it, which then puts the tone's start 2 * 40 - 20 ms (its lead) or more
# into the context's past.
HOLD_MS = 40


def tone_s(length):
    """How long the tone queue makes a tone of the given length: u + u // 2 timer periods."""
    u = round(length * 22)
    return (u + u // 2) * 2048 / 1193180


# The tones an entry's last digit plays: its key tone and the two completion tones.
KEY_TONE_S, FIRST_DONE_S, SECOND_DONE_S = tone_s(0.5), tone_s(2), tone_s(3)

# How far behind the context's clock the time is that the page reads during the hold: less
# than the page's lead (20 ms), which a late tone is given after the time it read.
STALE_MS = 10

WRAP_AUDIO = """
(() => {
  const STALE_MS = %d;
  const proto = BaseAudioContext.prototype;
  const clock = Object.getOwnPropertyDescriptor(proto, 'currentTime').get;
  const log = [];
  let hold = {after: -1, ms: 0};
  let holdMs = 0;
  window.toneLog = log;
  // From the start of oscillator `after` (counted from 1) to that of the next, the page's thread
  // is held for ms before each read of the clock: whatever the page read before has passed by
  // that much, as when the page stalls between reading its clock and scheduling a tone.
  window.holdClock = (after, ms) => { hold = {after, ms}; };
  // While armed, a read of the clock holds the thread first, so that the tone is late, and
  // gives a time STALE_MS behind the context's own, as a clock read a buffer before the one that
  // plays is; what the log records is the context's own clock.
  Object.defineProperty(proto, 'currentTime', {
    configurable: true,
    get() {
      const until = performance.now() + holdMs;
      while (performance.now() < until) {
        // held: nothing else of the page runs
      }
      const time = clock.call(this);
      return holdMs > 0 ? Math.max(0, time - STALE_MS / 1000) : time;
    }
  });
  const createOscillator = proto.createOscillator;
  proto.createOscillator = function() {
    const osc = createOscillator.call(this);
    const context = this;
    const start = osc.start;
    const stop = osc.stop;
    let entry = null;
    osc.start = function(when = 0) {
      // An oscillator started in the context's past starts at once.
      entry = {freq: osc.frequency.value, when, played: Math.max(when, clock.call(context)),
               stop: null, rate: context.sampleRate};
      log.push(entry);
      holdMs = log.length === hold.after ? hold.ms : 0;
      return start.apply(osc, arguments);
    };
    osc.stop = function(when = 0) {
      if (entry !== null && entry.stop === null) {
        entry.stop = Math.max(when, clock.call(context));
      }
      return stop.apply(osc, arguments);
    };
    return osc;
  };
})();
""" % STALE_MS


class ToneStallTest(browser.BrowserTest):
    tones = None  # what the page played, once for every test
    errors = []

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WRAP_AUDIO})

    def wait_silent(self):
        """Until every tone the page started has ended on the context's clock."""
        self.wait_for("const c = Module.webTest.audio; return window.toneLog.every("
                      "t => t.stop !== null && t.stop < c.currentTime);", "the tones to end")

    def play_entry_with_a_stall(self):
        """The tones of an entry's last digit, with the page held after its key tone started."""
        self.driver.get(self.base)
        self.wait_form(0)
        self.start_sound()
        ActionChains(self.driver).send_keys("82bc614").perform()
        self.wait_form(7)
        self.wait_silent()
        before = self.driver.execute_script("return window.toneLog.length;")
        # The eighth digit completes the entry: its key tone, then the two completion tones,
        # queued together once the key tone has started; the page is held while it queues them.
        self.driver.execute_script(f"window.holdClock({before + 1}, {HOLD_MS});")
        ActionChains(self.driver).send_keys("e").perform()
        self.wait_form(8)
        self.wait_silent()
        ToneStallTest.errors = browser.page_errors(self.driver)
        return self.driver.execute_script("return window.toneLog;")[before:]

    def setUp(self):
        super().setUp()
        if ToneStallTest.tones is None:
            ToneStallTest.tones = self.play_entry_with_a_stall()
        self.assertEqual(self.errors, [])
        self.shown = "\n".join(f"{t['freq']:.0f} Hz asked at {t['when']:.4f}, played "
                               f"{t['played']:.4f} to {t['stop']:.4f}" for t in self.tones)
        self.assertEqual([round(t["freq"]) for t in self.tones][1:], [1000, 2000], self.shown)
        self.key, self.first, self.second = self.tones
        # The first completion tone was queued to follow the key tone directly.
        self.assertGreater(self.first["played"], self.key["stop"] + 0.01,
                           "the hold did not make the first completion tone late:\n" + self.shown)
        # An oscillator starts on a render quantum: it may begin that much after it was asked to.
        self.quantum = 128 / self.key["rate"] + 1e-6

    def test_a_tone_whose_start_passed_sounds_whole(self):
        for tone, length in ((self.key, KEY_TONE_S), (self.first, FIRST_DONE_S),
                             (self.second, SECOND_DONE_S)):
            with self.subTest(freq=tone["freq"]):
                self.assertAlmostEqual(tone["stop"] - tone["played"], length, delta=self.quantum,
                                       msg="a tone did not sound whole:\n" + self.shown)
        self.assertGreaterEqual(self.first["played"], self.key["stop"] - 1e-6, self.shown)

    # The tones queued behind a late one start where it ends, not where they were first meant to.
    def test_the_tone_after_the_late_one_follows_it(self):
        self.assertGreaterEqual(self.second["played"], self.first["stop"] - 1e-6,
                                "the tone after the late one overlaps it:\n" + self.shown)
        self.assertAlmostEqual(self.second["played"], self.first["stop"], delta=self.quantum,
                               msg="a gap after the late tone:\n" + self.shown)


if __name__ == "__main__":
    browser.main("index.html")
