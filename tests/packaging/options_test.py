# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Each program's options as --help lists them each have an entry in its man page and are in its
completions for bash, zsh and fish, and the three completions offer esnconv's formats as the
program takes them, no more and no fewer.

Usage: options_test.py ESNCONV PARVONITE PACKAGING_FOLDER"""

import os
import re
import subprocess
import sys
import unittest

ESNCONV = PARVONITE = PACKAGING = None


def read(*names):
    with open(os.path.join(PACKAGING, *names), encoding="utf-8") as f:
        return f.read()


def help_options(program):
    """The options --help lists at the start of its lines: the long and the short ones."""
    text = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                          check=True, env={**os.environ, "DISPLAY": "", "WAYLAND_DISPLAY": ""}
                          ).stdout
    options = set()
    for line in text.splitlines():
        match = re.match(r"^\s+((?:-\w, )?--[\w-]+)", line)
        if match:
            options.update(option.strip() for option in match.group(1).split(","))
    return options


def completions(name):
    return {"bash": read("completions", name + ".bash"), "zsh": read("completions", "_" + name),
            "fish": read("completions", name + ".fish")}


def offered(shell, text, option):
    """Whether a completion script offers option: among the words bash's offers, in zsh's
    _arguments lines, by -l or -s in fish's."""
    if shell == "bash":
        return option in " ".join(re.findall(r"compgen -W '([^']*)'", text)).split()
    if shell == "fish":
        flag = "-l " + option[2:] if option.startswith("--") else "-s " + option[1:]
        return re.search(re.escape(flag) + r"\b", text) is not None
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text) is not None


class OptionsTest(unittest.TestCase):
    def test_every_option_of_the_help_is_in_the_man_page_and_the_completions(self):
        for program, name in ((ESNCONV, "esnconv"), (PARVONITE, "parvonite")):
            options = help_options(program)
            self.assertIn("--help", options, name)
            # The man page writes each hyphen as \-.
            man = read(name + ".1.in").replace("\\-", "-")
            for option in sorted(options):
                with self.subTest(program=name, option=option):
                    # An entry of its own: a tagged paragraph whose tag names it.
                    self.assertRegex(man, r'(?m)^\.TP\n\.[BRI]+ (?:-\w ", " )?' +
                                     re.escape(option) + r"(?![\w-])", "not in the man page")
                    for shell, text in completions(name).items():
                        self.assertTrue(offered(shell, text, option), shell)

    def test_completions_offer_the_formats_that_esnconv_takes(self):
        # The formats as the program's own message lists them.
        refusal = subprocess.run([ESNCONV, "-f", "none"], capture_output=True, text=True,
                                 timeout=30, check=False).stderr
        listed = re.search(r"the formats are ([\w, ]+) and (\w+)", refusal)
        self.assertIsNotNone(listed, refusal)
        formats = set(listed.group(1).split(", ")) | {listed.group(2)}
        for each in formats:
            self.assertEqual(subprocess.run([ESNCONV, "-f", each, "82BC614E"],
                                            capture_output=True, timeout=30).returncode, 0, each)
        patterns = {
            "bash": r"--format\)\s*COMPREPLY=\(\$\(compgen -W '([^']*)'",
            "zsh": r"format:\(([^)]*)\)",
            "fish": r"-l format -x -a '([^']*)'",
        }
        for shell, text in completions("esnconv").items():
            with self.subTest(shell=shell):
                found = re.findall(patterns[shell], text)
                self.assertEqual(len(found), 1, "one list of formats")
                self.assertEqual(set(found[0].split()), formats)


if __name__ == "__main__":
    ESNCONV, PARVONITE, PACKAGING = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
