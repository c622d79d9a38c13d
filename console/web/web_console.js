// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The web console's side in the page, linked into the program with --js-library. Its state lives
// in Module.web.
//
// The test interface. A program linked with -jsDPARVONITE_WEB_TEST_INTERFACE=1 (the test site's)
// also keeps Module.webTest, which is what the browser tests and the benchmarks read of it; a
// program linked with 0 (the site that is published) has none of it:
//   pressed     keys that reached the program, counted when each arrives
//   waiting     true while the program waits for a key, with every key so far taken
//   polls       the keyboard polls the program has counted, since startedAt
//   startedAt   when the polls began to be counted, on clock()
//   clock()     the tone clock, in seconds: the AudioContext's while it runs, else the page's
//   audio       the page's AudioContext, null until a user's gesture has made one
//   lead        how long after it was queued a tone starts on the context's clock, in seconds
//   tones       the last 1000 tones scheduled on the context, oldest first: {freq, type, gain,
//               start, stop (the context's clock), queueStart, queueStop (the tone queue's),
//               scheduledAt (the context's clock when it was scheduled)}
//   draws       how often the canvas was drawn; formAt and lastDrawAt: when it was drawn first
//               and last, on performance.now()
//   ended       true once the program has ended

mergeInto(LibraryManager.library, {
  web_console_init: function () {
    const w = {
      audio: null,
      gain: null,
      src: 'perf',
      offset: 0,
      last: 0,
      // Tones start this far after they were queued, so that none is scheduled in the past.
      lead: 0.02,
      lastStop: 0, // where the last scheduled tone ends
      playing: new Set(),
      wake: null,
      ended: false,
      audioPending: false
    };
    Module.web = w;
    // A browser lets an AudioContext run only after a user gesture: the first key or click
    // creates it, or resumes it when the browser suspended it. Making one takes long enough to
    // hold up a frame, so it is made after the frame that shows the key's result.
    w.startAudio = function () {
      try {
        if (w.ended) {
          return;
        }
        if (w.audio === null) {
          const Context = window.AudioContext || window.webkitAudioContext;
          if (!Context) {
            return;
          }
          w.audio = new Context();
          w.gain = w.audio.createGain();
          w.gain.gain.value = 0.25;
          w.gain.connect(w.audio.destination);
        } else if (w.audio.state === 'suspended') {
          w.audio.resume().catch(function () {});
        }
      } catch (e) {
        // No sound: the tones keep their timing silently.
      }
    };
    w.gesture = function (event) {
      // Esc is no gesture to a browser: a context made then would stay suspended, with a warning.
      const active = !navigator.userActivation || navigator.userActivation.isActive;
      const escape = event.type === 'keydown' && event.key === 'Escape';
      if (w.ended || !active || escape || w.audioPending ||
          (w.audio !== null && w.audio.state !== 'suspended')) {
        return;
      }
      w.audioPending = true;
      requestAnimationFrame(function () {
        setTimeout(function () {
          w.audioPending = false;
          w.startAudio();
        }, 0);
      });
    };
    window.addEventListener('keydown', w.gesture, true);
    window.addEventListener('pointerdown', w.gesture, true);
    // The tone clock in seconds: the context's while it runs, else the page's. Whenever the
    // source changes, the offset keeps the clock continuous; it never goes back.
    w.raw = function (src) {
      return src === 'ctx' ? w.audio.currentTime : performance.now() / 1000;
    };
    w.now = function () {
      w.last = Math.max(w.last, w.raw(w.src) + w.offset);
      const src = w.audio !== null && w.audio.state === 'running' ? 'ctx' : 'perf';
      if (src !== w.src) {
        w.offset = w.last - w.raw(src);
        w.src = src;
      }
      return w.last;
    };
#if PARVONITE_WEB_TEST_INTERFACE == 1
    Module.webTest = {
      pressed: 0,
      waiting: false,
      polls: 0,
      startedAt: w.now(),
      clock: w.now,
      get audio() {
        return w.audio;
      },
      lead: w.lead,
      tones: [],
      draws: 0,
      formAt: null,
      lastDrawAt: null,
      get ended() {
        return w.ended;
      }
    };
#endif
  },

  web_console_now: function () {
    return Module.web.now();
  },

  web_console_schedule_tone: function (freq_hz, start_s, stop_s) {
    const w = Module.web;
    w.now();
    if (w.src !== 'ctx') {
      return; // before the context runs the tones are silent
    }
    const context = w.audio;
    const at = context.currentTime;
    let start = start_s - w.offset + w.lead;
    let stop = stop_s - w.offset + w.lead;
    // Never in the context's past, which would cut the tone short: a late tone gets the lead
    // that any tone gets, as the clock read here may already be a buffer behind the one that
    // plays. And never before the tone ahead of it ends, which a late tone moved on would
    // otherwise overlap.
    let floor = w.lastStop;
    if (start < at) {
      floor = Math.max(floor, at + w.lead);
    }
    if (start < floor) {
      stop += floor - start;
      start = floor;
    }
    w.lastStop = stop;
    const osc = context.createOscillator();
    osc.type = 'square';
    osc.frequency.value = freq_hz;
    osc.connect(w.gain);
    osc.start(start);
    osc.stop(stop);
    w.playing.add(osc);
    osc.onended = function () {
      w.playing.delete(osc);
      osc.disconnect();
    };
#if PARVONITE_WEB_TEST_INTERFACE == 1
    const tones = Module.webTest.tones;
    if (tones.length >= 1000) {
      tones.shift();
    }
    tones.push({
      freq: freq_hz,
      type: osc.type,
      gain: w.gain.gain.value,
      start: start,
      stop: stop,
      queueStart: start_s,
      queueStop: stop_s,
      scheduledAt: at
    });
#endif
  },

  web_console_stop_tones: function () {
    const w = Module.web;
    w.playing.forEach(function (osc) {
      try {
        osc.stop();
      } catch (e) {
        // never started: nothing to stop
      }
      osc.disconnect();
    });
    w.playing.clear();
    w.lastStop = 0;
  },

  // Resolves after ms, or at once when a key comes (web_console_wake). The program yields to the
  // browser meanwhile (Asyncify).
  web_console_wait__deps: ['$Asyncify'],
  web_console_wait: function (ms, for_key) {
    return Asyncify.handleAsync(function () {
      const w = Module.web;
      return new Promise(function (resolve) {
        const timer = setTimeout(function () {
          w.wake();
        }, ms);
        w.wake = function () {
          clearTimeout(timer);
          w.wake = null;
#if PARVONITE_WEB_TEST_INTERFACE == 1
          Module.webTest.waiting = false;
#endif
          resolve();
        };
#if PARVONITE_WEB_TEST_INTERFACE == 1
        Module.webTest.waiting = for_key !== 0;
#endif
      });
    });
  },

  web_console_wake: function () {
    const w = Module.web;
#if PARVONITE_WEB_TEST_INTERFACE == 1
    Module.webTest.pressed += 1;
    Module.webTest.waiting = false;
#endif
    if (w.wake) {
      w.wake(); // the waiting program resumes after this handler, never inside it
    }
  },

  // Only the test interface counts them.
  web_console_count_polls: function (polls) {
#if PARVONITE_WEB_TEST_INTERFACE == 1
    Module.webTest.polls += polls;
#endif
  },

  // Whether a keydown belongs to the form: only while the page itself or the form's canvas has
  // the focus. A focused link, button or text field keeps its keys, so that Enter follows the
  // link or presses the button once, as on any page.
  web_console_form_has_focus: function () {
    const focused = document.activeElement;
    const page = focused === null || focused === document.body ||
                 focused === document.documentElement;
    return page || focused.id === 'screen' ? 1 : 0;
  },

  web_console_draw: function (rgba, width_px, height_px) {
    const w = Module.web;
    if (!w.canvas) {
      w.canvas = document.getElementById('screen');
      w.context2d = w.canvas.getContext('2d', {alpha: false});
    }
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width_px * height_px * 4);
    w.context2d.putImageData(new ImageData(bytes, width_px, height_px), 0, 0);
    if (height_px < w.canvas.height) { // text mode is shorter: black below it
      w.context2d.fillStyle = '#000';
      w.context2d.fillRect(0, height_px, w.canvas.width, w.canvas.height - height_px);
    }
#if PARVONITE_WEB_TEST_INTERFACE == 1
    const test = Module.webTest;
    test.draws += 1;
    test.lastDrawAt = performance.now();
    if (test.formAt === null) {
      test.formAt = test.lastDrawAt;
    }
#endif
  },

  web_console_finished: function () {
    const w = Module.web;
    w.ended = true;
    window.removeEventListener('keydown', w.gesture, true);
    window.removeEventListener('pointerdown', w.gesture, true);
    const keypad = document.getElementById('keypad');
    if (keypad) {
      keypad.hidden = true;
      window.dispatchEvent(new Event('resize')); // the screen may grow into its room
    }
    const again = document.getElementById('again');
    if (again) {
      again.hidden = false;
      again.focus();
    }
  }
});
