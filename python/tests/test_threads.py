"""Cases evaluated in parallel threads give exactly the sequential results, and the engine
lets other Python threads run while it works."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import terl


def varied_cases(n, seed):
    """n different structures, loads and point sets (some points on interfaces)."""
    rng = np.random.default_rng(seed)
    cases = []
    for _ in range(n):
        nl = int(rng.integers(2, 7))
        thickness = rng.uniform(30, 400, nl - 1).round(1)
        layers = [{"E": float(rng.uniform(30, 12000)), "nu": float(rng.uniform(0.15, 0.5)),
                   "thickness": float(t), "interface": str(rng.choice(["bonded", "frictionless"]))}
                  for t in thickness]
        layers.append({"E": float(rng.uniform(20, 200)), "nu": float(rng.uniform(0.3, 0.5))})
        loads = [{"x": float(x), "y": float(rng.uniform(-50, 50)), "force": 20000 + 30000 * float(rng.random()),
                  "pressure": float(rng.uniform(0.5, 1.2))} for x in (0.0, 330.0)[: int(rng.integers(1, 3))]]
        points = [{"x": float(rng.uniform(-200, 600)), "y": float(rng.uniform(-200, 200)),
                   "z": float(rng.uniform(0, 900))} for _ in range(12)]
        points.append({"x": 10.0, "y": 0.0, "z": float(thickness[0])})
        cases.append({"layers": layers, "loads": loads, "points": points})
    return cases


def as_bytes(result):
    return result.to_records().tobytes()


def test_parallel_threads_equal_sequential():
    cases = varied_cases(24, seed=7)
    sequential = [as_bytes(terl.analyse(c)) for c in cases]
    for workers in (2, 4):
        with ThreadPoolExecutor(max_workers=workers) as pool:
            # Each case several times over, in an order that interleaves them.
            order = list(range(len(cases))) * 3
            parallel = list(pool.map(lambda i: (i, as_bytes(terl.analyse(cases[i]))), order))
        for i, b in parallel:
            assert b == sequential[i], f"case {i} differs with {workers} threads"


def test_gil_is_released_while_the_engine_runs():
    # A grid big enough to keep the engine busy for a while on one thread.
    case = {"layers": [{"E": 5000, "nu": 0.35, "thickness": 40}, {"E": 500, "nu": 0.35, "thickness": 200},
                       {"E": 50, "nu": 0.45}],
            "loads": [{"x": 0, "y": 0, "force": 40000, "pressure": 0.8},
                      {"x": 310, "y": 0, "force": 40000, "pressure": 0.8}],
            "points": [{"x": float(x), "y": 37.0, "z": float(z)}
                       for x in np.linspace(-500, 810, 60) for z in np.linspace(0, 990, 60)]}
    span = {}

    def work():
        span["start"] = time.perf_counter()
        terl.analyse(case)
        span["end"] = time.perf_counter()

    ticks = []
    t = threading.Thread(target=work)
    t.start()
    while t.is_alive():
        ticks.append(time.perf_counter())
    t.join()
    start, end = span["start"], span["end"]
    # Python ran in this thread during the middle half of the evaluation: the GIL was free.
    middle = [x for x in ticks if start + (end - start) / 4 < x < end - (end - start) / 4]
    assert len(middle) > 0, f"no Python ran during the {end - start:.3f} s evaluation"


def test_classic_decks_in_threads_equal_sequential(examples):
    decks = [(examples / d / "TERLOMA.in").read_text() for d in ("five-layer", "single-wheel", "three-layer-dual")]
    jobs = [(text, accurate) for text in decks for accurate in (False, True)] * 3
    sequential = {job: terl.classic(*job).tobytes() for job in jobs}
    with ThreadPoolExecutor(max_workers=4) as pool:
        parallel = list(pool.map(lambda job: terl.classic(*job).tobytes(), jobs))
    assert parallel == [sequential[job] for job in jobs]
