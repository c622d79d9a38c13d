# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The site's licence and its About page in headless Chromium: both pages link to it; it says
the version, the licence (the site's copy of the GNU GPL, served beside it) and where the
source is; and it has a notice, with its terms served beside it and its source, for every part
from elsewhere that the site ships: the font, Emscripten's runtime and libraries, and every npm
package of the lock files of the site's sources.

Usage: about_test.py SITE_DIR LICENSE SOURCE_DIR"""

import glob
import json
import os
import re
import urllib.parse
import urllib.request

from selenium.webdriver.common.by import By

import browser

# The parts that every build ships whatever its npm packages: (name, a word its terms hold).
BUILT_IN_PARTS = (("console-data's PC font", "GPL"), ("Emscripten", "NCSA"))


def shipped_npm_packages(source_dir):
    """The packages of the lock files under esn/ and web/ that are not only for building."""
    names = set()
    for pattern in ("esn/package-lock.json", "esn/*/package-lock.json",
                    "web/package-lock.json", "web/*/package-lock.json"):
        for lock in glob.glob(os.path.join(source_dir, pattern)):
            with open(lock, encoding="utf-8") as file:
                packages = json.load(file)["packages"]
            names.update(key.removeprefix("node_modules/") for key, entry in packages.items()
                         if key.startswith("node_modules/") and not entry.get("dev"))
    return names


def release_version(source_dir):
    """The version of the changelog's newest entry, which the build gives every program."""
    with open(os.path.join(source_dir, "packaging", "changelog"), encoding="utf-8") as file:
        return re.match(r"parvonite \(([^)]+)\)", file.readline()).group(1)


# The test's own server only, never through a proxy.
FETCH = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class AboutPage(browser.BrowserTest):
    def fetch(self, href):
        """The text the site's server gives for a link of the About page."""
        url = urllib.parse.urljoin(self.base + "about.html", href)
        self.assertTrue(url.startswith(self.base), f"{href} is not on the site")
        with FETCH.open(url, timeout=browser.WAIT_S) as answer:
            self.assertEqual(answer.status, 200, href)
            return answer.read().decode("utf-8")

    def test_both_pages_link_to_it(self):
        for page in ("index.html", "convert.html"):
            with self.subTest(page=page):
                self.driver.get(self.base + page)
                link = self.driver.find_element(By.CSS_SELECTOR, 'a[href="about.html"]')
                self.assertEqual(link.text, "About")
                link.click()
                self.wait_for(lambda: self.driver.current_url == self.base + "about.html",
                              f"the About link of {page} to be followed")
                self.assertEqual(self.driver.find_element(By.TAG_NAME, "h1").text,
                                 "About ESN Parvonite")

    def test_it_says_the_version_the_licence_and_where_the_source_is(self):
        self.driver.get(self.base + "about.html")
        self.assertEqual(self.driver.find_element(By.ID, "version").text,
                         release_version(self.tools["source_dir"]))
        licence = self.driver.find_element(By.ID, "licence")
        self.assertIn("GNU General Public License", licence.text)
        self.assertIn("no warranty", licence.text)
        with open(self.tools["license"], encoding="utf-8") as file:
            self.assertEqual(
                self.fetch(self.driver.find_element(By.ID, "licence-link").get_attribute("href")),
                file.read())
        source = self.driver.find_element(By.ID, "source-link").get_attribute("href")
        self.assertRegex(source, r"^https?://[^/]+/")

    def test_every_part_from_elsewhere_has_its_notice_terms_and_source(self):
        self.driver.get(self.base + "about.html")
        notices = {item.get_attribute("data-name"): item
                   for item in self.driver.find_elements(By.CSS_SELECTOR, "#notices li")}
        expected = dict(BUILT_IN_PARTS)
        expected.update((name, "") for name in shipped_npm_packages(self.tools["source_dir"]))
        self.assertIn("@noble/hashes", expected)
        self.assertEqual(set(notices), set(expected))
        for name, word in expected.items():
            with self.subTest(part=name):
                item = notices[name]
                terms = self.fetch(item.find_element(By.CSS_SELECTOR, "a.licence")
                                   .get_attribute("href"))
                self.assertGreater(len(terms.strip()), 200, "a licence's terms, not a stub")
                self.assertIn(word, terms)
                self.assertRegex(item.find_element(By.CSS_SELECTOR, "a.source")
                                 .get_attribute("href"), r"^https://[^/]+/.+")


if __name__ == "__main__":
    browser.main("about.html", "license", "source_dir")
