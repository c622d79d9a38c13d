# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Test support for the web pages: the site served on 127.0.0.1 and a headless Chromium driving
it, with everything the page logs collected. Runs under Debian's /usr/bin/python3, whose
Selenium drives Debian's chromium through chromium-driver."""

import contextlib
import functools
import http.server
import os
import shutil
import sys
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    requests = None  # set per server: every path the page asked for

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_GET(self):
        if self.requests is not None:
            self.requests.append(self.path)
        super().do_GET()


@contextlib.contextmanager
def serve(site_dir):
    """Serves site_dir on a free port of 127.0.0.1; yields (base_url, requested_paths)."""
    requests = []
    handler = functools.partial(type("Handler", (_QuietHandler,), {"requests": requests}),
                                directory=os.fspath(site_dir))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/", requests
    finally:
        server.shutdown()
        server.server_close()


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


def start_chromium(user_data_dir, width=1400, height=1000):
    """A headless Chromium with a fresh profile that reaches nothing but the test's server."""
    options = webdriver.ChromeOptions()
    options.binary_location = find_chromium()
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--autoplay-policy=no-user-gesture-required",
                 f"--window-size={width},{height}", f"--user-data-dir={user_data_dir}"):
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
    asked for is recorded, headers can be sent with every file (a host's policy), and the host
    can be cut off, answering nothing, as with no network at all."""

    def __init__(self, site_dir, headers=None):
        self.site_dir = os.fspath(site_dir)
        self.headers = dict(headers or {})
        self.offline = False
        self.requests = []  # every path asked for while online
        self.refused = []   # and while offline
        self.base = None
        self._server = None

    def __enter__(self):
        site = self

        class Handler(_QuietHandler):
            def do_GET(self):
                if site.offline:
                    site.refused.append(self.path)
                    self.close_connection = True  # no answer: the browser sees a network error
                    return
                site.requests.append(self.path)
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
        self._server.shutdown()
        self._server.server_close()
