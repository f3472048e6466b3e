"""terl.study gives the cases' results in order, on threads and on a dask LocalCluster."""

import re

import pytest

import terl
from test_threads import as_bytes, varied_cases


@pytest.fixture(scope="module")
def cases():
    return varied_cases(30, seed=11)


@pytest.fixture(scope="module")
def sequential(cases):
    return [as_bytes(terl.analyse(c)) for c in cases]


@pytest.mark.parametrize("workers, chunk_size", [(1, None), (2, None), (3, 4), (2, 1), (2, 100)])
def test_threads_in_order(cases, sequential, workers, chunk_size):
    results = terl.study(cases, workers=workers, chunk_size=chunk_size)
    assert [as_bytes(r) for r in results] == sequential


def test_paths_and_dicts_mixed(examples):
    path = examples / "cases" / "dual-tandem.json"
    mixed = [path, {"layers": [{"E": 100, "nu": 0.3}], "loads": [{"x": 0, "y": 0, "radius": 100, "pressure": 1}],
                    "points": [{"x": 0, "y": 0, "z": 100}]}, str(path)]
    results = terl.study(mixed, workers=2, chunk_size=1)
    assert [as_bytes(r) for r in results] == [as_bytes(terl.analyse(c)) for c in mixed]


def test_bad_case_names_its_index(cases):
    bad = list(cases[:5])
    bad[3] = dict(bad[3], points=[{"x": 0, "y": 0, "z": -5}])
    with pytest.raises(ValueError, match=r"^cases\[3\]: points\[0\]\.z = -5 is outside z >= 0$"):
        terl.study(bad, workers=2, chunk_size=2)


def malformed_file(tmp_path):
    path = tmp_path / "malformed.json"
    path.write_text('{"layers": [')
    return path


# (what is wrong with cases[3], the entry, exception, the whole message as a pattern): every kind
# of bad entry names its index, whether it is refused here or by the engine on a worker thread.
BAD_ENTRIES = {
    "not a case": (lambda tmp_path: 42, TypeError,
                   r"cases\[3\]: a case is a dict in the JSON case format or a path, not int"),
    "missing file": (lambda tmp_path: tmp_path / "missing.json", FileNotFoundError,
                     r"cases\[3\]: \[Errno 2\] No such file or directory: '.*missing\.json'"),
    "malformed file": (malformed_file, ValueError, r"cases\[3\]: .*, file \".*malformed\.json\""),
    "NaN": (lambda tmp_path: {"layers": [{"E": float("nan"), "nu": 0.3}], "loads": [], "points": []},
            ValueError, r"cases\[3\]: layers\[0\]\.E = nan is not a finite number"),
    "int beyond a double": (lambda tmp_path: {"layers": [{"E": 100, "nu": 0.3}], "loads": [],
                                              "points": [{"x": 0, "y": 0, "z": 10**400}]},
                            ValueError, r"cases\[3\]: points\[0\]\.z = 1e400 is not a finite number"),
    "value of no case's kind": (lambda tmp_path: {"layers": [{"E": object(), "nu": 0.3}]}, TypeError,
                                r"cases\[3\]: layers\[0\]\.E: a case cannot hold object values"),
    "refused by the engine": (lambda tmp_path: {"layers": [{"E": 100, "nu": 0.3}],
                                                "loads": [{"x": 0, "y": 0, "radius": 100, "pressure": 1}],
                                                "points": [{"x": 0, "y": 0, "z": -5}]},
                              ValueError, r"cases\[3\]: points\[0\]\.z = -5 is outside z >= 0"),
}


@pytest.mark.parametrize("what", BAD_ENTRIES)
def test_every_bad_entry_names_its_index(what, cases, tmp_path):
    entry, error, message = BAD_ENTRIES[what]
    bad = list(cases[:6])
    bad[3] = entry(tmp_path)
    with pytest.raises(error) as e:
        terl.study(bad, workers=2, chunk_size=2)
    assert type(e.value) is error
    assert re.fullmatch(message, str(e.value)), str(e.value)


def test_first_bad_case_in_order_is_named(cases):
    bad = list(cases[:8])
    for i in (2, 6):
        bad[i] = dict(bad[i], points=[{"x": 0, "y": 0, "z": -1}])
    with pytest.raises(ValueError, match=r"^cases\[2\]: "):
        terl.study(bad, workers=2, chunk_size=1)


# (option, value, exception, the whole message as a pattern)
BAD_OPTIONS = [
    ("chunk_size", -2, ValueError, r"chunk_size = -2 is outside chunk_size >= 1"),
    ("chunk_size", 0, ValueError, r"chunk_size = 0 is outside chunk_size >= 1"),
    ("chunk_size", 2.0, TypeError, r"chunk_size is a whole number, not float"),
    ("chunk_size", True, TypeError, r"chunk_size is a whole number, not bool"),
    ("workers", 0, ValueError, r"workers = 0 is outside workers >= 1"),
    ("workers", "2", TypeError, r"workers is a whole number, not str"),
    ("tolerance", 0.0, ValueError, r"tolerance = 0\.0 is not a finite number above 0"),
    ("tolerance", float("nan"), ValueError, r"tolerance = nan is not a finite number above 0"),
    ("tolerance", 1.0, ValueError, r"tolerance = 1 is outside 1e-10 <= tolerance <= 1e-2"),
    ("tolerance", None, TypeError, r"tolerance is a number, not NoneType"),
]


@pytest.mark.parametrize("option, value, error, message", BAD_OPTIONS)
def test_options_are_checked(option, value, error, message, cases):
    with pytest.raises(error) as e:
        terl.study(cases[:3], **{option: value})
    assert type(e.value) is error
    assert re.fullmatch(message, str(e.value)), str(e.value)


@pytest.mark.parametrize("cases_given", [{"layers": []}, "case.json"])
def test_one_case_is_not_a_list_of_cases(cases_given):
    with pytest.raises(TypeError, match=r"^cases is a list of cases, not a (dict|str) \(one case: terl\.analyse\)$"):
        terl.study(cases_given)


def test_empty_study():
    assert terl.study([]) == []


def test_local_cluster_of_two_processes(cases, sequential):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, worker_dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        workers = set(client.scheduler_info()["workers"])
        assert len(workers) == 2
        def executed(dask_worker):
            return dask_worker.state.executed_count

        before = client.run(executed)
        results = terl.study(cases, client=client, chunk_size=4)
        assert [as_bytes(r) for r in results] == sequential
        # The 8 chunks ran as tasks on the cluster's workers, not here. Counted by
        # the workers themselves: the scheduler's task stream is a sampled record
        # and can miss tasks that end close together.
        after = client.run(executed)
        assert set(after) == workers
        assert sum(after[w] - before[w] for w in workers) == 8
        bad = list(cases[:6])
        bad[5] = dict(bad[5], layers=[{"E": -1, "nu": 0.3}])
        with pytest.raises(ValueError, match=r"^cases\[5\]: layers\[0\]\.E = -1 is outside E > 0$"):
            terl.study(bad, client=client, chunk_size=2)
