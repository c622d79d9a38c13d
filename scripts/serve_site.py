# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Serves the web site on this machine as the hosting guide asks a host to: every file as it is,
compressed with gzip for a browser that takes it (Content-Encoding: gzip, Vary: Accept-Encoding;
the compressed copies made once per file and kept in memory, never written into the site, whose
every file the service worker lists), WebAssembly and the manifest with their own types, and the
Content-Security-Policy header that the guide shows.

Usage: serve_site.py SITE_DIR HOSTING_GUIDE [--bind ADDRESS] [--port PORT]
Debian's /usr/bin/python3, its standard library only."""

import argparse
import functools
import gzip
import http.server
import os
import re
import sys
import threading

# Types worth compressing; images and WebAssembly's neighbours that are already compressed
# (PNG) are sent as they are.
COMPRESSED_TYPES = ("text/", "application/javascript", "application/json", "application/wasm",
                    "application/manifest+json", "image/svg+xml", "application/octet-stream")


def guide_headers(guide_path):
    """The headers that the hosting guide shows hosts, as (name, value): each header line of its
    code blocks, once."""
    with open(guide_path, encoding="utf-8") as file:
        found = re.findall(r"^(Content-Security-Policy): (.+)$", file.read(), re.MULTILINE)
    if not found:
        raise SystemExit(f"{guide_path} shows no Content-Security-Policy header")
    return list(dict(found).items())


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "application/javascript", ".mjs": "application/javascript"}
    headers_to_send = ()
    compressed = None  # {path: (mtime, size, gzip bytes)}, shared by the handlers
    lock = None

    def end_headers(self):
        for name, value in self.headers_to_send:
            self.send_header(name, value)
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?")[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()
            path = index
        kind = self.guess_type(path)
        takes_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if (not takes_gzip or not os.path.isfile(path) or
                not kind.startswith(COMPRESSED_TYPES)):
            return super().send_head()
        body = self.gzipped(path)
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(os.stat(path).st_mtime)))
        self.end_headers()
        return _Bytes(body)

    def gzipped(self, path):
        stat = os.stat(path)
        with self.lock:
            kept = self.compressed.get(path)
            if kept and kept[:2] == (stat.st_mtime_ns, stat.st_size):
                return kept[2]
        with open(path, "rb") as file:
            # mtime=0: the same bytes on every run, as a build's own copies would be.
            body = gzip.compress(file.read(), compresslevel=9, mtime=0)
        with self.lock:
            self.compressed[path] = (stat.st_mtime_ns, stat.st_size, body)
        return body


class _Bytes:
    """What copyfile() reads the answer from."""

    def __init__(self, data):
        self.data = data

    def read(self, size=-1):
        data, self.data = (self.data, b"") if size < 0 else (self.data[:size], self.data[size:])
        return data

    def close(self):
        pass


def handler_for(site_dir, headers, quiet=False):
    """A request handler class for site_dir that sends headers with every answer; quiet, it logs
    no requests."""
    members = {"headers_to_send": tuple(headers), "compressed": {}, "lock": threading.Lock()}
    if quiet:
        members["log_message"] = lambda self, format, *args: None
    cls = type("SiteHandler", (Handler,), members)
    return functools.partial(cls, directory=os.fspath(site_dir))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site")
    parser.add_argument("guide")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8000)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(
        (args.bind, args.port), handler_for(args.site, guide_headers(args.guide)))
    print(f"Serving {args.site} at http://{args.bind}:{server.server_address[1]}/ (Ctrl+C stops)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
