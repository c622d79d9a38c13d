# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The site as an installed app in headless Chromium: after one visit both pages reload and run
with the network cut off; the message file comes from the network first, within a short time
limit, and is kept only when it is one; a rebuilt site is taken whole on a later load, through
the page's notice, and a half-uploaded one not at all; the form page's versioned scripts are kept
as the host sent them, and a new version's page runs its own; copies on one origin keep their own
versions; Chromium finds the site installable; and both pages run under the policy that the
hosting guide gives hosts as a header.

Each test serves a copy of the site, which it may rebuild: the service worker is written again
by the build's own script. Usage: offline_test.py SITE_DIR WORKER_SCRIPT WORKER_TEMPLATE HOSTING_GUIDE"""

import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import time

import browser

WORKER_STATE = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistration().then((r) => done(r ? {
  active: r.active && r.active.state, waiting: r.waiting && r.waiting.state,
  installing: r.installing && r.installing.state,
  controlled: navigator.serviceWorker.controller !== null} : null), (e) => done(String(e)));
"""
CACHES = """
const done = arguments[arguments.length - 1];
caches.keys().then(done, (e) => done(String(e)));
"""
FETCH_TEXT = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then((r) => r.text()).then(done, (e) => done('failed: ' + e));
"""
FETCH_STATUS = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then((r) => done(r.status), (e) => done('failed: ' + e));
"""
NOTICE = """
const notice = document.getElementById('new-version');
return notice !== null && notice.getBoundingClientRect().height > 0 && notice.textContent;
"""
# How long the form waited for its message file, in ms: from the console's start, before the
# file is asked for, to the form's first drawing.
FORM_WAITED_MS = "return Module.webTest.formAt - Module.webTest.startedAt * 1000;"
# The message file as the site's cache holds it, or null.
KEPT_MESSAGES = """
const done = arguments[arguments.length - 1];
(async () => {
  for (const name of await caches.keys()) {
    const kept = await (await caches.open(name)).match(new URL('kesmit', location.href).href);
    if (kept) {
      return (await kept.arrayBuffer()).byteLength;
    }
  }
  return null;
})().then(done, (e) => done(String(e)));
"""
# What the form page asked for, and the Link header of the page as the worker answers it.
EARLY_FILES = """
const done = arguments[arguments.length - 1];
const asked = performance.getEntriesByType('resource')
  .map((e) => new URL(e.name).pathname.split('/').pop());
fetch(location.href).then((r) => done({link: r.headers.get('Link'), asked}),
                          (e) => done(String(e)));
"""
UPDATE = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => done(null),
                                                                       (e) => done(String(e)));
"""
# How the site's cache holds each of the files named, by name: the type of the answer ('basic' for
# the network's own, 'default' for one the worker made) and its Cache-Control header.
KEPT_AS = """
const done = arguments[arguments.length - 1];
(async () => {
  const kept = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    for (const file of arguments[0]) {
      const answer = await cache.match(new URL(file, location.href).href);
      if (answer) {
        kept[file] = [answer.type, answer.headers.get('Cache-Control')];
      }
    }
  }
  return kept;
})().then(done, (e) => done(String(e)));
"""
# What the rebuilt site changes, in two files that the page reads at once.
BUILD_MARK = """
return [document.documentElement.dataset.siteBuild || '',
        getComputedStyle(document.documentElement).getPropertyValue('--site-build').trim()];
"""


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", data[:16]
    return struct.unpack(">II", data[16:24])


def header_policy():
    """The Content-Security-Policy header as the hosting guide shows it to hosts: wherever it shows
    one, the same directives."""
    with open(browser.BrowserTest.tools["hosting_guide"], encoding="utf-8") as file:
        found = re.findall(r"^\s*Content-Security-Policy: (.+)$", file.read(), re.MULTILINE)
    policies = {frozenset(part.strip() for part in line.split(";")) for line in found}
    assert len(policies) == 1, found
    return found[0]


class OfflineSite(browser.BrowserTest):
    copy_site = True
    fresh_per_test = True

    def script(self, script, *args):
        return self.driver.execute_script(script, *args)

    def worker(self):
        return self.driver.execute_async_script(WORKER_STATE)

    def open(self, page):
        self.driver.get(self.host.base + page)
        self.wait_running(page)

    def wait_running(self, page):
        if page.endswith("index.html"):
            self.wait_form(0)
        else:
            self.wait_for(browser.IDENTIFIERS_READY, f"{page} to run")

    def wait_active(self):
        self.wait_for(lambda: (self.worker() or {}).get("active") == "activated",
                      "the service worker to be active")

    def set_offline(self, offline):
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.host.offline = offline

    def convert_one(self):
        """Types an ESN into the identifier page and waits for its row."""
        self.enter_identifiers("82BC614E")
        self.wait_for(lambda: self.script(
            "return document.getElementById('counts').textContent;") ==
            "1 line converted, 0 lines did not.", "the conversion")
        self.assertEqual(self.script(
            "return document.querySelector('#results tbody td:nth-of-type(3)').textContent;"),
            "82BC614E")

    def rebuild(self, changes):
        """Writes changes ({path: (old, new)}) into the served copy and writes its worker again."""
        for path, (old, new) in changes.items():
            full = os.path.join(self.site, path)
            with open(full, encoding="utf-8") as file:
                text = file.read()
            self.assertIn(old, text)
            with open(full, "w", encoding="utf-8") as file:
                file.write(text.replace(old, new, 1))
        subprocess.run(["cmake", f"-DSITE={self.site}",
                        f"-DTEMPLATE={self.tools['worker_template']}", "-P",
                        self.tools["worker_script"]], check=True, capture_output=True)
        # A date of its own: the server's Last-Modified counts whole seconds, and a worker
        # written within the second of the last check would be answered "not modified".
        later = time.time() + 5
        for path in [*changes, "service-worker.js"]:
            os.utime(os.path.join(self.site, path), (later, later))

    def rebuild_versioned(self, name, old, new):
        """Rebuilds the served copy with old replaced by new in the file that the build names
        name, under the name that its new bytes give it, as the build names it."""
        path = browser.site_file(self.site, name)
        with open(path, encoding="utf-8") as file:
            text = file.read()
        self.assertIn(old, text)
        text = text.replace(old, new, 1)
        stem, ext = os.path.splitext(name)
        renamed = f"{stem}.{hashlib.sha256(text.encode()).hexdigest()[:16]}{ext}"
        with open(os.path.join(self.site, renamed), "w", encoding="utf-8") as file:
            file.write(text)
        os.remove(path)
        self.rebuild({"index.html": (f'"{os.path.basename(path)}"', f'"{renamed}"')})
        return renamed

    def assert_early_files_taken(self):
        """The form page as the worker keeps it names the files it needs first in a Link header,
        which the browser asks for before the page is parsed: each is a file of the site, and the
        page took that early answer (one request each, none asked for again)."""
        files = self.driver.execute_async_script(EARLY_FILES)
        named = re.findall(r"<([^>]+)>; rel=preload", files["link"] or "")
        self.assertTrue(named, files)
        for name in named:
            self.assertTrue(os.path.isfile(os.path.join(self.site, name)), name)
            self.assertEqual(files["asked"].count(name), 1, (name, files))

    def check_offline_after_one_visit(self, first, other):
        form_first = first == "index.html"
        self.open(first)
        if form_first:
            self.assert_form_files_asked_at_once()  # of the host
        self.wait_active()
        if form_first:
            self.driver.refresh()
            self.wait_running(first)
            self.assertTrue(self.worker()["controlled"])
            self.assert_form_files_asked_at_once()  # through the worker
            self.assert_early_files_taken()
        self.set_offline(True)
        self.driver.refresh()
        self.wait_running(first)
        self.assertTrue(self.worker()["controlled"])
        if form_first:
            self.assert_form_files_asked_at_once()  # of the worker alone
            self.assert_early_files_taken()
        if first == "convert.html":
            self.convert_one()
        self.open(other)
        if other == "convert.html":
            self.convert_one()
        # The site's folder is its form page.
        self.driver.get(self.host.base)
        self.wait_form(0)
        # Nothing but the message file was even asked of the host, and that by the worker.
        self.assertEqual(set(self.host.refused) - browser.OFFLINE_ASKED, set())
        # A first install is no new version.
        self.assertFalse(self.script("return document.getElementById('new-version') !== null;"))

    def test_form_page_visited_then_both_offline(self):
        self.check_offline_after_one_visit("index.html", "convert.html")

    def test_identifier_page_visited_then_both_offline(self):
        self.check_offline_after_one_visit("convert.html", "index.html")

    def test_messages_come_from_the_network_first(self):
        self.open("index.html")
        self.wait_active()
        with open(os.path.join(self.site_dir, "kesmit"), encoding="latin-1") as file:
            shipped = file.read()
        self.assertEqual(self.driver.execute_async_script(FETCH_TEXT, "kesmit"), shipped)
        # A host's own messages, with no new build: shown at once, and kept for offline.
        with open(os.path.join(self.site, "kesmit"), "w", encoding="latin-1") as file:
            file.write("A host's own message\r\n0\r\n")
        self.assertEqual(self.driver.execute_async_script(FETCH_TEXT, "kesmit"),
                         "A host's own message\r\n0\r\n")
        self.set_offline(True)
        self.assertEqual(self.driver.execute_async_script(FETCH_TEXT, "kesmit"),
                         "A host's own message\r\n0\r\n")
        self.driver.refresh()
        self.wait_running("index.html")
        # A host that takes its messages away: gone online and offline alike.
        self.set_offline(False)
        os.remove(os.path.join(self.site, "kesmit"))
        self.assertEqual(self.driver.execute_async_script(FETCH_STATUS, "kesmit"), 404)
        self.set_offline(True)
        self.assertEqual(self.driver.execute_async_script(FETCH_STATUS, "kesmit"), 504)
        # What the browser logged is the page's own fetches of the file that is no longer there.
        self.assertTrue(all("kesmit" in entry["message"]
                            for entry in browser.page_errors(self.driver)))

    def test_a_host_that_never_answers_holds_the_form_back_only_briefly(self):
        self.host.answers["/kesmit"] = self.host.hold
        # The first visit: the form at once, drawn before the message file is waited for (the
        # page's own limit is 2 s), then the built-in messages.
        self.open("index.html")
        self.assertLess(self.script(FORM_WAITED_MS), 1000)
        self.wait_active()  # installed without the file
        self.assertIsNone(self.driver.execute_async_script(KEPT_MESSAGES))
        # Once the host answers, its file is kept; held again, the kept one answers at once.
        del self.host.answers["/kesmit"]
        self.open("index.html")
        self.wait_for(lambda: self.driver.execute_async_script(KEPT_MESSAGES), "the kept file")
        self.host.answers["/kesmit"] = self.host.hold
        for _ in range(2):
            self.open("index.html")
            self.assertLess(self.script(FORM_WAITED_MS), 1000)
        with open(os.path.join(self.site_dir, "kesmit"), encoding="latin-1") as file:
            self.assertEqual(self.driver.execute_async_script(FETCH_TEXT, "kesmit"), file.read())

    def test_a_slow_host_s_new_messages_show_from_the_next_load(self):
        self.open("index.html")
        self.wait_active()
        self.wait_for(lambda: self.driver.execute_async_script(KEPT_MESSAGES), "the kept file")
        with open(os.path.join(self.site_dir, "kesmit"), encoding="latin-1") as file:
            shipped = file.read()
        new = b"A slow host's message\r\n0\r\n"
        self.host.answers["/kesmit"] = browser.Site.send(
            200, [("Content-Type", "application/octet-stream")], new, delay_s=1.5)
        self.open("index.html")
        self.assertLess(self.script(FORM_WAITED_MS), 1000)
        self.assertEqual(self.driver.execute_async_script(FETCH_TEXT, "kesmit"), shipped)
        self.wait_for(lambda: self.driver.execute_async_script(KEPT_MESSAGES) == len(new),
                      "the slow answer to be kept")
        self.assertEqual(self.driver.execute_async_script(FETCH_TEXT, "kesmit"), new.decode())

    def test_only_a_message_file_is_kept_as_one(self):
        # A second origin (localhost is not 127.0.0.1) that a redirect may point to.
        elsewhere = browser.Site(self.site)
        elsewhere.__enter__()
        self.addCleanup(elsewhere.__exit__, None, None, None)
        other_origin = elsewhere.base.replace("127.0.0.1", "localhost") + "kesmit"
        big = {"sent": 0}

        def too_large(handler):
            """64 MiB of messages, sent for as long as the reader takes them."""
            line = b"A message of a file much too large\r\n" * 1024
            handler.send_response(200)
            handler.send_header("Content-Type", "text/plain")
            handler.send_header("Content-Length", str(64 << 20))
            handler.end_headers()
            try:
                while big["sent"] < 64 << 20:
                    handler.wfile.write(line)
                    big["sent"] += len(line)
            except OSError:
                pass  # the reader has stopped

        portal = b"<!doctype html><title>Sign in</title><p>Sign in to use this network."
        cases = {
            "none": browser.Site.send(404),
            "a portal's page": browser.Site.send(200, [("Content-Type", "text/html")], portal),
            "a redirect elsewhere": browser.Site.send(302, [("Location", other_origin)]),
            "too large": too_large,
        }
        own = self.driver
        for name, answer in cases.items():
            with self.subTest(host=name):
                self.host.answers["/kesmit"] = answer
                self.driver = browser.start_chromium(os.path.join(self.tmp, name))
                self.driver.set_script_timeout(browser.WAIT_S)
                try:
                    self.open("index.html")
                    self.wait_active()
                    self.open("index.html")
                    self.assertIsNone(self.driver.execute_async_script(KEPT_MESSAGES))
                    self.set_offline(True)
                    self.driver.refresh()
                    self.wait_running("index.html")
                    self.set_offline(False)
                    browser.page_errors(self.driver)  # the host's answers, as the browser saw them
                finally:
                    self.driver.quit()
                    self.driver = own
        # Each of the large file's four fetches (the page's and the worker's, installing and on
        # the next load) stopped near what the page reads.
        self.assertLess(big["sent"], 4 * (16 << 20) + (32 << 20))

    def test_copies_on_one_origin_keep_their_own_versions(self):
        os.rename(self.site, os.path.join(self.tmp, "one"))
        os.makedirs(self.site)
        os.rename(os.path.join(self.tmp, "one"), os.path.join(self.site, "one"))
        shutil.copytree(os.path.join(self.site, "one"), os.path.join(self.site, "two"))
        root, self.site = self.site, os.path.join(self.site, "two")  # rebuild()'s copy
        self.rebuild({"index.html": ('<html lang="en">', '<html lang="en" data-site-build="2">')})
        self.assertEqual(self.host.site_dir, root)
        for copy in ("one/", "two/"):
            self.open(copy + "index.html")
            self.wait_active()
        self.assertEqual(len(self.driver.execute_async_script(CACHES)), 2)
        # A new version of the second copy, taken: its older version goes, the first copy's stays.
        self.rebuild({"index.html": ('data-site-build="2"', 'data-site-build="3"')})
        self.open("two/index.html")
        self.driver.execute_async_script(UPDATE)  # not left to the browser's own timing
        self.wait_for(lambda: self.worker()["waiting"] == "installed", "the new version")
        self.open("two/index.html")
        self.wait_for(lambda: self.worker()["waiting"] is None and
                      len(self.driver.execute_async_script(CACHES)) == 2, "the old one to go")
        # With the host gone, both copies load and run.
        self.set_offline(True)
        for copy, build in (("one/", None), ("two/", "3")):
            self.open(copy + "index.html")
            self.assertEqual(self.script("return document.documentElement.dataset.siteBuild;"),
                             build)

    def test_a_rebuilt_site_is_taken_whole_on_a_later_load(self):
        self.open("convert.html")
        self.wait_active()
        (old_cache,) = self.driver.execute_async_script(CACHES)
        self.rebuild({"convert.html": ('<html lang="en">', '<html lang="en" data-site-build="2">'),
                      "convert.css": (":root {", ":root {\n  --site-build: 2;")})
        # This load is the old version's, whole; the new one installs meanwhile.
        self.open("convert.html")
        self.assertEqual(self.script(BUILD_MARK), ["", ""])
        self.wait_for(lambda: self.worker()["waiting"] == "installed", "the new version")
        self.assertEqual(self.script(BUILD_MARK), ["", ""])
        # The page says so, and its control loads the new version, whole; the old one is gone.
        self.wait_for(NOTICE, "the notice of the new version")
        self.assertEqual(self.script(NOTICE), "A new version of the site is ready. Reload")
        self.script("document.getElementById('new-version-reload').click();")
        self.wait_for(lambda: self.script(BUILD_MARK) == ["2", "2"], "the new version's page")
        self.wait_running("convert.html")
        (new_cache,) = self.driver.execute_async_script(CACHES)
        self.assertNotEqual(new_cache, old_cache)
        self.assertEqual(self.worker(), {"active": "activated", "waiting": None,
                                         "installing": None, "controlled": True})
        self.convert_one()
        self.set_offline(True)
        self.open("index.html")
        self.open("convert.html")
        self.assertEqual(self.script(BUILD_MARK), ["2", "2"])

    def test_a_new_version_s_form_page_runs_its_own_scripts(self):
        # The scripts, under names of their bytes, are kept as the host sent them; every other
        # file as one the browser must ask for again.
        self.open("index.html")
        self.wait_active()
        (old_cache,) = self.driver.execute_async_script(CACHES)
        scripts = [os.path.basename(browser.site_file(self.site, name))
                   for name in ("page.js", "parvonite.js")]
        self.assertNotIn("page.js", scripts)
        kept = self.driver.execute_async_script(KEPT_AS, [*scripts, "page.css", "index.html"])
        self.assertEqual(kept, {**{name: ["basic", None] for name in scripts},
                                "page.css": ["default", "no-cache"],
                                "index.html": ["default", "no-cache"]})
        # A new version of the page's script: the page goes on running the old one (which the
        # browser may hold in its memory cache) until a navigation hands over to the new version.
        renamed = self.rebuild_versioned(
            "page.js", "window.Module = {",
            "document.documentElement.dataset.siteBuild = '2';\nwindow.Module = {")
        self.open("index.html")
        self.driver.execute_async_script(UPDATE)
        self.wait_for(lambda: self.worker()["waiting"] == "installed", "the new version")
        self.assertEqual(self.script(BUILD_MARK)[0], "")
        self.open("index.html")
        self.assertEqual(self.script(BUILD_MARK)[0], "2")
        self.wait_for(lambda: old_cache not in self.driver.execute_async_script(CACHES),
                      "the old version to go")
        self.set_offline(True)
        self.open("index.html")
        self.assertEqual(self.script(BUILD_MARK)[0], "2")
        self.assertEqual(self.driver.execute_async_script(KEPT_AS, [renamed, scripts[0]]),
                         {renamed: ["basic", None]})

    def test_other_caches_on_the_origin_survive_a_new_version(self):
        # Another program's cache on the same origin, and one of a copy of the site in another
        # folder: a new version removes only this copy's older cache.
        self.open("index.html")
        self.wait_active()
        (old_cache,) = self.driver.execute_async_script(CACHES)
        others = ["another program", "parvonite-0123456789abcdef /elsewhere/"]
        self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            Promise.all(arguments[0].map(async (name) => (await caches.open(name))
                .put(new URL('held', location.href).href, new Response(name))))
              .then(() => done(null), (e) => done(String(e)));""", others)
        self.rebuild({"index.html": ('<html lang="en">', '<html lang="en" data-site-build="2">')})
        self.open("index.html")
        self.driver.execute_async_script(UPDATE)  # not left to the browser's own timing
        self.wait_for(lambda: self.worker()["waiting"] == "installed", "the new version")
        self.open("index.html")
        self.wait_for(lambda: old_cache not in self.driver.execute_async_script(CACHES),
                      "the old version to go")
        kept = self.driver.execute_async_script(CACHES)
        self.assertEqual(len(kept), 3, kept)
        for name in others:
            self.assertIn(name, kept)

    def test_a_half_uploaded_site_is_not_taken(self):
        self.open("convert.html")
        self.wait_active()
        (old_cache,) = self.driver.execute_async_script(CACHES)
        # The new worker is up, the style sheet it lists is not yet.
        with open(os.path.join(self.site, "convert.css"), encoding="utf-8") as file:
            shipped_css = file.read()
        self.rebuild({"convert.html": ('<html lang="en">', '<html lang="en" data-site-build="2">'),
                      "convert.css": (":root {", ":root {\n  --site-build: 2;")})
        with open(os.path.join(self.site, "convert.css"), "w", encoding="utf-8") as file:
            file.write(shipped_css)
        fetched = len(self.host.requests)
        outcome = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.getRegistration().then(async (r) => {
              await r.update();
              const w = r.installing;
              while (w && w.state !== 'redundant' && w.state !== 'installed') {
                await new Promise((resolve) => { w.onstatechange = resolve; });
              }
              done([w && w.state, r.waiting && r.waiting.state]);
            }, (e) => done(String(e)));""")
        self.assertEqual(outcome, ["redundant", None])
        self.assertIn("/convert.css", self.host.requests[fetched:])
        self.assertEqual(self.driver.execute_async_script(CACHES), [old_cache])
        self.open("convert.html")
        self.assertEqual(self.script(BUILD_MARK), ["", ""])
        self.convert_one()

    def test_installable(self):
        for page in ("index.html", "convert.html"):
            with self.subTest(page=page):
                self.open(page)
                self.wait_active()
                manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
                self.assertEqual(manifest.get("errors"), [])
                self.assertEqual(manifest["url"], self.host.base + "manifest.webmanifest")
                self.assertEqual(
                    self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}),
                    {"installabilityErrors": []})
        # Every icon is the size it claims, and one is for masking.
        parsed = self.driver.execute_async_script(FETCH_TEXT, "manifest.webmanifest")
        icons = json.loads(parsed)["icons"]
        for icon in icons:
            with open(os.path.join(self.site, icon["src"]), "rb") as file:
                width, height = png_size(file.read(24))
            self.assertEqual(f"{width}x{height}", icon["sizes"], icon)
        self.assertEqual({icon["sizes"] for icon in icons if icon["purpose"] == "any"},
                         {"192x192", "512x512"})
        self.assertIn("maskable", [icon["purpose"] for icon in icons])

    def test_pages_run_under_the_readme_header_policy(self):
        policy = header_policy()
        self.assertIn("frame-ancestors 'none'", policy)
        self.host.headers = {"Content-Security-Policy": policy}
        self.open("convert.html")
        self.wait_active()
        self.convert_one()
        self.open("index.html")
        self.set_offline(True)
        self.open("convert.html")
        self.convert_one()


if __name__ == "__main__":
    browser.main("index.html", "worker_script", "worker_template", "hosting_guide")
