# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""esnconv -o on whatever is at the path: a regular file is replaced once all of the output is
written (keeping its mode; a symlink's target, the link kept), a FIFO or a device is written into
as the shell's ">" would, a folder is refused before any input is read. Where no unnamed
temporary file can be made, the hidden one is removed on a signal that ends the run.

Usage: output_file_test.py ESNCONV"""

import os
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ESNCONV = None
INPUT = b"82BC614E\n12G\nA10000009296F2\n"


def esnconv(*args, stdin=INPUT, cwd=None):
    return subprocess.run([ESNCONV, *args], input=stdin, capture_output=True, timeout=30,
                          cwd=cwd, check=False)


class OutputFileTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.folder = self._tmp.name
        self.expected = esnconv("-f", "csv").stdout

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_fifo_is_written_into_and_stays_a_fifo(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(self.read(fifo)), daemon=True)
        reader.start()
        result = esnconv("-f", "csv", "-o", fifo)
        reader.join(30)
        self.assertEqual(result.returncode, 1, result.stderr)  # 12G does not convert
        self.assertEqual(received, [self.expected])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(os.listdir(self.folder), ["fifo"])

    def test_character_device_is_written_into_and_kept(self):
        # A device of the test's own where it may make one, so that a fault cannot harm the
        # machine's; /dev/null otherwise.
        device = "/dev/null"
        if os.geteuid() == 0:
            device = self.path("null")
            os.mknod(device, 0o620 | stat.S_IFCHR, os.makedev(1, 3))
        before = os.lstat(device)
        result = esnconv("-f", "json", "-o", device)
        after = os.lstat(device)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertTrue(stat.S_ISCHR(after.st_mode))
        for field in ("st_ino", "st_mode", "st_rdev", "st_uid"):
            self.assertEqual(getattr(after, field), getattr(before, field), field)
        if device != "/dev/null":
            self.assertEqual(os.listdir(self.folder), ["null"])

    def test_symlink_target_is_replaced_and_the_link_kept(self):
        os.mkdir(self.path("real"))
        os.mkdir(self.path("links"))
        target = self.path("real", "out.csv")
        with open(target, "w") as f:
            f.write("old\n")
        os.chmod(target, 0o640)
        cases = {"relative": "../real/out.csv", "absolute": target}
        for name, link_text in cases.items():
            with self.subTest(name):
                link = self.path("links", name)
                os.symlink(link_text, link)
                result = esnconv("-f", "csv", "-o", link)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(os.path.islink(link))
                self.assertEqual(os.readlink(link), link_text)
                self.assertEqual(self.read(target), self.expected)
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
                self.assertEqual(os.listdir(self.path("real")), ["out.csv"])
        self.assertEqual(sorted(os.listdir(self.path("links"))), sorted(cases))

    def test_dangling_symlink_creates_its_target(self):
        link = self.path("link")
        os.symlink("made.csv", link)
        result = esnconv("-f", "csv", "-o", link)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(os.readlink(link), "made.csv")
        self.assertEqual(self.read(self.path("made.csv")), self.expected)

    def test_what_cannot_be_written_is_refused_before_reading(self):
        os.mkdir(self.path("folder"))
        os.symlink("folder", self.path("to_folder"))
        cases = {
            "folder": (self.path("folder"), "Is a directory"),
            "link to a folder": (self.path("to_folder"), "Is a directory"),
            "missing folder": (self.path("missing", "out"), "No such file or directory"),
            "through a file": (self.path("file", "out"), "Not a directory"),
        }
        with open(self.path("file"), "w") as f:
            f.write("kept\n")
        with open(self.path("ids"), "wb") as f:
            f.write(INPUT)
        for name, (target, reason) in cases.items():
            with self.subTest(name):
                # esnconv and then cat share standard input: cat shows what esnconv left unread.
                with open(self.path("ids"), "rb") as ids:
                    result = subprocess.run(["/bin/sh", "-c", '"$0" -o "$1"; cat', ESNCONV, target],
                                            stdin=ids, capture_output=True, timeout=30,
                                            check=False)
                self.assertEqual(result.stdout, INPUT, "esnconv read its input")
                message = result.stderr.decode()
                self.assertTrue(message.startswith("esnconv: cannot write "), message)
                self.assertIn(reason, message)
        self.assertEqual(os.listdir(self.path("folder")), [])
        self.assertEqual(self.read(self.path("file")), b"kept\n")

    def test_modes(self):
        cases = {0o600: 0o600, 0o640: 0o640, 0o604: 0o604, None: 0o644}
        for mode, expected in cases.items():
            with self.subTest(mode=mode):
                target = self.path(f"out-{mode}")
                if mode is not None:
                    with open(target, "w") as f:
                        f.write("old\n")
                    os.chmod(target, mode)
                result = subprocess.run(["/bin/sh", "-c", 'umask 022; exec "$0" -o "$1" 82BC614E',
                                         ESNCONV, target], capture_output=True, timeout=30,
                                        check=False)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), expected)
                self.assertEqual(self.read(target), esnconv("82BC614E").stdout)

    def test_target_on_another_file_system_than_the_current_folder(self):
        here = os.stat(self.folder).st_dev
        others = [d for d in ("/dev/shm", "/run", "/tmp", "/var/tmp", os.path.expanduser("~"))
                  if os.path.isdir(d) and os.access(d, os.W_OK) and os.stat(d).st_dev != here]
        if not others:
            self.skipTest("no writable folder on another file system")
        with tempfile.TemporaryDirectory(dir=others[0]) as cwd:
            for relative in (False, True):
                with self.subTest(relative=relative):
                    target = self.path("out.csv")
                    if relative:
                        target = os.path.relpath(target, cwd)
                    result = esnconv("-f", "csv", "-o", target, cwd=cwd)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(self.read(self.path("out.csv")), self.expected)
                    self.assertEqual(os.listdir(cwd), [])

    def test_hidden_file_is_removed_on_a_fatal_signal(self):
        # Without /proc no unnamed file can be linked in: esnconv falls back to a hidden one.
        probe = subprocess.run(["unshare", "--mount", "--map-root-user", "true"],
                               capture_output=True, check=False)
        if probe.returncode != 0:
            self.skipTest("cannot unshare a mount namespace: " + probe.stderr.decode())
        target = self.path("out.csv")
        with open(target, "w") as f:
            f.write("old\n")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGUSR1,
                    signal.SIGALRM, signal.SIGXFSZ, signal.SIGRTMIN + 2):
            with self.subTest(signal=int(sig)):
                reader, writer = os.pipe()
                child = subprocess.Popen(
                    ["unshare", "--mount", "--map-root-user", "/bin/sh", "-c",
                     'mount -t tmpfs none /proc && exec "$0" -f csv -o "$1"', ESNCONV, target],
                    stdin=reader, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                os.close(reader)
                os.write(writer, b"82BC614E\n" * 1000)
                deadline = time.monotonic() + 20
                while len(os.listdir(self.folder)) < 2 and time.monotonic() < deadline:
                    time.sleep(0.01)
                names = sorted(os.listdir(self.folder))
                self.assertEqual(len(names), 2, "no hidden file: " + " ".join(names))
                self.assertTrue(names[0].startswith(".out.csv."), names)
                child.send_signal(sig)
                child.wait(30)
                os.close(writer)
                self.assertEqual(child.returncode, -sig, child.stderr.read())
                child.stderr.close()
                self.assertEqual(os.listdir(self.folder), ["out.csv"])
                self.assertEqual(self.read(target), b"old\n")


if __name__ == "__main__":
    ESNCONV = sys.argv.pop(1)
    unittest.main()
