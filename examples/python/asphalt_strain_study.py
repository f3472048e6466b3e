"""Monte Carlo study: how the tensile strain at the bottom of the asphalt spreads when the
asphalt and subgrade moduli vary.

    /usr/bin/python3 asphalt_strain_study.py                      # this machine's cores
    /usr/bin/python3 asphalt_strain_study.py --local-cluster 2    # a dask LocalCluster
    /usr/bin/python3 asphalt_strain_study.py --scheduler tcp://HOST:8786   # a running cluster

Structure: 120 mm asphalt on 250 mm granular base (300 MPa) on the subgrade, bonded; a dual
wheel of 2 x 25 kN at 0.7 MPa, 310 mm apart. Asphalt and subgrade moduli are lognormal.
"""

import argparse

import numpy as np

import terl

ASPHALT_H = 120.0  # mm
BASE_H = 250.0     # mm


def lognormal(rng, mean, cov, n):
    """n lognormal values with the given mean and coefficient of variation."""
    sigma = np.sqrt(np.log1p(cov * cov))
    return rng.lognormal(np.log(mean) - sigma * sigma / 2, sigma, n)


def make_cases(n, seed):
    rng = np.random.default_rng(seed)
    e_asphalt = lognormal(rng, 5000.0, 0.25, n)   # MPa
    e_subgrade = lognormal(rng, 60.0, 0.35, n)    # MPa
    cases = []
    for ea, es in zip(e_asphalt, e_subgrade):
        cases.append({
            "layers": [{"E": float(ea), "nu": 0.35, "thickness": ASPHALT_H},
                       {"E": 300.0, "nu": 0.35, "thickness": BASE_H},
                       {"E": float(es), "nu": 0.45}],
            "loads": [{"x": 0, "y": 0, "force": 25000, "pressure": 0.7},
                      {"x": 310, "y": 0, "force": 25000, "pressure": 0.7}],
            # Bottom of the asphalt under a wheel and between the wheels.
            "points": [{"x": 0, "y": 0, "z": ASPHALT_H}, {"x": 155, "y": 0, "z": ASPHALT_H}],
        })
    return cases, e_asphalt, e_subgrade


def asphalt_bottom_strain(result):
    """Largest horizontal tensile strain on the asphalt side of its bottom face."""
    in_asphalt = (result.layer == 1) & (result.z == ASPHALT_H)
    return max(result.strain_xx[in_asphalt].max(), result.strain_yy[in_asphalt].max())


def main():
    parser = argparse.ArgumentParser(description="Monte Carlo of the strain at the bottom of the asphalt")
    parser.add_argument("--cases", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument("--local-cluster", type=int, metavar="WORKERS", help="run on a dask LocalCluster")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="run on a dask cluster, e.g. tcp://host:8786")
    args = parser.parse_args()

    cases, e_asphalt, e_subgrade = make_cases(args.cases, args.seed)
    if args.scheduler or args.local_cluster:
        from dask.distributed import Client, LocalCluster

        cluster = None if args.scheduler else LocalCluster(n_workers=args.local_cluster, threads_per_worker=1)
        with Client(args.scheduler or cluster) as client:
            results = terl.study(cases, client=client)
        if cluster:
            cluster.close()
    else:
        results = terl.study(cases)

    strain = np.array([asphalt_bottom_strain(r) for r in results]) * 1e6  # microstrain
    print(f"{len(strain)} cases; asphalt E {e_asphalt.min():.0f} to {e_asphalt.max():.0f} MPa, "
          f"subgrade E {e_subgrade.min():.0f} to {e_subgrade.max():.0f} MPa")
    print(f"horizontal strain at the bottom of the asphalt (microstrain): mean {strain.mean():.1f}, "
          f"standard deviation {strain.std(ddof=1):.1f}")
    for p in (5, 50, 95, 99):
        print(f"  {p:2d} % of cases below {np.percentile(strain, p):7.1f}")
    counts, edges = np.histogram(strain, bins=12)
    for c, lo, hi in zip(counts, edges, edges[1:]):
        print(f"  {lo:7.1f} - {hi:7.1f} {'#' * int(round(50 * c / counts.max()))}")
    print(f"correlation with log asphalt E {np.corrcoef(np.log(e_asphalt), strain)[0, 1]:+.2f}, "
          f"with log subgrade E {np.corrcoef(np.log(e_subgrade), strain)[0, 1]:+.2f}")


if __name__ == "__main__":
    main()
