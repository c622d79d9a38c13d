#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The JavaScript package as another project gets it: its npm pack tarball installed by npm into a
fresh project, offline, node --test run there on package.test.js and the example of
docs/library.md run as the page shows; then the TypeScript
declarations checked by tsc against a program that uses them (when tsc is there, exit code 77 when
it is not, after the rest passed).
usage: package_test.py TARBALL ESNCONV WORK_DIR NODE NPM [TSC]"""

import os
import shutil
import subprocess
import sys
from pathlib import Path


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
                 f"{result.stdout}{result.stderr}")
    return result.stdout


def main():
    tarball, esnconv, work, node, npm = sys.argv[1:6]
    tsc = sys.argv[6] if len(sys.argv) > 6 else ""
    if not Path(tarball).exists():
        print(f"skipped: no {tarball}: build the web preset first")
        sys.exit(77)
    here = Path(__file__).resolve().parent
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    (work / "package.json").write_text('{"name": "consumer", "version": "1.0.0", "private": true,'
                                       ' "type": "module"}\n')
    run([npm, "install", "--offline", "--no-audit", "--no-fund", "--ignore-scripts",
         "--loglevel=error", tarball], cwd=work)
    shutil.copy(here / "package.test.js", work)
    env = dict(os.environ, ESNCONV=esnconv, TABLE=str(here.parent / "identifiers.txt"))
    print(run([node, "--test", "package.test.js"], cwd=work, env=env))
    # The example of docs/library.md, as a program of the project that installed the package.
    sys.path.insert(0, str(here.parent))
    import docs_examples  # pylint: disable=import-outside-toplevel
    code, output = docs_examples.read()
    (work / "example.js").write_text(code["js"])
    got = run([node, "example.js"], cwd=work)
    if got != output["js"]:
        sys.exit(f"the JavaScript example printed:\n{got}\nbut the page shows:\n{output['js']}")
    if not tsc:
        print("skipped: not installed: tsc (node-typescript)")
        sys.exit(77)
    shutil.copy(here / "typed_program.ts", work)
    run([tsc, "--noEmit", "--strict", "--module", "nodenext", "--moduleResolution", "nodenext",
         "--target", "es2022", "typed_program.ts"], cwd=work)


if __name__ == "__main__":
    main()
