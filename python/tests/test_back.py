"""terl.backcalculate: moduli recovered from basins made outside the fit (the half-space closed
form, the engine's forward analysis through terl.analyse), terlback's results and messages,
drops spread over threads and over a dask LocalCluster without a change."""

import csv
import io
import json
import math
import re
import subprocess

import numpy as np
import pytest

import terl

SENSORS = [0, 200, 300, 450, 600, 900, 1200, 1500, 1800]
RADIUS = 150.0


def half_space_deflection_um(p, a, E, nu, r):
    """Surface deflection of an elastic half-space under a uniform circular pressure, micrometres:
    the centre 2(1 - nu^2) p a / E, the plate's edge 4(1 - nu^2) p a / (pi E), and outside the
    plate the series of the elliptic integral, of which (1 - nu^2) p a^2 / (E r) is the first
    term (summed to convergence here)."""
    c = (1.0 - nu * nu) * p / E
    if r == 0:
        return 1000.0 * 2.0 * c * a
    k = a / r
    if k < 1.0:
        # w = (4 c r / pi) [E(k) - (1 - k^2) K(k)], with K and E by the arithmetic-geometric mean.
        return 1000.0 * 4.0 * c * r / math.pi * (_ellipe(k) - (1.0 - k * k) * _ellipk(k))
    raise ValueError("only the centre and points outside the plate")


def _agm(x, y):
    while abs(x - y) > 1e-15 * x:
        x, y = (x + y) / 2.0, math.sqrt(x * y)
    return x


def _ellipk(k):
    return math.pi / (2.0 * _agm(1.0, math.sqrt(1.0 - k * k)))


def _ellipe(k):
    # Legendre's E(k) by the AGM with the sum of squared differences.
    a, b, s, power = 1.0, math.sqrt(1.0 - k * k), k * k / 2.0, 0.5
    while abs(a - b) > 1e-15:
        a, b, c = (a + b) / 2.0, math.sqrt(a * b), (a - b) / 2.0
        power *= 2.0
        s += power * c * c
    return _ellipk(k) * (1.0 - s)


def unknown(thickness=None, nu=0.35, **bounds):
    layer = {"nu": nu, "E": dict({"min": 10, "max": 100000}, **bounds)}
    if thickness is not None:
        layer["thickness"] = thickness
    return layer


def engine_basin(E, thickness, nu, pressure):
    """Surface deflections (micrometres) at the sensors from the forward analysis terl.analyse
    of the same structure under one circular plate (force from pressure and radius)."""
    layers = [{"E": E[i], "nu": nu[i], "thickness": thickness[i]} for i in range(len(thickness))]
    layers.append({"E": E[-1], "nu": nu[-1]})
    case = {"layers": layers,
            "loads": [{"x": 0, "y": 0, "radius": RADIUS, "pressure": pressure}],
            "points": [{"x": r, "y": 0, "z": 0} for r in SENSORS]}
    return list(1000.0 * terl.analyse(case, tolerance=1e-10).displacement_z)


def three_layer_case(drops):
    return {"layers": [unknown(160), unknown(300), unknown(nu=0.45)],
            "plate": {"radius": RADIUS}, "sensors": SENSORS, "drops": drops}


TRUE_E = [(6000.0, 350.0, 70.0), (3000.0, 200.0, 45.0), (12000.0, 600.0, 120.0)]


@pytest.fixture(scope="module")
def three_drops():
    return three_layer_case([{"id": f"km {i}", "pressure": 0.7,
                              "deflections": engine_basin(E, [160, 300], [0.35, 0.35, 0.45], 0.7)}
                             for i, E in enumerate(TRUE_E)])


def test_half_space_modulus_from_the_closed_form():
    E, nu, p = 180.0, 0.4, 0.7
    sensors = [0, 300, 450, 600, 900, 1200, 1500, 1800]
    case = {"layers": [unknown(nu=nu)], "plate": {"radius": RADIUS}, "sensors": sensors,
            "drops": [{"pressure": p, "deflections": [half_space_deflection_um(p, RADIUS, E, nu, r)
                                                      for r in sensors]}]}
    r = terl.backcalculate(case)
    assert len(r) == 1
    assert r.E1[0] == pytest.approx(E, rel=1e-3)
    assert r.converged[0]
    assert r.rms_percent[0] < 0.01
    assert r.id[0] == "1"


def test_moduli_of_every_drop_recovered(three_drops):
    r = terl.backcalculate(three_drops)
    assert list(r.id) == ["km 0", "km 1", "km 2"]
    np.testing.assert_allclose(r.E, np.array(TRUE_E), rtol=1e-3)
    for i in range(3):
        np.testing.assert_array_equal(r[f"E{i + 1}"], r.E[:, i])
        # The intervals hold the moduli found, and are finite: every layer is determined.
        assert np.all(r[f"E{i + 1}_low"] < r[f"E{i + 1}"])
        assert np.all(r[f"E{i + 1}"] < r[f"E{i + 1}_high"])
        assert np.all(np.isfinite(r[f"E{i + 1}_high"]))
    assert r.converged.all() and not r.at_bound.any()
    measured = np.array([d["deflections"] for d in three_drops["drops"]])
    np.testing.assert_allclose(r.residuals_um, measured - r.computed_um, atol=1e-9)
    assert r.residuals_um.shape == (3, len(SENSORS)) and r.E_low.shape == (3, 3)


def test_fixed_layer_keeps_its_modulus_and_a_point_interval():
    E = (5000.0, 300.0, 80.0)
    case = three_layer_case([{"force": 50000, "deflections":
                              engine_basin(E, [160, 300], [0.35, 0.35, 0.45], 50000 / (math.pi * RADIUS**2))}])
    case["layers"][2] = {"nu": 0.45, "E": 80}
    r = terl.backcalculate(case)
    assert (r.E3[0], r.E3_low[0], r.E3_high[0]) == (80.0, 80.0, 80.0)
    np.testing.assert_allclose(r.E[0, :2], E[:2], rtol=1e-3)


def terlback_rows(terlback, case, tmp_path, *options):
    (tmp_path / "back.json").write_text(json.dumps(case))
    p = subprocess.run([str(terlback), "--case", "back.json", "--csv", "out.csv", *options], cwd=tmp_path,
                       capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    return list(csv.DictReader(io.StringIO((tmp_path / "out.csv").read_text())))


def test_columns_are_terlbacks_csv(three_drops, terlback, tmp_path):
    rows = terlback_rows(terlback, three_drops, tmp_path, "--noise", "3")
    r = terl.backcalculate(three_drops, noise=3)
    assert list(rows[0]) == list(r.columns[:len(rows[0])])
    for i, row in enumerate(rows):
        for name, text in row.items():
            if name == "id":
                assert r.id[i] == text
            elif name == "converged":
                assert bool(r.converged[i]) == (text == "true")
            else:
                # 17 significant digits in the file: the same double.
                assert r[name][i] == float(text), name


@pytest.fixture(scope="module")
def many_drops():
    rng = np.random.default_rng(5)
    drops = []
    for i in range(10):
        E = (rng.uniform(2000, 12000), rng.uniform(150, 600), rng.uniform(40, 120))
        basin = engine_basin(E, [160, 300], [0.35, 0.35, 0.45], 0.7)
        drops.append({"id": f"d{i}", "pressure": 0.7,
                      "deflections": [d + rng.normal(0, 1.0) for d in basin]})
    return three_layer_case(drops)


@pytest.fixture(scope="module")
def one_by_one(many_drops):
    return terl.backcalculate(many_drops).to_records()


@pytest.mark.parametrize("threads, chunk_size", [(2, None), (2, 1), (3, 4), (0, None)])
def test_threads_change_nothing(many_drops, one_by_one, threads, chunk_size):
    r = terl.backcalculate(many_drops, threads=threads, chunk_size=chunk_size)
    assert r.to_records().tobytes() == one_by_one.tobytes()


def test_a_path_gives_what_the_dict_gives(three_drops, tmp_path):
    path = tmp_path / "back.json"
    path.write_text(json.dumps(three_drops))
    assert terl.backcalculate(path).to_records().tobytes() == terl.backcalculate(three_drops).to_records().tobytes()
    assert terl.backcalculate(str(path), threads=2).to_records().tobytes() == \
        terl.backcalculate(three_drops).to_records().tobytes()


def test_no_drops_is_an_empty_result():
    r = terl.backcalculate(three_layer_case([]))
    assert len(r) == 0 and r.E.shape == (0, 3) and "E3_high" in r.columns


def test_installed_example(examples):
    r = terl.backcalculate(examples / "back" / "road.json")
    assert len(r) > 0 and r.converged.all()


def terlback_error(terlback, text, tmp_path):
    (tmp_path / "bad.json").write_text(text)
    p = subprocess.run([str(terlback), "--case", "bad.json"], cwd=tmp_path, capture_output=True, text=True,
                       timeout=60)
    assert p.returncode == 3, p.stderr
    prefix = "terlback: "
    assert p.stderr.startswith(prefix)
    return p.stderr[len(prefix):].rstrip("\n")


def good():
    return three_layer_case([{"pressure": 0.7, "deflections": [300, 250, 220, 180, 150, 100, 70, 50, 40]}])


def with_change(change):
    case = good()
    change(case)
    return case


# (what is wrong, the case): each refused with terlback's own message.
BAD_CASES = {
    "deflection not above 0": with_change(lambda c: c["drops"][0]["deflections"].__setitem__(4, -2)),
    "deflections short of the sensors": with_change(lambda c: c["drops"][0].__setitem__("deflections", [300, 200])),
    "no pressure nor force": with_change(lambda c: c["drops"][0].pop("pressure")),
    "unknown key": with_change(lambda c: c["plate"].__setitem__("diameter", 300)),
    "min above max": with_change(lambda c: c["layers"][1]["E"].update(min=500, max=100)),
    "bad interface": with_change(lambda c: c["layers"][0].__setitem__("interface", "glued")),
    "missing plate": with_change(lambda c: c.pop("plate")),
}


@pytest.mark.parametrize("what", BAD_CASES)
def test_refused_case_is_terlbacks_message(what, terlback, tmp_path, monkeypatch):
    case = BAD_CASES[what]
    message = terlback_error(terlback, json.dumps(case), tmp_path)
    assert message.endswith(', file "bad.json"')
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError) as e:
        terl.backcalculate("bad.json")
    assert str(e.value) == message
    with pytest.raises(ValueError) as e:
        terl.backcalculate(case)
    assert str(e.value) == message[:-len(', file "bad.json"')]


def test_key_twice_is_refused_as_terlback_refuses_it(terlback, tmp_path, monkeypatch):
    text = json.dumps(good()).replace('"pressure": 0.7', '"pressure": 0.7, "pressure": 0.8')
    message = terlback_error(terlback, text, tmp_path)
    assert message == 'drops[0].pressure appears twice, file "bad.json"'
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError) as e:
        terl.backcalculate("bad.json")
    assert str(e.value) == message


def test_malformed_json_names_line_and_column(tmp_path):
    path = tmp_path / "bad.json"
    path.write_text('{"layers": [\n  {"nu": 0.35, "E": 100},\n  ]\n}')
    with pytest.raises(ValueError, match=r'^malformed JSON at line 3, column 3: .*, file ".*bad\.json"$'):
        terl.backcalculate(path)


# (value, exception, the whole message as a pattern)
BAD_VALUES = [
    (lambda c: c["drops"][0]["deflections"].__setitem__(0, float("nan")), ValueError,
     r"drops\[0\]\.deflections\[0\] = nan is not a finite number"),
    (lambda c: c["plate"].__setitem__("radius", object()), TypeError,
     r"plate\.radius: a case cannot hold object values"),
]


@pytest.mark.parametrize("change, error, message", BAD_VALUES)
def test_values_a_case_cannot_carry(change, error, message):
    with pytest.raises(error) as e:
        terl.backcalculate(with_change(change))
    assert type(e.value) is error
    assert re.fullmatch(message, str(e.value)), str(e.value)


BAD_OPTIONS = [
    ("noise", 0, ValueError, r"noise = 0 is not a finite number above 0"),
    ("noise", "2", TypeError, r"noise is a number, not str"),
    ("threads", -1, ValueError, r"threads = -1 is outside 0 <= threads <= 4294967295"),
    ("threads", 1.5, TypeError, r"threads is a whole number, not float"),
    ("chunk_size", 0, ValueError, r"chunk_size = 0 is outside chunk_size >= 1"),
    ("tolerance", 1.0, ValueError, r"tolerance = 1 is outside 1e-10 <= tolerance <= 1e-2"),
]


@pytest.mark.parametrize("option, value, error, message", BAD_OPTIONS)
def test_options_are_checked(option, value, error, message):
    with pytest.raises(error) as e:
        terl.backcalculate(good(), **{option: value})
    assert type(e.value) is error
    assert re.fullmatch(message, str(e.value)), str(e.value)


def test_not_a_case():
    with pytest.raises(TypeError, match=r"^a case is a dict in the JSON case format or a path, not list$"):
        terl.backcalculate([good()])


def test_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError):
        terl.backcalculate(tmp_path / "missing.json")


def test_local_cluster_of_two_processes(many_drops, one_by_one):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, worker_dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        workers = set(client.scheduler_info()["workers"])

        def executed(dask_worker):
            return dask_worker.state.executed_count

        before = client.run(executed)
        r = terl.backcalculate(many_drops, client=client, chunk_size=3)
        assert r.to_records().tobytes() == one_by_one.tobytes()
        # 10 drops in chunks of 3: 4 tasks, run by the cluster's workers.
        after = client.run(executed)
        assert sum(after[w] - before[w] for w in workers) == 4
