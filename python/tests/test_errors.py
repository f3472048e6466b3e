"""Bad cases raise ValueError with terlfile's own message; nothing crashes."""

import copy
import json
import re

import numpy as np
import pytest

import terl
from conftest import run_terlfile

GOOD = {"layers": [{"E": 3000, "nu": 0.35, "thickness": 100},
                   {"E": 300, "nu": 0.35, "thickness": 250, "interface": "frictionless"},
                   {"E": 50, "nu": 0.40}],
        "loads": [{"x": 0, "y": 0, "force": 40000, "pressure": 0.8}],
        "points": [{"x": 0, "y": 0, "z": 0}, {"x": 155, "y": 0, "z": 350}]}


def changed(path, value):
    """GOOD with the item at path (keys and indices) set to value, or removed if value is ...."""
    case = copy.deepcopy(GOOD)
    *parents, last = path
    target = case
    for key in parents:
        target = target[key]
    if value is ...:
        del target[last]
    else:
        target[last] = value
    return case


# (what is wrong, case text) -> terlfile --case must refuse it with status 3 or 2.
BAD_TEXTS = {
    "nu too large": json.dumps(changed(["layers", 2, "nu"], 0.7)),
    "E zero": json.dumps(changed(["layers", 0, "E"], 0)),
    "thickness on the last layer": json.dumps(changed(["layers", 2, "thickness"], 10)),
    "no thickness above the last": json.dumps(changed(["layers", 1, "thickness"], ...)),
    "unknown interface": json.dumps(changed(["layers", 0, "interface"], "glued")),
    "unknown key": json.dumps(changed(["points", 0, "depth"], 5)),
    "both force and radius": json.dumps(changed(["loads", 0, "radius"], 100)),
    "negative pressure": json.dumps(changed(["loads", 0, "pressure"], -0.8)),
    "negative depth": json.dumps(changed(["points", 1, "z"], -1)),
    "no points": json.dumps(changed(["points"], [])),
    "no loads": json.dumps(changed(["loads"], [])),
    "E as text": json.dumps(changed(["layers", 0, "E"], "3000")),
    "layers not a list": json.dumps(changed(["layers"], {"E": 1})),
    "malformed": '{"layers": [{"E": 3000,, "nu": 0.35}]}',
    "not an object": "[1, 2, 3]",
    "empty": "",
}


@pytest.mark.parametrize("what", BAD_TEXTS)
def test_path_error_is_terlfiles_message(what, terlfile, tmp_path, monkeypatch):
    (tmp_path / "case.json").write_text(BAD_TEXTS[what])
    status, _, err = run_terlfile(terlfile, ["--case", "case.json"], tmp_path)
    assert status in (2, 3), err
    assert err.startswith("terlfile: ") and err.endswith('file "case.json"\n')
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError) as e:
        terl.analyse("case.json")
    assert str(e.value) == err[len("terlfile: "):-1]


@pytest.mark.parametrize("what", [w for w in BAD_TEXTS if w not in ("malformed", "empty", "not an object")])
def test_dict_error_is_the_same_without_the_file(what, terlfile, tmp_path):
    (tmp_path / "case.json").write_text(BAD_TEXTS[what])
    _, _, err = run_terlfile(terlfile, ["--case", "case.json"], tmp_path)
    with pytest.raises(ValueError) as e:
        terl.analyse(json.loads(BAD_TEXTS[what]))
    assert str(e.value) + ', file "case.json"' == err[len("terlfile: "):-1]


def test_message_names_the_item():
    with pytest.raises(ValueError, match=r"^layers\[2\]\.nu = 0\.7 is outside -1 < nu <= 0\.5$"):
        terl.analyse(changed(["layers", 2, "nu"], 0.7))


@pytest.mark.parametrize("case, error", [
    (changed(["layers", 0, "E"], float("nan")), ValueError),
    (changed(["layers", 0, "E"], float("inf")), ValueError),
    (changed(["layers", 0, "E"], object()), TypeError),
    ([GOOD], TypeError),
    (42, TypeError),
])
def test_values_json_cannot_hold(case, error):
    with pytest.raises(error):
        terl.analyse(case)


def nested(depth):
    """GOOD with its layers nested depth lists deep."""
    inner = []
    outer = inner
    for _ in range(depth - 1):
        inner.append([])
        inner = inner[0]
    return changed(["layers"], outer)


def holding_itself():
    case = copy.deepcopy(GOOD)
    case["layers"][0]["more"] = case
    return case


# (what is wrong, case dict, exception, the whole message as a pattern): values JSON cannot
# carry, and values of a kind a case cannot hold, refused by name and never crashing.
BAD_VALUES = {
    "NaN": (changed(["layers", 0, "E"], float("nan")), ValueError,
            r"layers\[0\]\.E = nan is not a finite number"),
    "infinity": (changed(["loads", 0, "pressure"], float("inf")), ValueError,
                 r"loads\[0\]\.pressure = inf is not a finite number"),
    "minus infinity": (changed(["points", 1, "x"], -float("inf")), ValueError,
                       r"points\[1\]\.x = -inf is not a finite number"),
    "int beyond a double": (changed(["layers", 0, "E"], 10**400), ValueError,
                            r"layers\[0\]\.E = 1e400 is not a finite number"),
    "negative int beyond a double": (changed(["points", 0, "y"], -3 * 10**320), ValueError,
                                     r"points\[0\]\.y = -3e320 is not a finite number"),
    "numpy NaN": (changed(["layers", 1, "nu"], np.float32("nan")), ValueError,
                  r"layers\[1\]\.nu = nan is not a finite number"),
    "long double beyond a double": (changed(["layers", 2, "E"], np.longdouble("1e4000")), ValueError,
                                    r"layers\[2\]\.E = 1e\+4000 is not a finite number"),
    "NaN in an array": (changed(["layers", 0, "E"], np.array([1.0, np.nan])), ValueError,
                        r"layers\[0\]\.E\[1\] = nan is not a finite number"),
    "bool for a number": (changed(["layers", 0, "thickness"], True), ValueError,
                          r"layers\[0\]\.thickness = true is not a number"),
    "numpy bool for a number": (changed(["layers", 0, "E"], np.bool_(False)), ValueError,
                                r"layers\[0\]\.E = false is not a number"),
    "nested deeper than the reader allows": (nested(100000), ValueError,
                                             r"layers(\[0\]){18}\.\.\. is nested more than 64 deep"),
    "holding itself": (holding_itself(), ValueError,
                       r"layers\[0\]\.more\.layers\[0\]\.more\..*\.\.\. is nested more than 64 deep"),
    "an object": (changed(["layers", 0, "E"], object()), TypeError,
                  r"layers\[0\]\.E: a case cannot hold object values"),
    "a complex number": (changed(["points", 0, "z"], 1 + 2j), TypeError,
                         r"points\[0\]\.z: a case cannot hold complex values"),
    "a number for a key": (changed(["layers", 1, 7], 1), ValueError,
                           r"layers\[1\]\.7 is not a known key \(known: .*\)"),
    "a number for a key beside a NaN": (changed(["layers", 1, 7], float("nan")), ValueError,
                                        r"layers\[1\]\.7 = nan is not a finite number"),
    "a key of no JSON kind": (changed(["layers", 1, (1, 2)], 1), TypeError,
                              r"layers\[1\] has a key of type tuple; the keys of a case are text"),
    "a list for the case": ([GOOD], TypeError, r"a case is a dict in the JSON case format or a path, not list"),
    "a number for the case": (42, TypeError, r"a case is a dict in the JSON case format or a path, not int"),
}


@pytest.mark.parametrize("what", BAD_VALUES)
def test_values_a_case_cannot_carry_are_refused_by_name(what):
    case, error, message = BAD_VALUES[what]
    with pytest.raises(error) as e:
        terl.analyse(case)
    assert type(e.value) is error
    assert re.fullmatch(message, str(e.value)), str(e.value)


def test_numpy_numbers_are_their_values():
    plain = terl.analyse(GOOD).to_records().tobytes()
    wide = changed(["layers", 0, "E"], np.longdouble(3000))
    wide["layers"][1]["nu"] = np.float32(0.375)
    wide["points"][1]["z"] = np.int16(350)
    expected = changed(["layers", 0, "E"], 3000.0)
    expected["layers"][1]["nu"] = 0.375
    assert terl.analyse(wide).to_records().tobytes() == terl.analyse(expected).to_records().tobytes()
    assert terl.analyse(expected).to_records().tobytes() != plain  # nu changed: a different case


def test_number_beyond_a_double_in_a_file_is_a_value_error(tmp_path, monkeypatch):
    # The reader's own refusal, with the file named and no long quote of the input.
    monkeypatch.chdir(tmp_path)
    (tmp_path / "case.json").write_text(json.dumps(GOOD).replace("3000", "1e400", 1))
    with pytest.raises(ValueError) as e:
        terl.analyse("case.json")
    assert type(e.value) is ValueError
    assert str(e.value).endswith(', file "case.json"') and len(str(e.value)) < 200


# (option, value, exception, the whole message as a pattern) for analyse's own options.
BAD_OPTIONS = [
    ("tolerance", 0, ValueError, r"tolerance = 0 is not a finite number above 0"),
    ("tolerance", -1e-6, ValueError, r"tolerance = -1e-06 is not a finite number above 0"),
    ("tolerance", float("nan"), ValueError, r"tolerance = nan is not a finite number above 0"),
    ("tolerance", float("inf"), ValueError, r"tolerance = inf is not a finite number above 0"),
    ("tolerance", 0.5, ValueError, r"tolerance = 0\.5 is outside 1e-10 <= tolerance <= 1e-2"),
    ("tolerance", "1e-6", TypeError, r"tolerance is a number, not str"),
    ("tolerance", True, TypeError, r"tolerance is a number, not bool"),
    ("threads", -1, ValueError, r"threads = -1 is outside 0 <= threads <= 4294967295"),
    ("threads", 2**40, ValueError, r"threads = 1099511627776 is outside 0 <= threads <= 4294967295"),
    ("threads", 1.5, TypeError, r"threads is a whole number, not float"),
    ("threads", None, TypeError, r"threads is a whole number, not NoneType"),
]


@pytest.mark.parametrize("option, value, error, message", BAD_OPTIONS)
def test_analyse_options_are_checked(option, value, error, message):
    with pytest.raises(error) as e:
        terl.analyse(GOOD, **{option: value})
    assert type(e.value) is error
    assert re.fullmatch(message, str(e.value)), str(e.value)


def test_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError):
        terl.analyse(tmp_path / "nothing.json")


def test_good_case_after_errors_still_evaluates():
    # The errors above leave nothing behind: the same process goes on working.
    assert len(terl.analyse(GOOD)) == 3


def test_json_text_for_a_path_says_what_to_give():
    # A string is a path; JSON text given instead is named as such (not "file name too long").
    for call in (terl.analyse, terl.backcalculate):
        with pytest.raises(TypeError, match=r"json\.loads\(text\)"):
            call(json.dumps(GOOD))
