# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Lighthouse's four category scores of both pages, desktop and mobile presets, median of the
runs, as a Markdown table; the audits that fell short of a full score are listed below it.
Run by bench/lighthouse.sh, which builds the site and installs Lighthouse.

The site is served as ./web.sh serves it: compressed, with the headers that the hosting guide
gives hosts (scripts/serve_site.py), so that the figures are what a host gets.

Usage: scores.py SITE_DIR LIGHTHOUSE_CLI HOSTING_GUIDE [-r RUNS] [--json DIR]"""

import argparse
import http.server
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts"))
import serve_site  # noqa: E402

PAGES = ("index.html", "convert.html")
PRESETS = ("desktop", "mobile")
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")


def run(cli, url, preset, profile):
    flags = ["--headless=new", "--disable-gpu", f"--user-data-dir={profile}"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root without it
    command = ["node", cli, url, "--quiet", "--output=json", "--output-path=stdout",
               f"--only-categories={','.join(CATEGORIES)}", f"--chrome-flags={' '.join(flags)}"]
    if preset == "desktop":
        command.append("--preset=desktop")  # mobile is Lighthouse's own default
    result = subprocess.run(command, capture_output=True, text=True, check=True,
                            env=dict(os.environ, CHROME_PATH=browser.find_chromium()))
    return json.loads(result.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("cli")
    parser.add_argument("guide")
    parser.add_argument("-r", type=int, default=3, help="runs of each page and preset")
    parser.add_argument("--json", help="write every run's report into this folder")
    args = parser.parse_args()
    scores = {}
    short = {}
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0),
        serve_site.handler_for(args.site, serve_site.guide_headers(args.guide), quiet=True))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        for page in PAGES:
            for preset in PRESETS:
                runs = []
                for number in range(args.r):
                    # A fresh profile each run: a first visit, with no service worker yet.
                    with tempfile.TemporaryDirectory() as profile:
                        report = run(args.cli, base + page, preset, profile)
                    if args.json:
                        os.makedirs(args.json, exist_ok=True)
                        name = f"{page.split('.')[0]}-{preset}-{number + 1}.json"
                        with open(os.path.join(args.json, name), "w") as file:
                            json.dump(report, file)
                    runs.append({c: round(report["categories"][c]["score"] * 100)
                                 for c in CATEGORIES})
                    for audit in report["audits"].values():
                        if (audit["score"] is not None and audit["score"] < 1 and
                                audit["scoreDisplayMode"] in ("binary", "numeric",
                                                              "metricSavings")):
                            short.setdefault((page, preset), set()).add(audit["id"])
                scores[page, preset] = {c: statistics.median(r[c] for r in runs)
                                        for c in CATEGORIES}
    finally:
        server.shutdown()
        server.server_close()
    print(f"Lighthouse {report['lighthouseVersion']}, {report['environment']['hostUserAgent']}"
          f", median of {args.r} runs")
    print()
    print("| page | preset | " + " | ".join(CATEGORIES) + " |")
    print("|---|---|" + "---|" * len(CATEGORIES))
    for (page, preset), row in scores.items():
        print(f"| `{page}` | {preset} | " + " | ".join(f"{row[c]:g}" for c in CATEGORIES) + " |")
    for (page, preset), audits in short.items():
        print(f"\n{page} {preset}, short of full marks: {', '.join(sorted(audits))}")


if __name__ == "__main__":
    main()
