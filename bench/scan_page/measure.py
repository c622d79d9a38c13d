# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The measurement behind bench/scan_page.sh."""

import argparse
import gzip
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser  # noqa: E402
import scan_test  # noqa: E402  (the labels the tests make and check)

from selenium.webdriver.common.by import By  # noqa: E402

# Runs in the page before its own scripts, on its performance.now() clock: when the file input
# last changed and when the page's message next named the file; when the camera's video last
# started playing, and when each identifier of the label came into the list.
PROBE = """
window.__scan = {changed: null, told: null, playing: null, added: {}};
document.addEventListener('change', () => {
  window.__scan.changed = performance.now();
  window.__scan.told = null;
}, true);
document.addEventListener('playing', () => {
  window.__scan.playing = performance.now();
  window.__scan.added = {};
}, true);
document.addEventListener('DOMContentLoaded', () => {
  const status = document.getElementById('scan-status');
  new MutationObserver(() => {
    if (window.__scan.changed !== null && window.__scan.told === null &&
        /\\.jpg: /.test(status.textContent)) {
      window.__scan.told = performance.now();
    }
  }).observe(status, {childList: true, characterData: true, subtree: true});
  const area = document.getElementById('identifiers');
  setInterval(() => {
    if (window.__scan.playing === null) {
      return;
    }
    for (const line of area.value.split('\\n')) {
      if (line && !(line in window.__scan.added)) {
        window.__scan.added[line] = performance.now();
      }
    }
  }, 2);
});
"""

WAIT_S = 120


def wait(condition, what, driver=None):
    deadline = time.monotonic() + WAIT_S
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            said = driver.execute_script(
                "return [document.getElementById('scan-status').textContent,"
                " document.getElementById('identifiers').value, window.__scan];") if driver else ""
            sys.exit(f"timed out waiting for {what}; the page: {said}")
        time.sleep(0.01)


def phone_photo(label, megapixels, path):
    """The label as a phone's photo of it: 4:3, the label across the middle 70 % of the frame,
    with the noise and the compression of a phone's camera."""
    width = round(math.sqrt(megapixels * 1e6 * 4 / 3))
    height = round(width * 3 / 4)
    subprocess.run(["convert", "-size", f"{width}x{height}", "xc:gray88", "(", label,
                    "-resize", f"{round(width * 0.7)}x{round(height * 0.8)}", ")",
                    "-gravity", "center", "-composite", "-attenuate", "0.2", "+noise",
                    "Gaussian", "-quality", "88", path], check=True, capture_output=True)
    return path


def clear_list(driver):
    driver.execute_script("const area = document.getElementById('identifiers');"
                          "area.value = ''; area.dispatchEvent(new Event('input'));")


def read_photo(driver, path):
    """The page's time from the file input's change to its message about the photo, in ms."""
    clear_list(driver)
    driver.execute_script("window.__scan.changed = null; window.__scan.told = null;")
    driver.find_element(By.ID, "files").send_keys(path)
    scan = wait(lambda: (lambda s: s if s["told"] is not None else None)(
        driver.execute_script("return window.__scan;")), f"{path} to be read")
    found = driver.execute_script("return document.getElementById('identifiers').value;")
    if sorted(found.split()) != sorted(scan_test.IDENTIFIERS):
        sys.exit(f"{path}: read {found.split()}, not the label's identifiers")
    return scan["told"] - scan["changed"]


def scan_camera(driver):
    """The times from the camera's first frame playing to each identifier in the list, and from
    the click on Scan to the last, in ms."""
    clear_list(driver)
    driver.execute_script("window.__scan.playing = null; window.__scan.added = {};"
                          "window.__scan.clicked = performance.now();"
                          "document.getElementById('scan').click();")
    added = wait(lambda: (lambda a: a if len(a) == len(scan_test.IDENTIFIERS) else None)(
        driver.execute_script("return window.__scan.added;")), "the camera's identifiers", driver)
    scan = driver.execute_script("return window.__scan;")
    driver.execute_script("document.getElementById('close-camera').click();")
    return sorted(t - scan["playing"] for t in added.values()) + [
        max(added.values()) - scan["clicked"]]


def phone_picture(driver, url, path):
    """The page on a 360 x 740 phone under device emulation, scanning the fake camera's label:
    the viewfinder with its marks and the identifiers it added, 1.5 screens in all."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
    driver.get(url)
    wait(lambda: driver.execute_script(browser.IDENTIFIERS_READY), "the page")
    driver.find_element(By.ID, "scan").click()
    wait(lambda: len(driver.execute_script("return window.__scan.added;")) ==
         len(scan_test.IDENTIFIERS), "the camera's identifiers")
    time.sleep(0.3)  # a frame's marks drawn
    browser.save_top_of_page(driver, path, 360, 1100)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    print(f"picture: {path}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-r", type=int, default=5, help="runs of each measurement")
    parser.add_argument("--phone-screenshot",
                        help="also write a picture of the page scanning on a 360 x 740 phone")
    parser.add_argument("site", nargs="?", default=os.path.join(ROOT, "build", "web", "site"))
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "convert.html")):
        sys.exit(f"{args.site}/convert.html missing: cmake --preset web && "
                 "cmake --build --preset web")
    decoder = os.path.join(args.site, "zxing-wasm")
    compressed = 0
    for name in ("reader/index.js", "share.js", "zxing_reader.wasm"):
        with open(os.path.join(decoder, name), "rb") as file:
            compressed += len(gzip.compress(file.read(), 9))
    print(f"the decoder's files, gzip -9: {compressed / 1024:.0f} KiB")
    with tempfile.TemporaryDirectory() as folder, browser.serve(args.site) as (url, _):
        label = scan_test.make_label(folder)
        video = scan_test.make_video(label, folder)
        photos = {mp: phone_photo(label, mp, os.path.join(folder, f"photo-{mp}mp.jpg"))
                  for mp in (1, 3, 8, 12)}
        driver = browser.start_chromium(os.path.join(folder, "profile"), extra_flags=(
            "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
            f"--use-file-for-fake-video-capture={video}"))
        try:
            driver.set_script_timeout(WAIT_S)
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
            driver.get(url + "convert.html")
            wait(lambda: driver.execute_script(browser.IDENTIFIERS_READY), "the page")
            first = read_photo(driver, photos[3])
            print(f"first photo (3 MP), the decoder starting: {first:6.0f} ms")
            print(f"a photo read, median of {args.r} runs, in the page's own clock:")
            for mp, path in photos.items():
                times = [read_photo(driver, path) for _ in range(args.r)]
                print(f"  {mp:2d} MP JPEG: {statistics.median(times):6.0f} ms  "
                      f"{sorted(round(t) for t in times)}")
            runs = [scan_camera(driver) for _ in range(args.r)]
            print(f"the camera, from its first frame playing, median of {args.r} runs:")
            for i, name in enumerate(("first identifier added", "second identifier added",
                                      "third identifier added", "from the click on Scan")):
                times = [run[i] for run in runs]
                print(f"  {name + ':':24s}{statistics.median(times):6.0f} ms  "
                      f"{sorted(round(t) for t in times)}")
            if args.phone_screenshot:
                phone_picture(driver, url + "convert.html", args.phone_screenshot)
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
