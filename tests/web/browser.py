# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Test support for the web pages: the site served on 127.0.0.1 and a headless Chromium driving
it, with everything the page logs collected; the base of every browser test, with its set-up and
its waits, and the main that runs a test program. Runs under Debian's /usr/bin/python3, whose
Selenium drives Debian's chromium through chromium-driver."""

import base64
import contextlib
import functools
import http.server
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def send_head(self):
        # Every file whole, never "304 Not Modified": the base class compares times to the
        # second, and a test that rewrites a file within the second would be sent the old one.
        del self.headers["If-Modified-Since"]
        return super().send_head()


@contextlib.contextmanager
def serve(site_dir):
    """Serves site_dir on a free port of 127.0.0.1; yields (base_url, requested_paths)."""
    with Site(site_dir) as site:
        yield site.base, site.requests


# ctest's SKIP_RETURN_CODE for the browser tests.
SKIP_CODE = 77


def require_site(site_dir, page):
    """Ends the run as skipped, saying why, when the web preset has not built the site."""
    if not os.path.isfile(os.path.join(site_dir, page)):
        print(f"skipped: no {page} in {site_dir}: the web site is not built "
              "(cmake --preset web && cmake --build --preset web)", flush=True)
        sys.exit(SKIP_CODE)


def find_chromium():
    """Chromium from PARVONITE_CHROMIUM, else the PATH."""
    configured = os.environ.get("PARVONITE_CHROMIUM")
    found = configured or shutil.which("chromium") or shutil.which("chromium-browser")
    if not found:
        raise RuntimeError("chromium not found: install Debian's chromium or set PARVONITE_CHROMIUM")
    return found


def start_chromium(user_data_dir, width=1400, height=1000, extra_flags=()):
    """A headless Chromium with a fresh profile that reaches nothing but the test's server;
    extra_flags are added to its command line (a fake camera, say)."""
    options = webdriver.ChromeOptions()
    options.binary_location = find_chromium()
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--autoplay-policy=no-user-gesture-required",
                 f"--window-size={width},{height}", f"--user-data-dir={user_data_dir}",
                 *extra_flags):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver_path = os.environ.get("PARVONITE_CHROMEDRIVER") or shutil.which("chromedriver")
    service = Service(executable_path=driver_path) if driver_path else Service()
    return webdriver.Chrome(service=service, options=options)


def page_errors(driver):
    """What the page logged as errors or warnings since the last call."""
    return [entry for entry in driver.get_log("browser")
            if entry.get("level") in ("SEVERE", "WARNING")]


class Site:
    """A copy's worth of control over how the site is served, as a context manager: every path
    asked for is recorded, headers can be sent with every file (a host's policy), the host can be
    cut off, answering nothing, as with no network at all, and a path can be given an answer of
    its own (answers: path -> function of the request handler), such as hold() or send()."""

    def __init__(self, site_dir, headers=None):
        self.site_dir = os.fspath(site_dir)
        self.headers = dict(headers or {})
        self.offline = False
        self.answers = {}
        self.requests = []  # every path asked for while online
        self.refused = []   # and while offline
        self.base = None
        self._server = None
        self._closing = threading.Event()

    def hold(self, handler):
        """An answer that never comes: the connection is taken and held open until the server
        stops, as behind a weak signal or a stalled proxy."""
        self._closing.wait()
        handler.close_connection = True

    @staticmethod
    def send(status, headers=(), body=b"", delay_s=0.0):
        """An answer of its own: status, headers and body, after delay_s."""
        def answer(handler):
            time.sleep(delay_s)
            handler.send_response(status)
            for name, value in headers:
                handler.send_header(name, value)
            handler.send_header("Content-Length", str(len(body)))
            handler.end_headers()
            try:
                handler.wfile.write(body)
            except OSError:
                pass  # the browser has stopped reading, as it may
        return answer

    def __enter__(self):
        site = self
        self._closing.clear()

        class Handler(_QuietHandler):
            def do_GET(self):
                if site.offline:
                    site.refused.append(self.path)
                    self.close_connection = True  # no answer: the browser sees a network error
                    return
                site.requests.append(self.path)
                answer = site.answers.get(self.path.split("?")[0])
                if answer is not None:
                    answer(self)
                    return
                super().do_GET()

            def end_headers(self):
                for name, value in site.headers.items():
                    self.send_header(name, value)
                super().end_headers()

        handler = functools.partial(Handler, directory=self.site_dir)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self._server.server_address[1]}/"
        return self

    def __exit__(self, *exc):
        self._closing.set()
        self._server.shutdown()
        self._server.server_close()


# Generous: waits bound a loaded machine's wall clock, never the pages' own timing.
WAIT_S = 30

# What a page of the site may ask the host for while offline, refused without harm: the message
# file, which the worker asks the network for first, and the worker's own script, which the
# browser checks for a new version a second after a navigation that the worker answered (later on
# a loaded machine, so within a test's offline part).
OFFLINE_ASKED = {"/kesmit", "/service-worker.js"}

# A phone upright: 360 x 740 CSS pixels, 3 device pixels to the CSS pixel (BrowserTest.emulate).
PHONE = {"width": 360, "height": 740, "deviceScaleFactor": 3, "mobile": True}


def save_top_of_page(driver, path, width_px, height_px):
    """Writes the top width_px x height_px CSS pixels of the page, beyond the window too, as a
    PNG at one device pixel each (for the docs' pictures)."""
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": width_px, "height": height_px, "scale": 1}})
    with open(path, "wb") as file:
        file.write(base64.b64decode(shot["data"]))


# The pages' states that tests wait for.
IDENTIFIERS_READY = ("const c = document.getElementById('counts');"
                     "return c !== null && c.textContent.startsWith('No identifiers yet');")
DOWNLOADS_READY = ("return ['download-csv', 'download-json'].every("
                   "(id) => document.getElementById(id).href !== '');")


def form_when(condition):
    """A script true once the form page's program runs and condition, JavaScript over t (the
    program's test interface, Module.webTest: see console/web/web_console.js), holds. Only the
    test site's program has that interface."""
    return ("const t = typeof Module === 'undefined' ? undefined : Module.webTest;"
            f"return t !== undefined && ({condition});")


# A name that carries a digest of the file's bytes (page.0123456789abcdef.js), as the build names
# the form page's scripts: groups 1 and 2 make the name without it.
VERSIONED = re.compile(r"^(.*)\.[0-9a-f]{16}(\.[a-z]+)$")


def site_file(site_dir, name):
    """The path in site_dir of the file that the build names name, versioned or not."""
    stem, ext = os.path.splitext(name)
    found = [other for other in os.listdir(site_dir)
             if (match := VERSIONED.match(other)) and match.group(1, 2) == (stem, ext)]
    if found:
        assert len(found) == 1, found
        return os.path.join(site_dir, found[0])
    return os.path.join(site_dir, name)


# The form page's program files as this load's resource timing lists them, [name without its
# digest, initiator, start in ms], with when the program's console started (ms): what was asked
# for before the program ran.
FORM_FILES = """
const ours = ['parvonite.js', 'parvonite.wasm', 'kesmit'];
return {entries: performance.getEntriesByType('resource')
          .map((e) => [new URL(e.name).pathname.split('/').pop()
                         .replace(/\\.[0-9a-f]{16}(\\.[a-z]+)$/, '$1'),
                       e.initiatorType, e.startTime])
          .filter(([name]) => ours.includes(name)),
        started: Module.webTest.startedAt * 1000};
"""


def form_idle(pressed):
    """A script true once the form page's program has taken pressed keys and waits for the next."""
    return form_when(f"t.pressed === {pressed} && t.waiting")


class BrowserTest(unittest.TestCase):
    """One served site and one headless Chromium with a fresh profile, for the whole class or,
    with fresh_per_test, for each test; a test fails when the page logged an error or a warning
    that it did not read itself. main() sets site_dir and tools."""

    site_dir = None  # the built site
    tools = {}  # the further paths of the command line, by the names given to main()
    copy_site = False  # serve a copy that the tests may change, in self.site
    fresh_per_test = False
    chromium_flags = ()  # added to Chromium's command line (a fake camera, say)

    @classmethod
    def setUpClass(cls):
        if not cls.fresh_per_test:
            cls._open(cls, cls.addClassCleanup)

    def setUp(self):
        if self.fresh_per_test:
            self._open(self, self.addCleanup)

    def tearDown(self):
        self.clear_emulation()
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        self.assertEqual(page_errors(self.driver), [])

    @staticmethod
    def _open(owner, cleanup):
        """The site, its server and the browser, as attributes of owner (the class or a test),
        ended by cleanup in the reverse order."""
        tmp = tempfile.TemporaryDirectory()
        cleanup(tmp.cleanup)
        owner.tmp = tmp.name
        owner.site = owner.site_dir
        if owner.copy_site:
            owner.site = os.path.join(tmp.name, "site")
            shutil.copytree(owner.site_dir, owner.site)
        owner.host = Site(owner.site)
        owner.host.__enter__()
        cleanup(owner.host.__exit__, None, None, None)
        owner.base, owner.requests = owner.host.base, owner.host.requests
        owner.driver = start_chromium(os.path.join(tmp.name, "profile"),
                                      extra_flags=owner.chromium_flags)
        cleanup(owner.driver.quit)
        owner.driver.set_script_timeout(WAIT_S)

    def wait_for(self, condition, what, timeout=WAIT_S, explain=None):
        """Until condition (a script run in the page, or a function) gives something true, which
        is returned; else the test fails, saying what it waited for and, from explain (a
        function), what there was instead."""
        deadline = time.monotonic() + timeout
        while True:
            value = (self.driver.execute_script(condition) if isinstance(condition, str)
                     else condition())
            if value:
                return value
            if time.monotonic() > deadline:
                found = explain() if explain else repr(value)
                self.fail(f"timed out waiting for {what}; found {found}")
            time.sleep(0.02)

    def wait_form(self, pressed=0):
        """Until the form page's program has taken pressed keys and waits for the next."""
        self.wait_for(form_idle(pressed), f"the form to take {pressed} keys and wait")

    def assert_form_files_asked_at_once(self):
        """The form page, loaded and running, asked once each for its program's script, its
        WebAssembly and its message file, all before the program started: the first two by the
        page's preloads, which the program's script then used (so no second request), the message
        file by the page's own script, which the program took."""
        files = self.driver.execute_script(FORM_FILES)
        entries = files["entries"]
        self.assertEqual(sorted(name for name, _, _ in entries),
                         ["kesmit", "parvonite.js", "parvonite.wasm"], entries)
        initiators = {name: initiator for name, initiator, _ in entries}
        self.assertEqual(initiators["parvonite.js"], "link", entries)
        self.assertEqual(initiators["parvonite.wasm"], "link", entries)
        for name, _, start in entries:
            self.assertLess(start, files["started"], f"{name} asked for after the program ran")

    def start_sound(self):
        """A click on the form, the gesture that lets the page's AudioContext run."""
        self.driver.find_element(By.ID, "screen").click()
        self.wait_for(form_when("t.audio !== null && t.audio.state === 'running'"),
                      "the AudioContext to run")

    def open_identifiers(self, metrics=None):
        """Loads the identifier page, on an emulated device when metrics are given, and waits until
        it runs."""
        if metrics:
            self.emulate(metrics)
        self.driver.get(self.base + "convert.html")
        self.wait_for(IDENTIFIERS_READY, "the identifier page to run")

    def enter_identifiers(self, text):
        """Puts text into the identifier page's text area, as a change of its value."""
        self.driver.execute_script(
            "const area = document.getElementById('identifiers');"
            "area.value = arguments[0]; area.dispatchEvent(new Event('input'));", text)

    def wait_downloads(self, timeout=WAIT_S):
        """Until the identifier page offers both files of its conversion."""
        self.wait_for(DOWNLOADS_READY, "the downloads", timeout)

    def emulate(self, metrics):
        """Chromium's device emulation (width, height, deviceScaleFactor, mobile), until the test
        ends or clear_emulation()."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)

    def clear_emulation(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def main(page, *tools):
    """Runs the calling program's tests. Its command line is the site's folder, one path for each
    of tools (which the tests find in BrowserTest.tools), then what unittest takes. Without page
    in the site, the run ends as skipped."""
    if len(sys.argv) < 2 + len(tools):
        print(" ".join(["usage:", sys.argv[0], "SITE_DIR", *(name.upper() for name in tools)]),
              file=sys.stderr)
        sys.exit(2)
    site_dir, *paths = (os.path.abspath(arg) for arg in sys.argv[1:2 + len(tools)])
    require_site(site_dir, page)
    BrowserTest.site_dir = site_dir
    BrowserTest.tools = dict(zip(tools, paths))
    unittest.main(argv=sys.argv[:1] + sys.argv[2 + len(tools):], verbosity=2)
