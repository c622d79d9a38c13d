# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""esnconv when writing its standard output fails, in every format, line by line and on many
threads: on a full device (/dev/full), and on a pipe whose reader has gone. A failed write ends
with a message on standard error that names the failure and exit status 1. On a pipe whose reader
has gone, esnconv leaves SIGPIPE as it finds it: at its default it is ended by the signal,
silently, as any filter in a pipeline is; ignored (as a shell script may have it), it sees the
failed write.

Usage: write_failure_test.py ESNCONV"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

ESNCONV = None
FORMATS = ("text", "csv", "tsv", "json")
JOBS = (1, 8)
# Far more output than a pipe holds, so that writes fail while the lines are still coming.
LINES = 20000


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


class WriteFailureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory()
        cls.input_path = os.path.join(cls._tmp.name, "ids")
        with open(cls.input_path, "w") as f:
            for i in range(LINES):
                f.write(f"{0x82BC0000 + i:08X}\n")

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def run_into(self, stdout, fmt, jobs, preexec_fn=None):
        """esnconv on the input file with its standard output on stdout: (status, stderr)."""
        with open(self.input_path, "rb") as ids:
            result = subprocess.run([ESNCONV, "--format", fmt, "-j", str(jobs)], stdin=ids,
                                    stdout=stdout, stderr=subprocess.PIPE, timeout=60,
                                    preexec_fn=preexec_fn, check=False)
        return result.returncode, result.stderr.decode(errors="replace")

    def run_into_closed_pipe(self, fmt, jobs, preexec_fn=None):
        reader, writer = os.pipe()
        os.close(reader)  # gone before the first write
        try:
            return self.run_into(writer, fmt, jobs, preexec_fn)
        finally:
            os.close(writer)

    def assert_failed_write(self, status, err, reason):
        self.assertEqual(status, 1, err)
        self.assertIn(reason, err)
        # One message, not one per line that could not be written.
        self.assertEqual(len(err.splitlines()), 1, err)

    def test_a_full_device_ends_with_a_message_and_status_1(self):
        for fmt in FORMATS:
            for jobs in JOBS:
                with self.subTest(format=fmt, jobs=jobs), open("/dev/full", "wb") as full:
                    status, err = self.run_into(full, fmt, jobs)
                    self.assert_failed_write(status, err, os.strerror(28))  # ENOSPC

    def test_a_pipe_whose_reader_has_gone_ends_with_a_message_and_status_1(self):
        for fmt in FORMATS:
            for jobs in JOBS:
                with self.subTest(format=fmt, jobs=jobs):
                    status, err = self.run_into_closed_pipe(fmt, jobs, ignore_sigpipe)
                    self.assert_failed_write(status, err, os.strerror(32))  # EPIPE

    def test_a_pipe_whose_reader_has_gone_ends_it_by_sigpipe_at_its_default(self):
        for fmt in FORMATS:
            for jobs in JOBS:
                with self.subTest(format=fmt, jobs=jobs):
                    # subprocess gives the child SIGPIPE at its default (restore_signals).
                    status, err = self.run_into_closed_pipe(fmt, jobs)
                    self.assertEqual(status, -signal.SIGPIPE, err)
                    self.assertEqual(err, "")


if __name__ == "__main__":
    ESNCONV = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
