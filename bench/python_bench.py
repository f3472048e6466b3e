"""Benchmarks of the Python module (figures, not tests).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--cases 10000] [--skip-cluster]

1. Per-case cost of terl.analyse on the five-layer example (7 points, one wheel) beside the
   C++ alone on the same case (parse, engine, evaluation; no Python in the loop).
2. Study throughput: random three-layer cases of 5 points, on threads of this process and on a
   dask LocalCluster of 1 and 2 worker processes (one thread each), cluster start-up excluded.
"""

import argparse
import json
import os
import pathlib
import statistics
import tempfile
import time

import numpy as np

import terl
from terl import _terl

FIVE_LAYER = {
    "layers": [{"E": 5000, "nu": 0.35, "thickness": 40}, {"E": 4000, "nu": 0.35, "thickness": 80},
               {"E": 500, "nu": 0.35, "thickness": 200}, {"E": 150, "nu": 0.40, "thickness": 300},
               {"E": 50, "nu": 0.45}],
    "loads": [{"x": 0, "y": 0, "force": 40000, "pressure": 0.8}],
    "points": [{"x": r, "y": 0, "z": z} for z, r in
               [(0, 0), (40, 0), (120, 0), (120, 155), (320, 0), (620, 0), (800, 0)]],
}


def median_seconds(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def per_case_overhead(rounds=7, repeats=200):
    text = json.dumps(FIVE_LAYER)
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "five-layer.json"
        path.write_text(text)
        cpp, by_dict, by_path = [], [], []
        # Interleaved rounds, so that the load of a shared machine hits all three alike.
        for _ in range(rounds):
            cpp.append(_terl.engine_seconds(text, repeats=repeats))
            by_dict.append(median_seconds(lambda: terl.analyse(FIVE_LAYER), repeats))
            by_path.append(median_seconds(lambda: terl.analyse(path), repeats))
    cpp, by_dict, by_path = (statistics.median(x) for x in (cpp, by_dict, by_path))
    print("five-layer example, 7 points, one wheel (medians of %d rounds of %d):" % (rounds, repeats))
    print(f"  C++ parse + engine + evaluation  {cpp * 1e6:9.1f} us")
    print(f"  terl.analyse(dict)               {by_dict * 1e6:9.1f} us   {by_dict / cpp:.3f} x")
    print(f"  terl.analyse(path)               {by_path * 1e6:9.1f} us   {by_path / cpp:.3f} x")


def random_cases(n, seed=1):
    rng = np.random.default_rng(seed)
    cases = []
    for _ in range(n):
        h1, h2 = rng.uniform(50, 250), rng.uniform(100, 500)
        cases.append({
            "layers": [{"E": rng.uniform(2000, 12000), "nu": 0.35, "thickness": h1},
                       {"E": rng.uniform(100, 800), "nu": 0.35, "thickness": h2},
                       {"E": rng.uniform(20, 150), "nu": 0.45}],
            "loads": [{"x": 0, "y": 0, "force": rng.uniform(20000, 60000), "pressure": rng.uniform(0.5, 1.0)}],
            "points": [{"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 0, "z": h1}, {"x": 150, "y": 0, "z": h1 / 2},
                       {"x": 0, "y": 0, "z": h1 + h2}, {"x": 300, "y": 0, "z": h1 + h2 + 200}],
        })
    return cases


def throughput(label, run, n):
    # CPU time of this process (all its threads): with the cores shared, wall time alone
    # does not say whether the work ran side by side.
    cpu = time.process_time()
    start = time.perf_counter()
    results = run()
    seconds = time.perf_counter() - start
    cpu = time.process_time() - cpu
    assert len(results) == n
    print(f"  {label:38s} {seconds:7.2f} s  {n / seconds:8.0f} cases/s   "
          f"CPU here {cpu:6.2f} s   load average {os.getloadavg()[0]:.1f}")
    return n / seconds, results


def study_throughput(n, cluster):
    cases = random_cases(n)
    print(f"study of {n} random three-layer cases, 5 points each:")
    rate1, first = throughput("threads, 1 worker", lambda: terl.study(cases, workers=1), n)
    rate2, _ = throughput("threads, 2 workers", lambda: terl.study(cases, workers=2), n)
    print(f"  speed-up 1 -> 2 threads: {rate2 / rate1:.2f}")
    if not cluster:
        return
    import distributed

    rates = {}
    for workers in (1, 2):
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address=None,
                                      worker_dashboard_address=None, silence_logs=40) as c, \
                distributed.Client(c) as client:
            terl.study(cases[:50], client=client)  # workers import terl before the clock starts
            rates[workers], results = throughput(f"LocalCluster, {workers} worker process(es)",
                                                 lambda: terl.study(cases, client=client), n)
            same = all(a.to_records().tobytes() == b.to_records().tobytes() for a, b in zip(results, first))
            print(f"    results identical to the threads' run: {same}")
    print(f"  speed-up 1 -> 2 worker processes: {rates[2] / rates[1]:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", type=int, default=10000)
    parser.add_argument("--skip-cluster", action="store_true")
    args = parser.parse_args()
    print(f"{os.cpu_count()} cores; load average before the run {os.getloadavg()[0]:.1f}")
    per_case_overhead()
    study_throughput(args.cases, cluster=not args.skip_cluster)


if __name__ == "__main__":
    main()
