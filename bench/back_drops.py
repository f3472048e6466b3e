#!/usr/bin/python3
"""Writes a back case of many drops for timing terlback on a whole file: the four-layer
structure of backcalc_bench (every modulus unknown, nine sensors), each drop's basin made by
the engine (terl.analyse) from moduli drawn at random, with 1 micrometre of noise.

    PYTHONPATH=build/python /usr/bin/python3 bench/back_drops.py 1000 > drops.json
    farm-bench -n 3 --timeout 900 -- build/terlback/terlback --case drops.json --threads 1
"""

import json
import sys

import numpy as np

import terl

THICKNESS = [150, 200, 300]
NU = [0.35, 0.35, 0.35, 0.40]
SENSORS = [0, 200, 300, 450, 600, 900, 1200, 1500, 1800]
RADIUS = 150.0
PRESSURE = 0.7


def basin(E):
    layers = [{"E": E[i], "nu": NU[i], "thickness": THICKNESS[i]} for i in range(3)]
    layers.append({"E": E[3], "nu": NU[3]})
    case = {"layers": layers, "loads": [{"x": 0, "y": 0, "radius": RADIUS, "pressure": PRESSURE}],
            "points": [{"x": r, "y": 0, "z": 0} for r in SENSORS]}
    return 1000.0 * terl.analyse(case, tolerance=1e-8).displacement_z


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rng = np.random.default_rng(2024)
    drops = []
    for i in range(count):
        E = [rng.uniform(3000, 12000), rng.uniform(800, 3000), rng.uniform(150, 400), rng.uniform(30, 120)]
        d = basin(E) + rng.normal(0.0, 1.0, len(SENSORS))
        drops.append({"id": f"drop {i + 1}", "pressure": PRESSURE, "deflections": [round(x, 1) for x in d]})
    layers = [{"thickness": t, "nu": nu, "E": {"min": 10, "max": 100000}} for t, nu in zip(THICKNESS, NU)]
    layers.append({"nu": NU[3], "E": {"min": 10, "max": 100000}})
    json.dump({"layers": layers, "plate": {"radius": RADIUS}, "sensors": SENSORS, "drops": drops}, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
