# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The measurement behind bench/convert_page.sh."""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

# Runs in each page before its own scripts: the paste event's time stamp, and the time of the
# first task after the frame that shows the result (counts on the identifier page, with the
# table's first rows, the text on the bare one), and after the frame that shows the whole table
# (the identifier page's table is busy while its later rows come in), all on the page's
# performance.now() clock.
PROBE = """
window.__paste = {start: null, end: null, whole: null};
const afterNextFrame = (key) => requestAnimationFrame(() => setTimeout(() => {
  window.__paste[key] = performance.now();
}));
document.addEventListener('paste', event => { window.__paste.start = event.timeStamp; }, true);
document.addEventListener('DOMContentLoaded', () => {
  const counts = document.getElementById('counts');
  const results = document.getElementById('results');
  if (!counts) {
    document.addEventListener('input', () => { afterNextFrame('end'); afterNextFrame('whole'); },
                              true);
    return;
  }
  let shown = false;
  let whole = false;
  const check = () => {
    if (window.__paste.start === null) {
      return;
    }
    if (!shown && / converted, /.test(counts.textContent)) {
      shown = true;
      afterNextFrame('end');
    }
    if (shown && !whole && !results.hasAttribute('aria-busy')) {
      whole = true;
      afterNextFrame('whole');
    }
  };
  new MutationObserver(check).observe(counts, {childList: true, characterData: true, subtree: true});
  new MutationObserver(check).observe(results, {attributes: true, attributeFilter: ['aria-busy']});
});
"""

SAMPLE = ("82BC614E\nA10000009296F2\n130/12345678\n270113177609606898 4\n14/05/06/33468\n"
          "12G45678\n80FFFFFF\n256/00000000\nA1-000000-9296F2\nA10000009296F23\n0x82bc614e\n"
          "\n1/2/3\n13012345678")


def lines(count):
    forms = ["82BC614E", "A10000009296F2", "130/12345678", "270113177609606898 4",
             "14/05/06/33468", "12G45678", "0x80ffffff", "13012345678", "A10000009296F2F",
             "CA266D8A"]
    return "\n".join(forms[(i * 7) % len(forms)] for i in range(count))


def paste(driver, text):
    area = driver.find_element(By.ID, "identifiers")
    area.click()
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "navigator.clipboard.writeText(arguments[0]).then(done);", text)
    area.send_keys(Keys.CONTROL, "v")


def measure(driver, url, text):
    driver.get(url)
    if url.endswith("convert.html"):
        counts = driver.find_element(By.ID, "counts")
        while not counts.text.startswith("No identifiers"):
            time.sleep(0.02)  # the converter is loaded
    paste(driver, text)
    while True:
        result = driver.execute_script("return window.__paste;")
        if result["end"] is not None and result["whole"] is not None:
            return result["end"] - result["start"], result["whole"] - result["start"]
        time.sleep(0.02)


def phone_picture(driver, url, path):
    """The page on a phone, under device emulation, with the sample converted: its first screen
    and the cards below it, 1.6 screens in all."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
    driver.get(url)
    counts = driver.find_element(By.ID, "counts")
    while not counts.text.startswith("No identifiers"):
        time.sleep(0.02)
    driver.execute_script("const area = document.getElementById('identifiers');"
                          "area.value = arguments[0]; area.dispatchEvent(new Event('input'));",
                          SAMPLE)
    while " converted, " not in counts.text:
        time.sleep(0.02)
    browser.save_top_of_page(driver, path, 360, 1180)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    print(f"picture: {path}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=100000, help="lines pasted")
    parser.add_argument("-r", type=int, default=5, help="runs of each page")
    parser.add_argument("--screenshot", help="also write a picture of the page here")
    parser.add_argument("--phone-screenshot",
                        help="and one of the page on a 360 x 740 phone (2 device pixels to one)")
    parser.add_argument("site", nargs="?", default=os.path.join(ROOT, "build", "web", "site"))
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "convert.html")):
        sys.exit(f"{args.site}/convert.html missing: cmake --preset web && "
                 "cmake --build --preset web")
    text = lines(args.n)
    with browser.serve(args.site) as (site_url, _), browser.serve(HERE) as (bare_url, _), \
            tempfile.TemporaryDirectory() as profile:
        driver = browser.start_chromium(profile, width=1400, height=900)
        try:
            driver.set_script_timeout(120)
            for origin in (site_url, bare_url):
                driver.execute_cdp_cmd("Browser.grantPermissions", {
                    "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"],
                    "origin": origin.rstrip("/")})
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
            times = {"bare": [], "page": [], "whole": []}
            for _ in range(args.r):
                times["bare"].append(measure(driver, bare_url + "bare.html", text)[0])
                shown, whole = measure(driver, site_url + "convert.html", text)
                times["page"].append(shown)
                times["whole"].append(whole)
            bare = statistics.median(times["bare"])
            page = statistics.median(times["page"])
            whole = statistics.median(times["whole"])
            print(f"{args.n} lines pasted, median of {args.r} runs, in the page's own clock "
                  f"(load average {os.getloadavg()[0]:.1f}):")
            print(f"  bare text area:   {bare:8.0f} ms  {sorted(round(t) for t in times['bare'])}")
            print(f"  identifier page:  {page:8.0f} ms  {sorted(round(t) for t in times['page'])}"
                  " (paste to the counts and the table's first rows shown)")
            print(f"  whole table:      {whole:8.0f} ms  {sorted(round(t) for t in times['whole'])}"
                  " (paste to all of the table's rows shown)")
            print(f"  ratio page / bare: {page / bare:.2f}; whole table / bare: {whole / bare:.2f}")
            if args.screenshot:
                driver.set_window_size(1800, 1100)
                driver.get(site_url + "convert.html")
                counts = driver.find_element(By.ID, "counts")
                while not counts.text.startswith("No identifiers"):
                    time.sleep(0.02)
                paste(driver, SAMPLE)
                while " converted, " not in counts.text:
                    time.sleep(0.02)
                driver.execute_script("document.activeElement.blur();")
                driver.save_screenshot(args.screenshot)
                print(f"picture: {args.screenshot}")
            if args.phone_screenshot:
                phone_picture(driver, site_url + "convert.html", args.phone_screenshot)
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
