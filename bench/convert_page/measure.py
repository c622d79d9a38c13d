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

# Runs in each page before its own scripts: the paste event's time stamp, the time of its input
# event (the browser's own paste into the text area done), and the time of the first task after
# the frame that shows the result (counts on the identifier page, with the table's first rows,
# the text on the bare one), and after the frame that shows the whole table (the identifier
# page's table is busy while its later rows come in), all on the page's performance.now() clock.
PROBE = """
window.__paste = {start: null, input: null, end: null, whole: null};
const afterNextFrame = (key) => requestAnimationFrame(() => setTimeout(() => {
  window.__paste[key] = performance.now();
}));
document.addEventListener('paste', event => { window.__paste.start = event.timeStamp; }, true);
document.addEventListener('input', () => { window.__paste.input ??= performance.now(); }, true);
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


def measure(driver, url, text, new_tab):
    """One paste into a newly loaded page: ms from the paste event to its input event, to the
    result shown and to the whole table shown. With new_tab, the page opens in a tab of its own,
    as a reader opens it, and so in a renderer process of its own (the tab before is closed, and
    its process ends); a page loaded in the tab of the page before shares that page's process,
    warm in some runs and not in others, and its times spread the more."""
    if new_tab:
        old = driver.current_window_handle
        driver.switch_to.new_window("tab")
        new = driver.current_window_handle
        driver.switch_to.window(old)
        driver.close()
        driver.switch_to.window(new)
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
    driver.get(url)
    if url.endswith("convert.html"):
        counts = driver.find_element(By.ID, "counts")
        while not counts.text.startswith("No identifiers"):
            time.sleep(0.02)  # the converter is loaded
    paste(driver, text)
    while True:
        result = driver.execute_script("return window.__paste;")
        if result["end"] is not None and result["whole"] is not None:
            return {key: result[key] - result["start"] for key in ("input", "end", "whole")}
        time.sleep(0.02)


def runs_in_turn(driver, urls, text, counted, uncounted, new_tab):
    """Each page's runs, the pages in turn and in the other order every other round (A B, B A,
    ...), so that neither always comes first; the first rounds only warm the browser up (in one
    tab its first pastes are the slowest, whichever page has them) and are returned apart."""
    names = list(urls)
    rounds = []
    for round_ in range(uncounted + counted):
        order = names if round_ % 2 == 0 else names[::-1]
        rounds.append({name: measure(driver, urls[name], text, new_tab) for name in order})
    return rounds[uncounted:], rounds[:uncounted]


def spread(values):
    """The median and the quartiles."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    low, median, high = statistics.quantiles(values, n=4, method="inclusive")
    return median, low, high


def report(lines_pasted, window, one_tab, counted, uncounted, loads):
    runs = len(counted)
    print(f"{lines_pasted} lines pasted, {runs} runs of each page, the pages in turn, "
          f"{'all in one tab' if one_tab else 'each in a new tab'}, after {len(uncounted)} of "
          f"each not counted, in the page's own clock, a window of {window} (load average "
          f"{loads[0]:.1f} at the start, {loads[1]:.1f} at the end):")
    print("  in ms              median  quartiles    input event  all runs")
    rows = (("bare text area", "bare", "end", ""),
            ("identifier page", "page", "end", " (the counts and the table's first rows shown)"),
            ("whole table", "page", "whole", " (all of the table's rows shown)"))
    for label, page, key, note in rows:
        median, low, high = spread([run[page][key] for run in counted])
        # The browser's own paste into the text area, the same work on both pages.
        paste_done = ("" if key == "whole" else
                      f"{statistics.median(run[page]['input'] for run in counted):.0f}")
        print(f"  {label + ':':17s} {median:6.0f}  {low:5.0f}-{high:<5.0f}  {paste_done:>9s}"
              f"    {sorted(round(run[page][key]) for run in counted)}{note}")
    bare = statistics.median(run["bare"]["end"] for run in counted)
    for label, key in (("page / bare", "end"), ("whole table / bare", "whole")):
        median = statistics.median(run["page"][key] for run in counted)
        pair, low, high = spread([run["page"][key] / run["bare"]["end"] for run in counted])
        print(f"  ratio {label}: {median / bare:.2f} (of the runs side by side: median "
              f"{pair:.2f}, quartiles {low:.2f}-{high:.2f})")
    if uncounted:
        print("  not counted:", ", ".join(
            f"{page} {[round(run[page]['end']) for run in uncounted]}" for page in ("bare", "page")))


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
    parser.add_argument("-r", type=int, default=11, help="runs of each page, counted")
    parser.add_argument("-w", type=int, default=2,
                        help="runs of each page before those, not counted (default 2)")
    parser.add_argument("--window", default="1400x900",
                        help="the browser's window, WIDTHxHEIGHT in CSS pixels (default 1400x900)")
    parser.add_argument("--one-tab", action="store_true",
                        help="every run in the one tab, rather than each in a tab of its own")
    parser.add_argument("--screenshot", help="also write a picture of the page here")
    parser.add_argument("--phone-screenshot",
                        help="and one of the page on a 360 x 740 phone (2 device pixels to one)")
    parser.add_argument("site", nargs="?", default=os.path.join(ROOT, "build", "web", "site"))
    args = parser.parse_args()
    if args.r < 1 or args.w < 0 or args.n < 1:
        parser.error("-n and -r take a number from 1, -w from 0")
    width, _, height = args.window.partition("x")
    if not (width.isdigit() and height.isdigit() and int(width) >= 360 and int(height) >= 360):
        parser.error(f"--window {args.window}: WIDTHxHEIGHT, each at least 360, such as 1400x900")
    if not os.path.isfile(os.path.join(args.site, "convert.html")):
        sys.exit(f"{args.site}/convert.html missing: cmake --preset web && "
                 "cmake --build --preset web")
    text = lines(args.n)
    with browser.serve(args.site) as (site_url, _), browser.serve(HERE) as (bare_url, _), \
            tempfile.TemporaryDirectory() as profile:
        driver = browser.start_chromium(profile, width=int(width), height=int(height))
        try:
            driver.set_script_timeout(120)
            for origin in (site_url, bare_url):
                driver.execute_cdp_cmd("Browser.grantPermissions", {
                    "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"],
                    "origin": origin.rstrip("/")})
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
            load = os.getloadavg()[0]
            counted, uncounted = runs_in_turn(
                driver, {"bare": bare_url + "bare.html", "page": site_url + "convert.html"},
                text, args.r, args.w, not args.one_tab)
            report(args.n, args.window, args.one_tab, counted, uncounted,
                   (load, os.getloadavg()[0]))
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
