# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Measures the converter's page in headless Chromium against a server on this machine: the bytes
of all its files gzipped, how soon after navigation the form is on the canvas (cold loads, the
cache off) beside a one-file page that only draws on a canvas, and when a key's result reaches
the canvas relative to the page's frames. Optionally saves a picture of the page. Prints the
figures; asserts nothing.

SITE_DIR is a test site: its program's test interface (Module.webTest) says when it drew. The
sizes are those of its files in --sizes-of, the published site, when given.

Usage: web_bench.py SITE_DIR [--sizes-of PUBLISHED_SITE_DIR] [--loads N] [--keys N]
                    [--picture PNG] [--phone-picture PNG]"""

import argparse
import gzip
import os
import statistics
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

READY = browser.form_when("t.formAt !== null && t.waiting")

# Keydowns (when made, and when this listener, after the page's, ran) and the canvas's drawings,
# on the page's clock.
WATCH = """
window.bench = {keys: [], draws: []};
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  bench.draws.push(performance.now());
  return put.apply(this, args);
};
window.addEventListener('keydown', e => bench.keys.push([e.timeStamp, performance.now()]), true);
"""


def wait(driver, script, timeout=20):
    WebDriverWait(driver, timeout, poll_frequency=0.005).until(lambda d: d.execute_script(script))


def site_size(site, paths):
    """The gzipped size of each file of site that paths name, by its name without a digest (the
    test site's versioned scripts have other names than the published site's)."""
    sizes = {}
    for path in sorted(set(paths)):
        name = browser.VERSIONED.sub(r"\1\2", path.lstrip("/") or "index.html")
        with open(browser.site_file(site, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), compresslevel=9))
    return sizes


# The least a page can do to put a picture on a canvas: one file, its script inline, a 640 x 480
# picture put on the canvas at once, as the form's program puts its screen. Written by this script
# beside nothing else, as the form page's yardstick; not part of the site.
BASELINE_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Canvas</title><link rel="icon" href="data:,">
</head>
<body><canvas id="screen" width="640" height="480"></canvas>
<script>
const context = document.getElementById('screen').getContext('2d', {alpha: false});
const picture = new ImageData(640, 480);
for (let i = 0; i < picture.data.length; i += 4) {
  picture.data[i + 1] = (i >> 2) % 640 < 320 ? 170 : 0;
  picture.data[i + 3] = 255;
}
context.putImageData(picture, 0, 0);
window.drawnAt = performance.now();
</script></body></html>
"""


def measure_start_up(driver, url, baseline_url, loads):
    """Cold loads of the form page and of the baseline page, one after the other (A B A B), so
    that both see the same load of the machine: the times to their first drawing, in ms, and the
    paths that the form page's last load asked for."""
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    times, baseline = [], []
    for _ in range(loads):
        driver.get("about:blank")
        driver.get(url)
        wait(driver, READY)
        times.append(driver.execute_script("return Module.webTest.formAt;"))
        paths = ["/"] + driver.execute_script(
            "return performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname);")
        driver.get("about:blank")
        driver.get(baseline_url)
        wait(driver, "return window.drawnAt !== undefined;")
        baseline.append(driver.execute_script("return window.drawnAt;"))
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
    return times, baseline, paths


def measure_keys(driver, url, keys):
    driver.get(url)
    wait(driver, READY)
    driver.execute_script(WATCH)
    latencies, next_frame = [], 0
    for i in range(keys):
        draws = driver.execute_script("return Module.webTest.draws;")
        # A digit and its deletion: the row never fills, so no key waits for the tones.
        ActionChains(driver).send_keys("1" if i % 2 == 0 else "-").perform()
        wait(driver, browser.form_when(f"t.draws > {draws} && t.waiting"))
        (key_at, handled_at), draws = driver.execute_script(
            "return [bench.keys[bench.keys.length - 1], bench.draws];")
        # The key's own drawing, not a later step of the message line.
        drawn_at = min(d for d in draws if d >= key_at)
        latencies.append(drawn_at - key_at)
        # This listener runs after the page's, in the same task: a drawing made by then is on
        # the canvas before the browser can render another frame.
        if drawn_at <= handled_at:
            next_frame += 1
        time.sleep(0.06)  # let the key's tone end
    return latencies, next_frame


def take_picture(site, path, phone=False):
    """The page after an entry and the first message; phone: on a 360 x 740 phone with 3 device
    pixels to the CSS pixel, under Chromium's device emulation."""
    with tempfile.TemporaryDirectory() as profile, browser.serve(site) as (url, _):
        driver = browser.start_chromium(profile, width=760, height=820)
        try:
            if phone:
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": 360, "height": 740, "deviceScaleFactor": 3, "mobile": True})
            driver.get(url)
            wait(driver, READY)
            ActionChains(driver).send_keys("\ue007" + "13012345678").perform()
            wait(driver, browser.form_when("t.polls >= 2000 && t.waiting"))
            driver.save_screenshot(path)
        finally:
            driver.quit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--sizes-of")
    parser.add_argument("--loads", type=int, default=20)
    parser.add_argument("--keys", type=int, default=40)
    parser.add_argument("--picture")
    parser.add_argument("--phone-picture")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as one_file, \
            browser.serve(args.site) as (url, _), \
            browser.serve(one_file) as (baseline_url, _):
        with open(os.path.join(one_file, "index.html"), "w", encoding="utf-8") as page:
            page.write(BASELINE_PAGE)
        driver = browser.start_chromium(profile)
        try:
            times, baseline, paths = measure_start_up(driver, url, baseline_url, args.loads)
            # The page's own files: not the rest of the site, which the service worker fetches
            # once the page has loaded.
            sizes = site_size(args.sizes_of or args.site, paths)
            latencies, next_frame = measure_keys(driver, url, args.keys)
            errors = browser.page_errors(driver)
        finally:
            driver.quit()

    print("files (gzip -9):")
    for name, size in sizes.items():
        print(f"  {name:16} {size:8d} bytes")
    print(f"  {'all':16} {sum(sizes.values()):8d} bytes = {sum(sizes.values()) / 1024:.1f} KiB")
    print(f"load average {os.getloadavg()[0]:.1f} (1 min) when the loads ended")
    print(f"form on the canvas after navigation, {len(times)} cold loads: "
          f"median {statistics.median(times):.0f} ms, slowest {max(times):.0f} ms")
    print(f"a one-file canvas page's drawing, {len(baseline)} cold loads between those: "
          f"median {statistics.median(baseline):.0f} ms, slowest {max(baseline):.0f} ms; "
          f"the form takes {statistics.median(times) / statistics.median(baseline):.2f} times")
    print(f"key to canvas, {len(latencies)} keys: median {statistics.median(latencies):.1f} ms, "
          f"slowest {max(latencies):.1f} ms from the key event's time stamp; drawn in the task "
          f"that delivered the key (so in the next frame): {next_frame} of {len(latencies)}")
    if errors:
        print(f"the page logged: {errors}")
    if args.picture:
        take_picture(args.site, args.picture)
        print(f"picture: {args.picture}")
    if args.phone_picture:
        take_picture(args.site, args.phone_picture, phone=True)
        print(f"phone picture: {args.phone_picture}")


if __name__ == "__main__":
    main()
