# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The identifier page reading labels, in headless Chromium: photos of labels opened through the
file input and dropped on the page, text and CSV files, the Copy control, the camera through
Chromium's fake camera, the camera refused, and a photo read offline after one visit.

The labels are made here: Debian's zint draws each barcode, ImageMagick turns, blurs, adds noise
to and compresses each as a phone's photo would, and an independent reader (zbarimg for the
linear codes, dmtxread for Data Matrix) must read each of them back, so that a label nobody can
read fails as a fault of this test, not of the page.

Usage: scan_test.py SITE_DIR ESNCONV [TEST...]"""

import atexit
import base64
import functools
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

import browser

from selenium.webdriver.common.by import By

WAIT_S = 60  # bounds a loaded machine's wall clock, not the page's timing
TOOLS = {"zint": "zint", "zbarimg": "zbar-tools", "dmtxread": "dmtx-utils",
         "convert": "imagemagick", "ffmpeg": "ffmpeg"}

IMEI = "352099001761481"
MEID = "A10000009296F2"
EID = "89049032123451234512345678901235"
EAN = "4006381333931"       # a product code: read, shown, never added
SERIAL = "SN-R58M12ABC"     # a serial number: the same
# (zint's symbology and options, data, the reader that checks it, what that reader prints)
LABEL = [(["-b", "20", "--scale=3"], IMEI, "zbarimg", f"CODE-128:{IMEI}"),
         (["-b", "20", "--scale=3"], MEID, "zbarimg", f"CODE-128:{MEID}"),
         (["-b", "13", "--scale=3"], EAN[:12], "zbarimg", f"EAN-13:{EAN}"),
         (["-b", "20", "--scale=3"], SERIAL, "zbarimg", f"CODE-128:{SERIAL}"),
         (["-b", "71", "--square", "--scale=10"], EID, "dmtxread", EID)]
IDENTIFIERS = [IMEI, MEID, EID]

DROP = """
const [name, type, data] = arguments;
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], name, { type }));
const target = document.querySelector('main');
for (const kind of ['dragenter', 'dragover', 'drop']) {
  target.dispatchEvent(new DragEvent(kind, { dataTransfer: transfer, bubbles: true,
                                             cancelable: true }));
}
"""


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, check=True, **kwargs)


def read_back(reader, path):
    """What the independent reader makes of a picture: zbarimg's lines or dmtxread's text."""
    if reader == "zbarimg":
        result = subprocess.run(["zbarimg", "-q", path], capture_output=True, check=False)
    else:
        result = subprocess.run(["dmtxread", "-N", "1", path], capture_output=True, check=False)
    return result.stdout.decode(errors="replace").split()


def make_label(folder):
    """A photo of a label with every barcode of LABEL on it, as photo.jpg in folder: each barcode
    drawn, turned, blurred and noised (the same noise every run: with other noise the decoder
    misreads the serial number now and then, as a third barcode that is not an identifier), and
    checked by its reader; then all of them on one label,
    compressed as a phone's JPEG, and the linear ones checked again on it."""
    tiles = []
    for i, (options, data, reader, expected) in enumerate(LABEL):
        drawn = os.path.join(folder, f"drawn{i}.png")
        tile = os.path.join(folder, f"tile{i}.png")
        run(["zint", *options, f"--data={data}", "-o", drawn])
        run(["convert", drawn, "-bordercolor", "white", "-border", "30", "-background", "white",
             "-rotate", str(3 + i), "-blur", "0x0.8", "-seed", str(11 + i), "-attenuate", "0.3",
             "+noise", "Gaussian",
             "-quality", "80", f"jpg:{tile}.jpg"])
        run(["convert", f"{tile}.jpg", tile])
        if expected not in read_back(reader, tile):
            raise AssertionError(f"{reader} cannot read the test's own {data} barcode")
        tiles.append(tile)
    photo = os.path.join(folder, "photo.jpg")
    # Two barcodes a row, as on a box's label.
    rows = [["(", *tiles[i:i + 2], "+append", ")"] for i in range(0, len(tiles), 2)]
    run(["convert", "-background", "white", "-gravity", "center", *sum(rows, []), "-append",
         "-bordercolor", "white", "-border", "60", "-resize", "150%", "-quality", "85", photo])
    found = read_back("zbarimg", photo)
    for _, _, reader, expected in LABEL:
        if reader == "zbarimg" and expected not in found:
            raise AssertionError(f"zbarimg cannot read {expected} on the test's own label")
    return photo


def make_video(photo, folder):
    """The label in front of a camera that stays still: Y4M frames for Chromium's fake camera,
    1920 x 1080 as a phone's camera gives them (a frame of another shape would be cropped)."""
    video = os.path.join(folder, "label.y4m")
    run(["ffmpeg", "-loglevel", "error", "-y", "-loop", "1", "-i", photo, "-t", "4", "-r", "10",
         "-vf", "scale=1920:1080:force_original_aspect_ratio=decrease,"
         "pad=1920:1080:(ow-iw)/2:(oh-ih)/2:white,format=yuv420p", video])
    return video


@functools.cache
def labels():
    """The photo of the label and the camera's video of it, made once for every test."""
    folder = tempfile.mkdtemp(prefix="parvonite-labels-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    photo = make_label(folder)
    return photo, make_video(photo, folder)


class LabelTest(browser.BrowserTest):
    """A fresh browser for each test, as each test's service worker and permissions are its own."""

    fresh_per_test = True

    def setUp(self):
        self.photo, self.video = labels()
        super().setUp()
        self.open_identifiers()

    def script(self, script, *args):
        return self.driver.execute_script(script, *args)

    def lines(self):
        return [line for line in self.script(
            "return document.getElementById('identifiers').value;").split("\n") if line]

    def status(self):
        return self.script("return document.getElementById('scan-status').textContent;")

    def seen(self):
        return self.script("return document.getElementById('seen').textContent;")

    def explain(self):
        return (f"the page said {self.status()!r}, {self.seen()!r}; the list: {self.lines()!r}")

    def wait_until(self, condition, what):
        self.wait_for(condition, what, timeout=WAIT_S, explain=self.explain)

    def table_kinds(self):
        return self.script("return [...document.querySelectorAll('#results tbody tr')]"
                           ".map((row) => [row.cells[1].textContent, row.cells[2].textContent]);")

    def wait_converted(self, count):
        self.wait_until(lambda: self.script(
            "return document.getElementById('counts').textContent;").startswith(
                f"{count} line{'' if count == 1 else 's'} converted"), f"{count} converted")

    def check_label_read(self):
        """Every identifier on the label once, converted; the product code and the serial number
        not added."""
        self.wait_until(lambda: sorted(self.lines()) == sorted(IDENTIFIERS), "the identifiers")
        self.wait_converted(3)
        self.assertEqual(sorted(self.table_kinds()),
                         sorted([[IMEI, "IMEI"], [MEID, "MEID"], [EID, "EID"]]))
        self.assertNotIn(EAN, self.lines())
        self.assertNotIn(SERIAL, self.lines())

    def open_photo(self, path):
        self.driver.find_element(By.ID, "files").send_keys(path)

    def decoder_fetched(self):
        return self.script("return performance.getEntriesByType('resource').some((entry) =>"
                           " /zxing|scan_worker/.test(entry.name));")


class Photos(LabelTest):
    def test_photo_through_the_file_input(self):
        self.assertFalse(self.decoder_fetched(), "the decoder fetched before it is needed")
        self.open_photo(self.photo)
        self.wait_until(lambda: "photo.jpg:" in self.status(), "the photo's message")
        self.check_label_read()
        self.assertIn(EAN, self.seen())
        self.assertIn(SERIAL, self.seen())
        self.assertIn("2 other barcodes not an identifier", self.status(), self.seen())
        # The same photo again adds nothing: each identifier is in the list once.
        self.open_photo(self.photo)
        self.wait_until(lambda: "no new identifier" in self.status(), "the second reading")
        self.assertEqual(sorted(self.lines()), sorted(IDENTIFIERS))

    def test_photo_and_files_dropped_on_the_page(self):
        with open(self.photo, "rb") as file:
            photo = base64.b64encode(file.read()).decode()
        self.script(DROP, "label.jpg", "image/jpeg", photo)
        self.wait_until(lambda: "label.jpg:" in self.status(), "the dropped photo's message")
        self.check_label_read()
        # A CSV gives the first cell of each row, its header row passed over; a text file its
        # lines, as if pasted (a line that is no identifier shows as an error).
        csv = 'identifier,note\n"82BC614E","a ""quoted"", note"\n270113177609606898,\n'
        self.script(DROP, "list.csv", "text/csv", base64.b64encode(csv.encode()).decode())
        self.wait_until(lambda: "list.csv: 2 lines added" in self.status(), "the CSV")
        text = "CA266D8A\r\n12G45678\n"
        self.script(DROP, "list.txt", "text/plain", base64.b64encode(text.encode()).decode())
        self.wait_until(lambda: "list.txt: 2 lines added" in self.status(), "the text file")
        self.assertEqual(self.lines()[3:], ["82BC614E", "270113177609606898", "CA266D8A",
                                            "12G45678"])
        self.wait_converted(6)

    def test_copy_puts_the_tsv_of_esnconv_on_the_clipboard(self):
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.base.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        text = f"82BC614E\n{EID}\n12G45678\n"
        self.enter_identifiers(text)
        self.wait_until(lambda: self.script(
            "return !document.getElementById('copy').hasAttribute('aria-disabled');"),
            "the Copy control")
        self.driver.find_element(By.ID, "copy").click()
        self.wait_until(lambda: "clipboard" in self.status(), "the copy")
        copied = self.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('' + e));")
        expected = subprocess.run([self.tools["esnconv"], "--format", "tsv"],
                                  input=text.encode(), capture_output=True,
                                  check=False).stdout.decode()
        self.assertEqual(copied, expected)
        self.assertTrue(copied.startswith("line\tkind\tinput\t"))

    def test_photo_read_offline_after_one_visit(self):
        self.wait_until(lambda: self.driver.execute_async_script(
            "navigator.serviceWorker.getRegistration().then((r) =>"
            " arguments[0](!!(r && r.active && r.active.state === 'activated')));"),
            "the service worker to be active")
        self.assertFalse(self.decoder_fetched(), "the page fetched the decoder before use")
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.host.offline = True
        self.driver.refresh()
        self.wait_until(browser.IDENTIFIERS_READY, "the page to run offline")
        self.open_photo(self.photo)
        self.wait_until(lambda: "photo.jpg:" in self.status(), "the photo's message")
        self.check_label_read()
        self.assertEqual(set(self.host.refused) - browser.OFFLINE_ASKED, set())

    def test_decoder_within_its_budget(self):
        """The decoder's own files, as a host would serve them compressed: at most 1 MiB."""
        folder = os.path.join(self.site, "zxing-wasm")
        sizes = {}
        for name in ("reader/index.js", "share.js", "zxing_reader.wasm"):
            with open(os.path.join(folder, name), "rb") as file:
                sizes[name] = len(gzip.compress(file.read(), 9))
        self.assertLessEqual(sum(sizes.values()), 1 << 20, sizes)


class Camera(LabelTest):
    def setUp(self):
        _, video = labels()
        self.chromium_flags = ("--use-fake-ui-for-media-stream",
                               "--use-fake-device-for-media-stream",
                               f"--use-file-for-fake-video-capture={video}")
        super().setUp()

    def test_camera_reads_each_identifier_once(self):
        scan = self.driver.find_element(By.ID, "scan")
        self.assertIn("Scan", scan.accessible_name)
        self.assertFalse(self.decoder_fetched(), "the decoder fetched before it is needed")
        scan.click()
        self.check_label_read()
        # The same label stays in view for many more frames: still once each.
        start = self.script("return document.getElementById('camera').currentTime;")
        self.wait_until(lambda: self.script(
            "return document.getElementById('camera').currentTime;") > start + 2,
            "two seconds more of the camera's frames")
        self.assertEqual(sorted(self.lines()), sorted(IDENTIFIERS))
        self.assertIn("Added", self.status())
        self.assertIn(SERIAL, self.seen())
        self.driver.find_element(By.ID, "close-camera").click()
        self.assertTrue(self.script("return document.getElementById('viewfinder').hidden;"))


class CameraRefused(LabelTest):
    """A camera the person does not allow: without the flag that answers every prompt."""

    chromium_flags = ("--use-fake-device-for-media-stream",)

    def test_camera_refused(self):
        self.driver.execute_cdp_cmd("Browser.setPermission", {
            "origin": self.base.rstrip("/"), "permission": {"name": "camera"},
            "setting": "denied"})
        self.driver.find_element(By.ID, "scan").click()
        self.wait_until(lambda: "not allowed" in self.status(), "the refusal's message")
        self.assertTrue(self.script("return document.getElementById('viewfinder').hidden;"))
        # The rest of the page works as before.
        self.enter_identifiers("82BC614E")
        self.wait_converted(1)


class NoCamera(LabelTest):
    """A machine without a camera: Chromium as it is, with no fake device."""

    def test_no_camera(self):
        self.driver.find_element(By.ID, "scan").click()
        self.wait_until(lambda: "No camera was found" in self.status(), "the message")
        self.assertTrue(self.script("return document.getElementById('viewfinder').hidden;"))
        self.open_photo(self.photo)
        self.check_label_read()


if __name__ == "__main__":
    missing = [package for tool, package in TOOLS.items() if shutil.which(tool) is None]
    if missing:
        print(f"skipped: the test's labels need {' '.join(missing)}", flush=True)
        sys.exit(browser.SKIP_CODE)
    browser.main("convert.html", "esnconv")
