# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Python module parvonite: records and errors equal to esnconv's for the shared table,
attributes that follow the JSON members, and a cross-check against python-stdnum over generated
MEIDs and IMEIs. ESNCONV names the esnconv to compare with."""

import json
import os
import random
import subprocess
import sys
from pathlib import Path

import pytest

import parvonite

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import identifiers  # noqa: E402

TABLE = identifiers.read()
EXPECTED = [json.loads(line) for line in identifiers.esnconv_json(os.environ["ESNCONV"], TABLE)]
MEMBERS = ("esn", "meid", "pseudo_esn", "imei", "eid")


def as_given(raw):
    """The table's entry as a program would most often pass it: str when it is text."""
    try:
        return raw.decode()
    except UnicodeDecodeError:
        return raw


def check_record(record, expected):
    assert record.to_dict() == expected
    assert record.kind == expected["kind"]
    for member in MEMBERS:
        view = getattr(record, member)
        if member not in expected:
            assert view is None, member
            continue
        fields = dict(expected[member])
        if member == "esn":
            assert view.note == fields.pop("note", None)
        if member == "imei":
            assert view.software_version == fields.pop("software_version", None)
        for name, value in fields.items():
            assert getattr(view, name) == value, (member, name)


@pytest.mark.parametrize("raw, expected", zip(TABLE, EXPECTED), ids=[repr(t) for t in TABLE])
@pytest.mark.parametrize("kind", [as_given, bytes])
def test_convert_gives_esnconvs_record_or_error(raw, expected, kind):
    given = kind(raw)
    if expected["kind"] == "error":
        with pytest.raises(parvonite.IdentifierError) as caught:
            parvonite.convert(given)
        assert str(caught.value) == expected["error"]
        assert caught.value.input is given
        assert isinstance(caught.value, ValueError)
        return
    record = parvonite.convert(given)
    assert record.input is given
    check_record(record, expected)


def test_convert_all_gives_one_result_for_each_in_order():
    results = list(parvonite.convert_all(as_given(raw) for raw in TABLE))
    assert len(results) == len(EXPECTED)
    for result, expected in zip(results, EXPECTED):
        if expected["kind"] == "error":
            assert isinstance(result, parvonite.IdentifierError)
            assert str(result) == expected["error"]
        else:
            check_record(result, expected)
    assert list(parvonite.convert_all([])) == []


def test_what_is_not_an_identifier():
    for wrong in (None, 82, ["82BC614E"], bytearray(b"82BC614E")):
        with pytest.raises(TypeError):
            parvonite.convert(wrong)
    # A str that has no UTF-8 form is not text.
    with pytest.raises(parvonite.IdentifierError, match="not UTF-8"):
        parvonite.convert("82BC\udc80614E")
    with pytest.raises(parvonite.IdentifierError, match="too long"):
        parvonite.convert("8" * 257)
    with pytest.raises(TypeError):
        parvonite.convert_all(5)
    # A wrong item ends the iteration with its error after the results before it.
    results = parvonite.convert_all(["82BC614E", 5, "82BC614E"])
    assert next(results).kind == "ESN"
    with pytest.raises(TypeError):
        next(results)
    with pytest.raises(TypeError):
        parvonite.Record()


def test_nothing_is_kept_of_the_inputs_once_the_results_are_gone():
    text = "".join(["A10000009296F2"])  # an object of its own, not a shared constant
    wrong = "".join(["zz"])
    # Records and views are reused once dropped: the types' counts must come back all the same.
    view_type = type(parvonite.convert(text).pseudo_esn)
    before = [sys.getrefcount(o) for o in (text, wrong, parvonite.Record, view_type)]
    for _ in range(1000):
        parvonite.convert(text).pseudo_esn.hex  # a view keeps its record, which keeps the input
        with pytest.raises(parvonite.IdentifierError):
            parvonite.convert(wrong)
        list(parvonite.convert_all([text, wrong]))
        # More alive at once than are kept for reuse.
        kept = [parvonite.convert(text).pseudo_esn for _ in range(100)]
        del kept
    assert [sys.getrefcount(o) for o in (text, wrong, parvonite.Record, view_type)] == before


def test_a_view_outlives_its_record():
    imei = parvonite.convert("4901542032375181").imei
    assert (imei.tac, imei.software_version) == ("49015420", "81")


def stdnum():
    return pytest.importorskip("stdnum.meid"), pytest.importorskip("stdnum.imei")


def test_meids_agree_with_stdnum():
    meid, _ = stdnum()
    rng = random.Random(26)
    for value in [rng.getrandbits(56) for _ in range(3000)] + [0, 2**56 - 1]:
        hex_form = f"{value:014X}"
        record = parvonite.convert(hex_form)
        assert record.meid.hex == hex_form
        assert record.meid.hex_check_digit == meid.calc_check_digit(hex_form)
        assert record.pseudo_esn.hex == meid.to_pseudo_esn(hex_form)
        decimal = meid.format(hex_form, format="dec", separator="")
        assert record.meid.decimal == decimal
        assert record.meid.decimal_check_digit == meid.calc_check_digit(decimal)
        assert parvonite.convert(decimal).meid.hex == hex_form


def test_imeis_agree_with_stdnum():
    meid, imei = stdnum()
    rng = random.Random(26)
    for _ in range(3000):
        body = "".join(rng.choice("0123456789") for _ in range(14))
        number = body + imei.luhn.calc_check_digit(body)
        version = f"{rng.randrange(100):02d}"
        for given, kind in ((number, "IMEI"), (body + version, "IMEISV"), (body, "MEID")):
            record = parvonite.convert(given)
            assert record.kind == kind
            assert record.imei.number == number
            tac, serial, _ = imei.split(number)
            assert (record.imei.tac, record.imei.serial_number) == (tac, serial)
            assert record.imei.software_version == (version if kind == "IMEISV" else None)
            assert record.pseudo_esn.hex == meid.to_pseudo_esn(body)
        wrong = body + str((int(number[-1]) + 1) % 10)
        with pytest.raises(parvonite.IdentifierError, match="wrong check digit"):
            parvonite.convert(wrong)


def test_the_stubs_match_the_module_and_type_a_program():
    mypy = pytest.importorskip("mypy")
    del mypy
    package = Path(parvonite.__file__).parent
    env = dict(os.environ, MYPYPATH=str(package.parent))
    stubtest = subprocess.run([sys.executable, "-m", "mypy.stubtest", "parvonite"],
                              capture_output=True, text=True, env=env, check=False)
    assert stubtest.returncode == 0, stubtest.stdout + stubtest.stderr
    program = Path(__file__).with_name("typed_program.py")
    checked = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                              "--cache-dir", os.devnull, str(program)],
                             capture_output=True, text=True, env=env, check=False)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    # A program that uses the types wrongly is told so.
    wrong = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                            "--cache-dir", os.devnull, "-c",
                            "import parvonite\nx: int = parvonite.convert('1').kind\n"],
                           capture_output=True, text=True, env=env, check=False)
    assert wrong.returncode == 1 and "Incompatible types" in wrong.stdout, wrong.stdout
