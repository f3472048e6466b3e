"""terl.analyse against terlfile on the shipped examples and against closed forms."""

import json
import math
import shutil

import numpy as np
import pytest

import terl
from conftest import terlfile_results

# Result columns and where terlfile's JSON results keep them.
JSON_FIELDS = {"x": ("x",), "y": ("y",), "z": ("z",), "layer": ("layer",)}
for _group in ("stress", "strain"):
    for _c in ("xx", "yy", "zz", "xy", "xz", "yz"):
        JSON_FIELDS[f"{_group}_{_c}"] = (_group, _c)
for _c in "xyz":
    JSON_FIELDS[f"displacement_{_c}"] = ("displacement", _c)
for _i in range(3):
    JSON_FIELDS[f"principal_stress_{_i + 1}"] = ("principal_stress", _i)


def json_column(results, name):
    values = []
    for r in results:
        for key in JSON_FIELDS[name]:
            r = r[key]
        values.append(r)
    return np.array(values)


def assert_same_as_terlfile(result, expected):
    assert len(result) == len(expected) > 0
    assert set(result.columns) == set(JSON_FIELDS)
    for name in result.columns:
        # 17 significant digits carry a double exactly: the numbers must be the same.
        np.testing.assert_array_equal(result[name], json_column(expected, name), err_msg=name)


def deck_case(deck_text):
    """The case terlfile makes of a classic deck (x = R, y = 0, z = Z, wheels at 0 and 310),
    read from the deck's own text."""
    values = [line.split() for line in deck_text.splitlines()]
    nl = int(values[0][0])
    e = [float(v) for v in values[1][:nl]]
    nu = [float(v) for v in values[2][:nl]]
    h = [float(v) for v in values[3][:nl - 1]]
    force, pressure = (float(v) for v in values[4][:2])
    npoints = int(values[5][0])
    points = [{"x": float(v[1]), "y": 0, "z": float(v[0])} for v in values[6:6 + npoints]]
    wheels = int(values[6 + npoints][0])
    layers = [{"E": e[i], "nu": nu[i], "thickness": h[i]} for i in range(nl - 1)]
    layers.append({"E": e[-1], "nu": nu[-1]})
    loads = [{"x": 310 * k, "y": 0, "force": force, "pressure": pressure} for k in range(wheels)]
    return {"layers": layers, "loads": loads, "points": points}


CASES = ["dual-tandem.json", "dual-wheel-frictionless.json"]
DECKS = ["five-layer", "single-wheel", "three-layer-dual"]


@pytest.mark.parametrize("name", CASES)
def test_case_files_as_terlfile_case(name, examples, terlfile, tmp_path):
    path = examples / "cases" / name
    expected = terlfile_results(terlfile, ["--case", str(path)], tmp_path)
    assert_same_as_terlfile(terl.analyse(path), expected)
    assert_same_as_terlfile(terl.analyse(str(path)), expected)
    assert_same_as_terlfile(terl.analyse(json.loads(path.read_text())), expected)


@pytest.mark.parametrize("deck", DECKS)
def test_decks_as_terlfile_json(deck, examples, terlfile, tmp_path):
    shutil.copy(examples / deck / "TERLOMA.in", tmp_path)
    shutil.copy(examples / "gauss.qua", tmp_path)
    expected = terlfile_results(terlfile, ["--accurate"], tmp_path)
    result = terl.analyse(deck_case((examples / deck / "TERLOMA.in").read_text()))
    assert_same_as_terlfile(result, expected)


def test_threads_do_not_change_results(examples):
    path = examples / "cases" / "dual-tandem.json"
    one = terl.analyse(path).to_records()
    for threads in (0, 2, 3):
        assert terl.analyse(path, threads=threads).to_records().tobytes() == one.tobytes()


def test_half_space_axis_closed_form():
    # Uniform pressure q on a disk of radius a over a half-space, on the axis:
    # sigma_z = -q (1 - z^3 / (a^2 + z^2)^1.5).
    q, a = 0.7, 150.0
    depths = [1.0, 50.0, 150.0, 400.0, 2000.0]
    case = {"layers": [{"E": 200, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": a, "pressure": q}],
            "points": [{"x": 0, "y": 0, "z": z} for z in depths]}
    r = terl.analyse(case, tolerance=1e-8)
    exact = [-q * (1 - z**3 / (a * a + z * z) ** 1.5) for z in depths]
    np.testing.assert_allclose(r.stress_zz, exact, rtol=0, atol=1e-6 * q)
    np.testing.assert_array_equal(r.layer, 1)


def test_interface_point_gives_two_rows_layer_above_first():
    case = {"layers": [{"E": 3000, "nu": 0.35, "thickness": 100}, {"E": 50, "nu": 0.4}],
            "loads": [{"x": 0, "y": 0, "force": 40000, "pressure": 0.8}],
            "points": [{"x": 0, "y": 0, "z": 50}, {"x": 0, "y": 0, "z": 100}, {"x": 0, "y": 0, "z": 200}]}
    r = terl.analyse(case)
    np.testing.assert_array_equal(r.z, [50, 100, 100, 200])
    np.testing.assert_array_equal(r.layer, [1, 1, 2, 2])
    # Bonded: sigma_zz and the displacements continuous; sigma_xx jumps with the moduli.
    assert r.stress_zz[1] == pytest.approx(r.stress_zz[2], abs=1e-6)
    assert r.displacement_z[1] == pytest.approx(r.displacement_z[2], rel=1e-6)
    assert abs(r.stress_xx[1] - r.stress_xx[2]) > 0.1


def test_numpy_values_in_a_case_dict(examples):
    case = json.loads((examples / "cases" / "dual-wheel-frictionless.json").read_text())
    expected = terl.analyse(case).to_records()
    case["layers"][0]["E"] = np.float64(case["layers"][0]["E"])
    case["points"][1]["z"] = np.int64(case["points"][1]["z"])
    assert terl.analyse(case).to_records().tobytes() == expected.tobytes()


def test_records_and_dataframe(examples):
    r = terl.analyse(examples / "cases" / "dual-wheel-frictionless.json")
    rec = r.to_records()
    assert rec.dtype.names == terl.COLUMNS
    assert len(rec) == len(r) == 3  # the point at 350 mm lies on an interface
    np.testing.assert_array_equal(rec["stress_zz"], r.stress_zz)
    assert rec["layer"].dtype.kind == "i"
    pandas = pytest.importorskip("pandas")
    df = r.to_dataframe()
    assert isinstance(df, pandas.DataFrame)
    assert list(df.columns) == list(terl.COLUMNS)
    np.testing.assert_array_equal(df["displacement_z"].to_numpy(), r.displacement_z)
    assert math.isclose(df["stress_zz"].iloc[0], -0.8, rel_tol=1e-9)
