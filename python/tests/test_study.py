"""terl.study gives the cases' results in order, on threads and on a dask LocalCluster."""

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


def test_empty_study():
    assert terl.study([]) == []


def test_local_cluster_of_two_processes(cases, sequential):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, worker_dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        workers = set(client.scheduler_info()["workers"])
        assert len(workers) == 2
        with distributed.get_task_stream(client) as stream:
            results = terl.study(cases, client=client, chunk_size=4)
        assert [as_bytes(r) for r in results] == sequential
        # The 8 chunks ran as tasks on the cluster's workers, not here.
        ran = [t for t in stream.data if t["key"].startswith("_run_chunk")]
        assert len(ran) == 8 and {t["worker"] for t in ran} <= workers
        bad = list(cases[:6])
        bad[5] = dict(bad[5], layers=[{"E": -1, "nu": 0.3}])
        with pytest.raises(ValueError, match=r"^cases\[5\]: layers\[0\]\.E = -1 is outside E > 0$"):
            terl.study(bad, client=client, chunk_size=2)
