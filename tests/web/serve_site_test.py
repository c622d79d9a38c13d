# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The server of ./web.sh and bench/lighthouse.sh against the built site: each file compressed for
a browser that takes gzip and as it is for one that does not, with the types and the
Content-Security-Policy header that the hosting guide asks of hosts.

Usage: serve_site_test.py SITE_DIR SERVER_SCRIPT HOSTING_GUIDE (Debian's /usr/bin/python3)."""

import gzip
import http.server
import importlib.util
import os
import re
import sys
import tempfile
import threading
import unittest
import urllib.request

SITE_DIR = SERVER = GUIDE = None


class ServeSiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        spec = importlib.util.spec_from_file_location("serve_site", SERVER)
        serve_site = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(serve_site)
        cls.serve_site = serve_site
        cls.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0),
            serve_site.handler_for(SITE_DIR, serve_site.guide_headers(GUIDE), quiet=True))
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}/"
        with open(GUIDE, encoding="utf-8") as file:
            cls.policy = re.search(r"^Content-Security-Policy: (.+)$", file.read(),
                                   re.MULTILINE).group(1)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def get(self, path, gzip_too, base=None):
        request = urllib.request.Request((base or self.base) + path, headers={
            "Accept-Encoding": "gzip, deflate, br" if gzip_too else "identity"})
        with urllib.request.urlopen(request) as answer:
            return answer.headers, answer.read()

    def test_files_compressed_where_the_browser_takes_it_with_the_guide_s_headers(self):
        # (path, file in the site, type, compressed)
        cases = (
            ("", "index.html", "text/html", True),
            ("index.html", "index.html", "text/html", True),
            ("parvonite.wasm", "parvonite.wasm", "application/wasm", True),
            ("convert.js", "convert.js", "application/javascript", True),
            ("manifest.webmanifest", "manifest.webmanifest", "application/manifest+json", True),
            ("kesmit", "kesmit", "application/octet-stream", True),
            ("icon-192.png", "icon-192.png", "image/png", False),
        )
        for path, name, kind, compressed in cases:
            with open(os.path.join(SITE_DIR, name), "rb") as file:
                shipped = file.read()
            for gzip_too in (True, False):
                with self.subTest(path=path, gzip=gzip_too):
                    headers, body = self.get(path, gzip_too)
                    self.assertEqual(headers["Content-Type"].split(";")[0], kind)
                    self.assertEqual(headers["Content-Security-Policy"], self.policy)
                    if compressed and gzip_too:
                        self.assertEqual(headers["Content-Encoding"], "gzip")
                        self.assertEqual(headers["Vary"], "Accept-Encoding")
                        self.assertEqual(int(headers["Content-Length"]), len(body))
                        self.assertEqual(gzip.decompress(body), shipped)
                        if len(shipped) > 4096:
                            self.assertLess(len(body), len(shipped))
                    else:
                        self.assertIsNone(headers["Content-Encoding"])
                        self.assertEqual(body, shipped)

    def test_a_changed_file_is_compressed_again(self):
        with tempfile.TemporaryDirectory() as site:
            path = os.path.join(site, "kesmit")
            with open(path, "wb") as file:
                file.write(b"A message\r\n")
            server = http.server.ThreadingHTTPServer(
                ("127.0.0.1", 0), self.serve_site.handler_for(site, [], quiet=True))
            threading.Thread(target=server.serve_forever, daemon=True).start()
            base = f"http://127.0.0.1:{server.server_address[1]}/"
            try:
                _, before = self.get("kesmit", True, base)
                with open(path, "ab") as file:
                    file.write(b"A message more\r\n")
                _, after = self.get("kesmit", True, base)
            finally:
                server.shutdown()
                server.server_close()
        self.assertEqual(gzip.decompress(before), b"A message\r\n")
        self.assertEqual(gzip.decompress(after), b"A message\r\nA message more\r\n")


if __name__ == "__main__":
    SITE_DIR, SERVER, GUIDE = (os.path.abspath(arg) for arg in sys.argv[1:4])
    if not os.path.isfile(os.path.join(SITE_DIR, "index.html")):
        print(f"skipped: no index.html in {SITE_DIR}: the web site is not built", flush=True)
        sys.exit(77)
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
