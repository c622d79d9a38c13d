# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The identifier page (convert.html) in headless Chromium against the native esnconv: a paste of
every form and every kind of error, row by row; the downloads byte for byte; 100,000 lines; no
request beyond the site's own files and nothing logged.

Usage: convert_test.py SITE_DIR ESNCONV"""

import hashlib
import json
import os
import subprocess

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser

# Every form esnconv reads, good and bad, with every line end: LF, CR LF and a lone CR. The
# textarea turns every line end into LF; the line numbers stay those esnconv counts.
PASTE = ("82BC614E\n"
         "0x82bc614e\r\n"
         "13012345678\r"
         "130/12345678\n"
         "14/05/06/33468\n"
         "80FFFFFF\n"
         "\n"
         "   \t \r\n"
         "A10000009296F2\n"
         "A10000009296F2F\n"
         "270113177609606898\n"
         " 270113177609606898 4 \n"
         "A1-000000-9296F2\n"
         "12G45678\n"
         "1234\n"
         "256/00000000\n"
         "64/00/00/00000\n"
         "A10000009296F23\n"
         "1/2/3\n"
         "\u00e9t\u00e9 \"quoted\", comma\n"
         "CA266D8A\n"
         "352099001761481\n"
         "3520990017614823\n"
         "=1+1\n"
         "8904 9032 1234 5123 4512 3456 7890 1235\n"
         "89049032123451234512345678901236")

FIELDS = ("line", "input", "kind", "esn_hex", "esn_decimal", "esn_amps", "esn_tacs",
          "manufacturer_code", "meid_hex", "meid_hex_check_digit", "meid_decimal",
          "meid_decimal_check_digit", "note or error", "imei", "tac", "imei_serial",
          "software_version", "eid")


def native(fmt, text):
    result = subprocess.run([browser.BrowserTest.tools["esnconv"], "--format", fmt, "-j", "1"], input=text.encode(),
                            capture_output=True, check=False)
    assert result.returncode in (0, 1), result.stderr
    return result.stdout


def expected_rows(text):
    """The table's rows as the native esnconv's JSON Lines give them."""
    rows = []
    for line in native("json", text).decode().splitlines():
        record = json.loads(line)
        if record["kind"] == "error":
            rows.append([str(record["line"]), record["input"], "error"] + [""] * 9
                        + [record["error"]] + [""] * 5)
            continue
        if record["kind"] == "EID":
            rows.append([str(record["line"]), record["input"], "EID"] + [""] * 14
                        + [record["eid"]["number"]])
            continue
        esn = record["esn"] if record["kind"] == "ESN" else record["pseudo_esn"]
        meid = record.get("meid", {})
        imei = record.get("imei", {})
        rows.append([str(record["line"]), record["input"], record["kind"], esn["hex"],
                     esn["decimal"], esn["amps"], esn["tacs"], esn["amps"][:3].lstrip("0") or "0",
                     meid.get("hex", ""), meid.get("hex_check_digit", ""),
                     meid.get("decimal", ""), meid.get("decimal_check_digit", ""),
                     esn.get("note", ""), imei.get("number", ""), imei.get("tac", ""),
                     imei.get("serial_number", ""), imei.get("software_version", ""), ""])
    return rows


class ConvertPage(browser.BrowserTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.downloads = os.path.join(cls.tmp, "downloads")
        os.mkdir(cls.downloads)
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": cls.downloads})
        # Pasted as a person pastes: through the clipboard and Ctrl+V.
        cls.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"],
            "origin": cls.base.rstrip("/")})
        cls.driver.set_script_timeout(120)

    def setUp(self):
        super().setUp()
        self.open_identifiers()

    def counts(self):
        return self.driver.find_element(By.ID, "counts").text

    def wait_counts(self, counts):
        self.wait_for(lambda: self.counts() == counts, repr(counts), timeout=60,
                      explain=lambda: repr(self.counts()))

    def paste(self, text):
        area = self.driver.find_element(By.ID, "identifiers")
        area.click()
        written = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.writeText(arguments[0]).then(() => done(true), e => done(String(e)));",
            text)
        self.assertIs(written, True)
        area.send_keys(Keys.CONTROL, "v")

    def table(self):
        """The table's rows once it holds them all: it is busy while the rows after the first
        screen come in."""
        self.wait_for("return !document.getElementById('results').hasAttribute('aria-busy');",
                      "the table's last rows")
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#results tbody tr')]"
            ".map(row => [...row.cells].map(cell => cell.textContent));")

    def test_every_form_pasted_at_once(self):
        self.paste(PASTE)
        self.wait_counts("15 lines converted, 9 lines did not.")
        rows = self.table()
        self.assertEqual(rows, expected_rows(PASTE))
        # The native esnconv agrees with what these identifiers are known to be.
        by_line = {row[0]: row for row in rows}
        self.assertEqual(by_line["3"], ["3", "13012345678", "ESN", "82BC614E", "13012345678",
                                        "130/12345678", "14/05/06/33468", "130", "", "", "", "",
                                        "", "", "", "", "", ""])
        self.assertEqual(by_line["6"][7:13], ["128", "", "", "", "", "pseudo-ESN, not unique"])
        self.assertEqual(by_line["13"][2:12], ["MEID", "8075B7ED", "12807714797",
                                               "128/07714797", "45/31/11/32885", "128",
                                               "A10000009296F2", "F", "270113177609606898", "4"])
        self.assertEqual([row[0] for row in rows if row[2] == "error"],
                         ["14", "15", "16", "17", "18", "19", "20", "24", "26"])
        self.assertEqual(by_line["14"][12], '"G" is not a hex digit')
        self.assertEqual(by_line["16"][12], "manufacturer code 256 is out of range 0-255")
        self.assertEqual(by_line["18"][12], "wrong check digit 3, expected F")
        self.assertEqual(by_line["21"][1:4], ["CA266D8A", "ESN", "CA266D8A"])
        self.assertEqual(by_line["22"][2], "IMEI")
        self.assertEqual(by_line["23"][2:4] + by_line["23"][13:],
                         ["IMEISV", "80BB2EEC", "352099001761481", "35209900", "176148", "23",
                          ""])
        self.assertEqual(by_line["25"][2:4] + by_line["25"][16:],
                         ["EID", "", "", "89049032123451234512345678901235"])
        self.assertEqual(by_line["26"][12], "wrong check digits 36, expected 35")
        # Every cell has its header: the column groups span the row's cells.
        headers = self.driver.execute_script(
            "return [...document.querySelectorAll('#results thead tr')].map(row => [...row.cells]"
            ".map(cell => [cell.scope, cell.colSpan, cell.rowSpan, cell.textContent]));")
        self.assertEqual(sum(span for _, span, _, _ in headers[0]), len(FIELDS))
        self.assertEqual(sum(1 for _, _, rows, _ in headers[0] if rows == 2) + len(headers[1]),
                         len(FIELDS))
        self.assertTrue(all(scope == ("col" if span == 1 else "colgroup")
                            for row in headers for scope, span, _, _ in row), headers)
        row_headers = self.driver.execute_script(
            "return [...document.querySelectorAll('#results tbody tr')]"
            ".map(row => row.cells[0].tagName + ':' + row.cells[0].scope);")
        self.assertEqual(set(row_headers), {"TH:row"})

    def test_typing_converts_as_the_text_changes(self):
        area = self.driver.find_element(By.ID, "identifiers")
        area.send_keys("82BC614")
        self.wait_counts("0 lines converted, 1 line did not.")
        self.assertEqual(self.table()[0][12], "wrong length: 7 digits; an ESN has 8 hex or 11 "
                         "decimal digits, an MEID 14 hex or 18 decimal digits (one more with its "
                         "check digit), an IMEI 15 digits, an IMEISV 16, an EID 32")
        area.send_keys("E")
        self.wait_counts("1 line converted, 0 lines did not.")
        self.assertEqual(self.table()[0][:4], ["1", "82BC614E", "ESN", "82BC614E"])
        area.send_keys(Keys.BACKSPACE * 8)
        self.wait_for(browser.IDENTIFIERS_READY, "no identifiers")
        self.assertEqual(self.table(), [])

    def test_read_by_a_screen_reader(self):
        page = self.driver.execute_script("""
            const area = document.getElementById('identifiers');
            const counts = document.getElementById('counts');
            return [area.labels.length && area.labels[0].textContent,
                    counts.getAttribute('role'), counts.getAttribute('aria-live'),
                    document.querySelector('#results caption').textContent.trim(),
                    document.documentElement.lang];""")
        self.assertEqual(page, ["Identifiers, one a line", "status", "polite",
                                "Results, a row for each line that is not blank", "en"])

    def download_both(self):
        """The two files, downloaded with the keyboard alone: from the text area to each link,
        and Enter."""
        self.wait_downloads(timeout=60)
        for entry in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, entry))
        self.driver.find_element(By.ID, "identifiers").send_keys(Keys.TAB)
        files = {}
        for name in ("identifiers.csv", "identifiers.jsonl"):
            focused = self.driver.switch_to.active_element
            self.assertEqual(focused.get_attribute("download"), name)
            focused.send_keys(Keys.ENTER)
            path = os.path.join(self.downloads, name)
            self.wait_for(lambda: os.path.exists(path) and not any(
                entry.endswith(".crdownload") for entry in os.listdir(self.downloads)),
                f"{name} downloaded", timeout=60)
            with open(path, "rb") as file:
                files[name] = file.read()
            focused.send_keys(Keys.TAB)
        return files["identifiers.csv"], files["identifiers.jsonl"]

    def test_downloads_are_what_esnconv_writes(self):
        self.paste(PASTE)
        csv, json_lines = self.download_both()
        self.assertEqual(csv, native("csv", PASTE))
        self.assertEqual(json_lines, native("json", PASTE))

    def test_one_hundred_thousand_lines(self):
        forms = ["82BC614E", "A10000009296F2", "130/12345678", "12G45678", "270113177609606898 4",
                 "14/05/06/33468", "", "0x80ffffff", "256/00000000", "CA266D8A"]
        lines = [forms[(i * 7) % len(forms)] for i in range(100000)]
        lines[99999] = "A10000009296F2"
        text = "\n".join(lines)
        converted = sum(1 for line in lines if line and line not in ("12G45678", "256/00000000"))
        failed = sum(1 for line in lines if line in ("12G45678", "256/00000000"))
        self.paste(text)
        self.wait_counts(f"{converted:,} lines converted, {failed:,} lines did not.")
        self.assertEqual(len(self.table()), 1000)
        note = self.driver.find_element(By.ID, "table-note").text
        self.assertIn("first 1,000 of 90,000 rows", note)
        csv, json_lines = self.download_both()
        # Compared by digest: a difference in 30 MB would not be readable anyway.
        self.assertEqual(hashlib.sha256(csv).hexdigest(),
                         hashlib.sha256(native("csv", text)).hexdigest())
        self.assertEqual(hashlib.sha256(json_lines).hexdigest(),
                         hashlib.sha256(native("json", text)).hexdigest())

    def test_the_table_note_from_more_rows_than_the_table_shows(self):
        # 1,000 rows are the whole table: no note; one more, and the note says how many.
        for count, note in ((1000, ""), (1001, "first 1,000 of 1,001 rows")):
            with self.subTest(rows=count):
                self.set_text("82BC614E\n" * count)
                self.wait_counts(f"{count:,} lines converted, 0 lines did not.")
                self.assertEqual(len(self.table()), 1000)
                shown = self.driver.find_element(By.ID, "table-note")
                self.assertEqual(shown.is_displayed(), bool(note))
                self.assertIn(note, shown.text)

    def test_the_text_area_keeps_its_width_when_the_results_make_the_page_scroll(self):
        # A narrower text area lays a large paste's lines out all over again: the scroll bar that
        # comes with the results must not take its room from the page.
        geometry = """const page = document.documentElement;
            return [page.scrollHeight > page.clientHeight,
                    document.getElementById('identifiers').getBoundingClientRect().width];"""
        scrolls, width = self.driver.execute_script(geometry)
        self.assertFalse(scrolls, "the page without results should fit in the test's window")
        self.set_text("82BC614E\n" * 200)
        self.wait_counts("200 lines converted, 0 lines did not.")
        self.assertEqual(self.driver.execute_script(geometry), [True, width])

    def test_a_result_is_announced_once(self):
        # The counts are a live region: a conversion whose counts are those already shown (a
        # blank line added) must not change it, which a screen reader would read out again.
        self.set_text("82BC614E\n12G\n")
        self.wait_counts("1 line converted, 1 line did not.")
        self.wait_downloads(timeout=60)
        self.driver.execute_script("""
            window.countsChanged = 0;
            new MutationObserver((changes) => { window.countsChanged += changes.length; })
              .observe(document.getElementById('counts'),
                       {childList: true, characterData: true, subtree: true});""")
        self.set_text("82BC614E\n12G\n\n")
        self.wait_downloads(timeout=60)
        self.assertEqual(self.driver.execute_script("return window.countsChanged;"), 0)
        self.set_text("82BC614E\n")
        self.wait_counts("1 line converted, 0 lines did not.")
        self.assertGreater(self.driver.execute_script("return window.countsChanged;"), 0)

    def test_more_lines_than_the_page_converts_at_once(self):
        # Two million lines: the page says how many it takes, in its own words.
        self.set_text("1\n" * 2_000_000)
        self.wait_for(lambda: "at most 1,000,000" in self.counts(), "the limit told",
                      timeout=60, explain=lambda: repr(self.counts()))
        self.assertEqual(self.counts(), "This text has 2,000,000 lines; the page converts at "
                         "most 1,000,000 at a time. Convert it in parts, or with esnconv.")
        self.assertNotIn("Aborted", self.counts())
        self.assertEqual(self.table(), [])
        # The page still converts once the text is shorter.
        self.set_text("82BC614E\n")
        self.wait_counts("1 line converted, 0 lines did not.")

    def set_text(self, text):
        """The whole text at once, as a paste would put it, without the clipboard's time."""
        self.driver.execute_script("""
            const area = document.getElementById('identifiers');
            area.value = arguments[0];
            area.dispatchEvent(new Event('input'));""", text)

    def test_no_request_beyond_the_site_and_none_after_loading(self):
        # Once the page has loaded, the service worker fetches every file of the site to keep
        # for offline use: counted as part of loading.
        self.driver.execute_async_script(
            "navigator.serviceWorker.ready.then(() => arguments[arguments.length - 1]());")
        loaded = len(self.requests)
        self.paste(PASTE)
        self.wait_downloads(timeout=60)
        self.assertEqual(len(self.requests), loaded, self.requests[loaded:])
        for path in self.requests:
            self.assertTrue(os.path.isfile(os.path.join(self.site, path.lstrip("/"))), path)


if __name__ == "__main__":
    browser.main("convert.html", "esnconv")
