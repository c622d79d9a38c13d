#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The library as another project gets it: installed with cmake --install into a fresh prefix
(the library's components only), or with --debs unpacked from its Debian packages, which this
makes with cpack. A C99 program built against it through pkg-config and another through
find_package, each run on the table of identifiers, whose records must equal esnconv's, and on its
own checks of the interface; and the Python module, when it is there, on the same table."""

import argparse
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import docs_examples  # noqa: E402
import identifiers  # noqa: E402


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
                 f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
    return result.stdout


def main():
    parser = argparse.ArgumentParser()
    for option in ("build-dir", "work-dir", "esnconv", "version", "cc", "cmake", "cpack"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--sanitize", action="store_true")
    parser.add_argument("--python", help="the python3 to run the module with, when it is built")
    parser.add_argument("--debs", action="store_true")
    args = parser.parse_args()
    here = Path(__file__).resolve().parent
    table = here.parent / "identifiers.txt"
    work = Path(args.work_dir)
    shutil.rmtree(work, ignore_errors=True)
    if args.debs:
        prefix = unpack_debs(args.cpack, args.build_dir, work, args.python is not None)
    else:
        prefix = work / "prefix"
        for component in ("ids", "ids_dev") + (("python",) if args.python else ()):
            run([args.cmake, "--install", args.build_dir, "--prefix", prefix, "--component", component])

    pc_files = list(prefix.glob("**/pkgconfig/parvonite-ids.pc"))
    if len(pc_files) != 1:
        sys.exit(f"installed pkg-config files: {pc_files}")
    libdir = pc_files[0].parent.parent
    flags = ["-fsanitize=address,undefined", "-fno-sanitize-recover=all"] if args.sanitize else []
    env = dict(os.environ, PKG_CONFIG_PATH=str(pc_files[0].parent),
               PKG_CONFIG_LIBDIR=str(pc_files[0].parent))
    pkg_flags = run(["pkg-config", "--cflags", "--libs", "parvonite-ids"], env=env).decode().split()
    folders = {flag[:2] + os.path.normpath(flag[2:]) for flag in pkg_flags if flag[:2] in ("-I", "-L")}
    if folders != {f"-I{prefix}/include", f"-L{libdir}"}:
        sys.exit(f"pkg-config names folders outside {prefix}: {pkg_flags}")
    by_pkg_config = work / "consumer_pkg_config"
    run([args.cc, "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", *flags,
         here / "consumer.c", *pkg_flags, "-pthread", "-o", by_pkg_config])

    cmake_build = work / "cmake"
    run([args.cmake, "-S", here / "consumer", "-B", cmake_build, f"-DCMAKE_PREFIX_PATH={prefix}",
         f"-DCMAKE_C_COMPILER={args.cc}", f"-DCMAKE_C_FLAGS={' '.join(flags)}",
         f"-DCMAKE_CXX_FLAGS={' '.join(flags)}"])
    run([args.cmake, "--build", cmake_build])

    expected = identifiers.esnconv_json(args.esnconv, identifiers.read(table))
    run_env = dict(os.environ, LD_LIBRARY_PATH=str(libdir))
    problems = []
    for program in (by_pkg_config, cmake_build / "consumer"):
        got = run([program, "json", table], env=run_env).splitlines()
        for line, (ours, theirs) in enumerate(zip(got, expected), 1):
            if ours != theirs:
                problems.append(f"{program.name}, identifier {line}:\n  {ours}\n  esnconv: {theirs}")
        if len(got) != len(expected):
            problems.append(f"{program.name}: {len(got)} records, esnconv {len(expected)}")
        run([program, "check", table, args.version], env=run_env)
    run([cmake_build / "consumer_cxx"], env=run_env)
    if args.python:
        problems += check_python(args.python, prefix, libdir, expected)
    problems += check_examples(args, work, prefix, env, run_env)
    if problems:
        sys.exit("\n".join(problems))


def check_examples(args, work, prefix, pkg_env, run_env):
    """Problems of the C and Python examples of docs/library.md, built and run as it says."""
    code, output = docs_examples.read()
    examples = work / "examples"
    (examples / "cmake").mkdir(parents=True)
    (examples / "example.c").write_text(code["c"])
    (examples / "CMakeLists.txt").write_text(code["cmake"])
    command = code["sh"].strip()
    if command != "cc -std=c99 example.c $(pkg-config --cflags --libs parvonite-ids) -o example":
        return [f"the page's pkg-config command is not the one tested: {command}"]
    flags = run(["pkg-config", "--cflags", "--libs", "parvonite-ids"], env=pkg_env).decode().split()
    sanitize = ["-fsanitize=address,undefined"] if args.sanitize else []
    run([args.cc, "-std=c99", *sanitize, "example.c", *flags, "-o", "example"], cwd=examples)
    run([args.cmake, "-S", examples, "-B", examples / "cmake", f"-DCMAKE_PREFIX_PATH={prefix}",
         f"-DCMAKE_C_COMPILER={args.cc}", f"-DCMAKE_C_FLAGS={' '.join(sanitize)}"])
    run([args.cmake, "--build", examples / "cmake"])
    problems = []
    runs = [("C example (pkg-config)", [examples / "example"], run_env),
            ("C example (CMake)", [examples / "cmake" / "example"], run_env)]
    if args.python:
        python_env = dict(run_env, PYTHONPATH=str(prefix / "lib" / "python3" / "dist-packages"),
                          PYTHONDONTWRITEBYTECODE="1")
        runs.append(("Python example", [args.python, "-c", code["python"]], python_env))
    for name, command, env in runs:
        language = "python" if name.startswith("Python") else "c"
        got = run(command, env=env).decode()
        if got != output[language]:
            problems.append(f"{name} printed:\n{got}\nbut the page shows:\n{output[language]}")
    return problems


def unpack_debs(cpack, build_dir, work, python):
    """The library's Debian packages, made from the build, unpacked into a root; its /usr."""
    debs = work / "debs"
    run([cpack, "-G", "DEB", "--config", Path(build_dir) / "CPackConfig.cmake", "-B", debs])
    root = work / "root"
    names = ["libparvonite-ids1", "libparvonite-ids-dev"] + (["python3-parvonite"] if python else [])
    for name in names:
        found = list(debs.glob(f"{name}_*.deb"))
        if len(found) != 1:
            sys.exit(f"no single {name} package in {debs}: {found}")
        run(["dpkg-deb", "-x", found[0], root])
    return root / "usr"


# Run by the Python module's interpreter: each identifier of the table (bytes, in JSON as Latin-1)
# converted, written as its record's dict or its error's text.
PYTHON_PROGRAM = """
import json, sys
import parvonite
assert parvonite.__file__.startswith(sys.argv[1]), parvonite.__file__
for line in sys.stdin:
    try:
        print(json.dumps(parvonite.convert(json.loads(line).encode("latin-1")).to_dict()))
    except parvonite.IdentifierError as error:
        print(json.dumps({"kind": "error", "error": str(error)}))
"""


def check_python(python, prefix, libdir, expected):
    """Problems of the installed Python module with the table."""
    site = prefix / "lib" / "python3" / "dist-packages"
    env = dict(os.environ, PYTHONPATH=str(site), LD_LIBRARY_PATH=str(libdir),
               PYTHONDONTWRITEBYTECODE="1")
    lines = "".join(json.dumps(raw.decode("latin-1")) + "\n"
                    for raw in identifiers.read())
    got = run([python, "-c", PYTHON_PROGRAM, str(site)], input=lines.encode(), env=env)
    problems = []
    for number, (ours, theirs) in enumerate(zip(got.splitlines(), expected), 1):
        ours, theirs = json.loads(ours), json.loads(theirs)
        if theirs["kind"] == "error":
            theirs = {"kind": "error", "error": theirs["error"]}
        if ours != theirs:
            problems.append(f"Python, identifier {number}:\n  {ours}\n  esnconv: {theirs}")
    if len(got.splitlines()) != len(expected):
        problems.append(f"Python: {len(got.splitlines())} results, esnconv {len(expected)}")
    return problems


if __name__ == "__main__":
    main()
