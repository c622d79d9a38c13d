# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""A small WebDriver BiDi client for Debian's firefox-esr, which has no geckodriver packaged: the
browser started headless with its remote-debugging port, driven over one WebSocket
(python3-websocket). Only what the browser tests use: navigating, evaluating a script, and
keyboard and pointer actions."""

import itertools
import json
import os
import re
import shutil
import subprocess
import threading
import time

import websocket


class BidiError(RuntimeError):
    pass


def find_firefox():
    """Firefox from PARVONITE_FIREFOX, else firefox-esr or firefox on the PATH; None without."""
    return (os.environ.get("PARVONITE_FIREFOX") or shutil.which("firefox-esr") or
            shutil.which("firefox"))


# Preferences of a profile that reaches nothing but the test's server and lets a page sound
# without a gesture, as the Chromium tests' flags do.
PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False,
    "media.autoplay.default": 0,
    "media.autoplay.block-webaudio": False,
    # No sound device here: the mock audio backend, whose clock runs as a real one does.
    "media.cubeb.force_mock_context": True,
}


class Firefox:
    """A headless Firefox with a fresh profile in profile_dir, and one session on it."""

    def __init__(self, profile_dir, width=1400, height=1000, timeout_s=60):
        os.makedirs(profile_dir, exist_ok=True)
        with open(os.path.join(profile_dir, "user.js"), "w", encoding="utf-8") as file:
            for name, value in PREFS.items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self._process = subprocess.Popen(
            [find_firefox(), "--headless", "--no-remote", "--profile", profile_dir,
             "--remote-debugging-port", "0", f"--width={width}", f"--height={height}",
             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True)
        self._ids = itertools.count(1)
        self._answers = {}
        self._events = []
        self._lock = threading.Condition()
        self.timeout_s = timeout_s
        try:
            self._socket = websocket.create_connection(self._address() + "/session",
                                                       timeout=timeout_s,
                                                       suppress_origin=True)
            threading.Thread(target=self._read, daemon=True).start()
            self.send("session.new", {"capabilities": {}})
            tree = self.send("browsingContext.getTree", {})
            self.context = tree["contexts"][0]["context"]
        except Exception:
            self.quit()
            raise

    def _address(self):
        """The WebSocket address that Firefox prints once it listens."""
        deadline = time.monotonic() + self.timeout_s
        for line in self._process.stderr:
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
            if found:
                # The rest of what it says is read and dropped, so that it never blocks.
                threading.Thread(target=lambda: [None for _ in self._process.stderr],
                                 daemon=True).start()
                return found.group(1)
            if time.monotonic() > deadline:
                break
        raise BidiError("firefox did not open its remote-debugging port")

    def _read(self):
        while True:
            try:
                message = json.loads(self._socket.recv())
            except Exception:  # the socket closed: whoever waits times out
                return
            with self._lock:
                if "id" in message:
                    self._answers[message["id"]] = message
                else:
                    self._events.append(message)
                self._lock.notify_all()

    def send(self, method, params):
        """Sends a command and returns its result; a BiDi error raises BidiError."""
        number = next(self._ids)
        self._socket.send(json.dumps({"id": number, "method": method, "params": params}))
        deadline = time.monotonic() + self.timeout_s
        with self._lock:
            while number not in self._answers:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BidiError(f"{method}: no answer in {self.timeout_s} s")
                self._lock.wait(left)
            answer = self._answers.pop(number)
        if answer.get("type") == "error":
            raise BidiError(f"{method}: {answer.get('error')}: {answer.get('message')}")
        return answer["result"]

    def navigate(self, url):
        self.send("browsingContext.navigate", {"context": self.context, "url": url,
                                               "wait": "complete"})

    def reload(self):
        self.send("browsingContext.reload", {"context": self.context, "wait": "complete"})

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (awaited when a promise), through
        JSON: whatever JSON.stringify gives for it."""
        result = self.send("script.evaluate", {
            "expression": f"(async () => JSON.stringify(await ({expression})))()",
            "target": {"context": self.context}, "awaitPromise": True,
            "resultOwnership": "none"})
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise BidiError(f"script: {details.get('text')}")
        value = result["result"]
        return None if value.get("type") == "undefined" else json.loads(value["value"])

    def wait_for(self, expression, what, timeout_s=30):
        """Until expression is true in the page; returns its value."""
        deadline = time.monotonic() + timeout_s
        while True:
            try:
                value = self.evaluate(expression)
            except BidiError:
                value = None  # a page between two documents
            if value:
                return value
            if time.monotonic() > deadline:
                raise BidiError(f"timed out waiting for {what}; last: {value!r}")
            time.sleep(0.05)

    def type_keys(self, text):
        keys = []
        for ch in text:
            keys += [{"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch}]
        self.send("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": keys}]})

    def tap(self, x, y, pointer="touch"):
        """A tap (or with pointer "mouse", a click) at x, y CSS pixels of the viewport."""
        self.send("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": pointer, "parameters": {"pointerType": pointer},
             "actions": [{"type": "pointerMove", "x": round(x), "y": round(y)},
                         {"type": "pointerDown", "button": 0},
                         {"type": "pointerUp", "button": 0}]}]})
        self.send("input.releaseActions", {"context": self.context})

    def quit(self):
        try:
            if getattr(self, "_socket", None) is not None:
                try:
                    self._socket.send(json.dumps({"id": next(self._ids), "method":
                                                  "browser.close", "params": {}}))
                except Exception:
                    pass
                self._socket.close()
        finally:
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
            self._process.stderr.close()
