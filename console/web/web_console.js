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
//   clock()     the program's clock, in seconds: the page's (performance.now)
//   audio       the page's AudioContext, null until a user's gesture has made one
//   lead        how long after it was queued a tone starts on the context's clock, in seconds
//   tones       the last 1000 tones scheduled on the context, oldest first: {freq, type, gain,
//               start, stop (the context's clock), queueStart, queueStop (the tone queue's),
//               scheduledAt (the context's clock when it was scheduled), queuedAt (the
//               program's then)}
//   draws       how often the canvas was drawn; formAt and lastDrawAt: when it was drawn first
//               and last, on performance.now()
//   ended       true once the program has ended
//
// The program's clock is the page's, never the audio device's: a sound device may hold the
// context's clock still for a second or more after it starts, and the entry loop and the message
// line must not stall with it. Tones are mapped onto the context's clock once it is seen to move;
// while it stands still they are dropped, as before the sound runs, and those of the moment
// before it runs (the first key's) are played once it does.

mergeInto(LibraryManager.library, {
  web_console_init: function () {
    const w = {
      audio: null,
      gain: null,
      // The context's clock is the page's less offset, while synced.
      synced: false,
      offset: 0,
      seen: null, // the context's clock when last seen to change, and the page's then
      // The context's clock standing still this long is stalled (it moves every few ms).
      stallLimit: 0.2,
      // Drifting apart by more than this, the two clocks are matched again.
      resyncLimit: 0.1,
      // Tones start this far after they were queued, so that none is scheduled in the past.
      lead: 0.02,
      lastStop: 0, // where the last scheduled tone ends
      playing: new Set(),
      wake: null,
      ended: false,
      audioPending: false,
      // Tones queued while the context's clock did not run, played when it starts if they were
      // queued at most pendingLimit before; older ones are dropped, never bunched.
      pending: [],
      pendingLimit: 0.3,
      watcher: null
    };
    Module.web = w;
    // A browser lets an AudioContext run only after a user gesture: the first key or click
    // creates it, or resumes it when the browser suspended it. Making one takes long enough to
    // hold up a frame, so it is made after the frame that shows the key's result.
    w.startAudio = () => {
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
        }
        // Some browsers make the context suspended even in a gesture's wake: asked at once.
        if (w.audio.state === 'suspended') {
          w.audio.resume().catch(() => {});
        }
        w.watchUntilSynced();
      } catch {
        // No sound: the tones keep their timing silently.
      }
    };
    w.gesture = (event) => {
      // Esc is no gesture to a browser: a context made then would stay suspended, with a warning.
      const active = !navigator.userActivation || navigator.userActivation.isActive;
      const escape = event.type === 'keydown' && event.key === 'Escape';
      if (w.ended || !active || escape || w.audioPending ||
          (w.audio !== null && w.audio.state !== 'suspended')) {
        return;
      }
      w.audioPending = true;
      requestAnimationFrame(() => {
        setTimeout(() => {
          w.audioPending = false;
          w.startAudio();
        }, 0);
      });
    };
    // The events that count as a user's activation in browsers (a touch's pointerdown does
    // not; its touchend and click do).
    w.gestures = ['keydown', 'pointerup', 'touchend', 'click'];
    w.gestures.forEach((type) => {
      window.addEventListener(type, w.gesture, true);
    });
    // Watches the context's clock against the page's: synced once it is seen to move (the
    // offset taken then, and again only when the two drift apart), no longer synced once it has
    // stood still for stallLimit.
    w.watchAudio = (page) => {
      if (w.audio === null || w.audio.state !== 'running') {
        w.synced = false;
        w.seen = null;
        return;
      }
      const context = w.audio.currentTime;
      if (w.seen === null) {
        w.seen = {context: context, page: page};
      } else if (context !== w.seen.context) {
        w.seen = {context: context, page: page};
        if (!w.synced || Math.abs(page - context - w.offset) > w.resyncLimit) {
          w.offset = page - context;
          w.synced = true;
          w.playPending(page);
        }
      } else if (w.synced && page - w.seen.page > w.stallLimit) {
        w.synced = false;
        w.watchUntilSynced();
      }
    };
    // Schedules a tone queued for start_s to stop_s on the program's clock.
    w.play = (freq_hz, start_s, stop_s) => {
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
      osc.onended = () => {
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
        scheduledAt: at,
        queuedAt: performance.now() / 1000
      });
#endif
    };
    // Once the context's clock runs: the tones kept for it that are recent enough.
    w.playPending = (page) => {
      const pending = w.pending;
      w.pending = [];
      pending.forEach((tone) => {
        if (tone[1] >= page - w.pendingLimit) {
          w.play(tone[0], tone[1], tone[2]);
        }
      });
    };
    // While the context's clock does not run, it is watched apart from the program, which may
    // be waiting for a key for seconds.
    w.watchUntilSynced = () => {
      if (w.watcher !== null) {
        return;
      }
      w.watcher = setInterval(() => {
        w.now();
        if (w.synced || w.ended || w.audio === null) {
          clearInterval(w.watcher);
          w.watcher = null;
        }
      }, 10);
    };
    // The program's clock in seconds.
    w.now = () => {
      const page = performance.now() / 1000;
      w.watchAudio(page);
      return page;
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
    if (w.synced) {
      w.play(freq_hz, start_s, stop_s);
    } else if (w.audio !== null || w.audioPending) {
      // Kept for the context's clock to start: the first key's tone, queued in the gesture that
      // starts the sound, sounds once it runs.
      if (w.pending.length >= 64) {
        w.pending.shift();
      }
      w.pending.push([freq_hz, start_s, stop_s]);
    }
  },

  web_console_stop_tones: function () {
    const w = Module.web;
    w.playing.forEach((osc) => {
      try {
        osc.stop();
      } catch {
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
    return Asyncify.handleAsync(() => {
      const w = Module.web;
      return new Promise((resolve) => {
        const timer = setTimeout(() => {
          w.wake();
        }, ms);
        w.wake = () => {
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
    w.gestures.forEach((type) => {
      window.removeEventListener(type, w.gesture, true);
    });
    const keypad = document.getElementById('keypad');
    const tools = document.getElementById('tools');
    if (tools) {
      tools.hidden = true; // no form to copy from or paste into, no message line
    }
    if (keypad) {
      keypad.hidden = true;
    }
    const again = document.getElementById('again');
    if (again) {
      again.hidden = false;
      again.focus();
    }
  }
});
