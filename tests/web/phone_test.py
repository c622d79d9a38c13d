# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The identifier page on a 360 x 740 phone (3 device pixels to the CSS pixel) in headless
Chromium: the text area and the downloads in the first screen, and each converted line a card
whose every notation reads within the screen's width, labelled with its column's headers, still
a table to a screen reader; on a desktop the table stays a table.

Usage: phone_test.py SITE_DIR"""

import browser

# The widest records: an MEID with both check digits, a note, long errors, and a long line
# without a space to break at.
LINES = ("82BC614E\n80FFFFFF\n270113177609606898 4\nA1-000000-9296F2\n12G45678\n1234\n"
         + "9" * 120)

RECTS = """
const rect = (e) => { const r = e.getBoundingClientRect();
                      return {top: r.top, bottom: r.bottom, left: r.left, right: r.right}; };
return {
  area: rect(document.getElementById('identifiers')),
  downloads: ['download-csv', 'download-json'].map((id) => rect(document.getElementById(id))),
  width: innerWidth, height: innerHeight,
  pageWidth: document.documentElement.scrollWidth,
};
"""
# Every cell shown: where it is, whether its text overflows it, the label before it.
CELLS = """
return [...document.querySelectorAll('#results tbody tr')].map((row) => [...row.cells]
  .filter((cell) => cell.getClientRects().length > 0)
  .map((cell) => { const r = cell.getBoundingClientRect();
    return {text: cell.textContent, left: r.left, right: r.right,
            overflows: cell.scrollWidth > cell.clientWidth,
            label: getComputedStyle(cell, '::before').content}; }));
"""


class PhoneLayout(browser.BrowserTest):
    def load(self, metrics, lines):
        self.open_identifiers(metrics)
        rects = self.driver.execute_script(RECTS)
        self.enter_identifiers(lines)
        self.wait_downloads()
        return rects

    def test_first_screen_holds_the_text_area_and_the_downloads(self):
        rects = self.load(browser.PHONE, LINES)
        self.assertEqual((rects["width"], rects["height"]), (360, 740))
        for name, rect in [("text area", rects["area"])] + [
                ("download", rect) for rect in rects["downloads"]]:
            with self.subTest(name=name):
                self.assertGreaterEqual(rect["top"], 0)
                self.assertLessEqual(rect["bottom"], 740)
                self.assertGreaterEqual(rect["left"], 0)
                self.assertLessEqual(rect["right"], 360)

    def test_each_line_reads_as_a_card_within_the_screen(self):
        self.load(browser.PHONE, LINES)
        self.assertLessEqual(self.driver.execute_script(
            "return document.documentElement.scrollWidth;"), 360)
        rows = self.driver.execute_script(CELLS)
        self.assertEqual(len(rows), LINES.count("\n") + 1)
        # Every cell shown within the screen, its text within the cell; blank cells left out.
        misfits = [(number, cell["text"][:20]) for number, cells in enumerate(rows, 1)
                   for cell in cells if cell["left"] < 0 or cell["right"] > 360 or
                   cell["overflows"] or cell["text"] == ""]
        self.assertEqual(misfits, [])
        # Labels come from the table's headers, group and column.
        by_label = {cell["label"].strip('"'): cell["text"] for cell in rows[2]}
        self.assertEqual(by_label["Line"], "3")
        self.assertEqual(by_label["Kind"], "MEID")
        self.assertEqual(by_label["ESN Hex"], "8075B7ED")
        self.assertEqual(by_label["MEID Decimal"], "270113177609606898")
        self.assertEqual([by_label["MEID Hex check digit"], by_label["MEID Decimal check digit"]],
                         ["F", "4"])
        self.assertNotIn("Note or error", by_label)  # left out where blank
        self.assertEqual({cell["label"].strip('"'): cell["text"] for cell in rows[1]}[
            "Note or error"], "pseudo-ESN, not unique")
        # Still a table to a screen reader: its rows, header cells and cells.
        roles = [node["role"]["value"] for node in self.driver.execute_cdp_cmd(
            "Accessibility.getFullAXTree", {})["nodes"] if "role" in node]
        self.assertEqual(roles.count("table"), 1)
        self.assertEqual(roles.count("row"), 2 + len(rows))
        self.assertEqual(roles.count("rowheader"), len(rows))
        self.assertEqual(roles.count("columnheader"), self.driver.execute_script(
            "return document.querySelectorAll('#results thead th').length;"))

    def test_desktop_keeps_the_table(self):
        self.load(None, LINES)
        displays = self.driver.execute_script(
            "const row = document.querySelector('#results tbody tr');"
            "return [getComputedStyle(row).display, getComputedStyle(row.cells[1]).display,"
            "        getComputedStyle(document.querySelector('#results thead')).position];")
        self.assertEqual(displays, ["table-row", "table-cell", "sticky"])


if __name__ == "__main__":
    browser.main("convert.html")
