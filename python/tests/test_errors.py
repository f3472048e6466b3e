"""Bad cases raise ValueError with terlfile's own message; nothing crashes."""

import copy
import json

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


def test_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError):
        terl.analyse(tmp_path / "nothing.json")


def test_bad_tolerance_is_refused():
    with pytest.raises(ValueError, match="tolerance"):
        terl.analyse(GOOD, tolerance=0.5)


def test_good_case_after_errors_still_evaluates():
    # The errors above leave nothing behind: the same process goes on working.
    assert len(terl.analyse(GOOD)) == 3
