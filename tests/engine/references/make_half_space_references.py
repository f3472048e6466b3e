#!/usr/bin/python3
"""Reference values inside a homogeneous half-space under a unit uniform circular load,
computed independently of the C++ engine by high-precision quadrature of the classic Hankel
integrals of the Boussinesq-Love solution (mpmath, 30 digits):
    s_z  = -int a J1(ma) (1 + m z) e^{-mz} J0(mr) dm
    t_rz = -int a J1(ma) m z e^{-mz} J1(mr) dm
    s_r + s_t = -int a J1(ma) (2 (1 + nu) - ... ) ... (see fields() below)
    u_z  = (1/2G) int a J1(ma) (2(1-nu) + m z) e^{-mz} J0(mr) / m dm
    u_r  = (1/2G) int a J1(ma) (m z - (1 - 2 nu)) e^{-mz} J1(mr) / m dm
The normal stresses s_r, s_t use J0 and J1(mr)/(mr) terms (Love's stress function
phi = -J0(mr) (2 nu + m z) e^{-mz} / m^3 per unit surface transform).
Panels: 12-point Gauss-Legendre of width pi/(a + r) up to m z = 70 (points have z > 0).

Usage: /usr/bin/python3 make_half_space_references.py > half_space_references.txt
Output lines: r/a z/a nu sigma_z sigma_r sigma_t tau_rz u_z*E/(q a) u_r*E/(q a) (q = 1, a = 1)
"""
import numpy as np
from mpmath import mp, mpf, besselj, exp

mp.dps = 30

POINTS = [(0.5, 0.02), (0.99, 0.02), (1.0, 0.02), (1.01, 0.02), (1.0, 0.1), (0.3, 0.25),
          (1.5, 0.1), (2.0, 0.5), (0.7, 1.0), (3.0, 1.0), (5.0, 2.0), (1.0, 4.0)]
NUS = [0.35, 0.5, -0.2]


def fields(r, z, nu):
    a = mpf(1)
    r, z, nu = mpf(r), mpf(z), mpf(nu)
    G = 1 / (2 * (1 + nu))          # E = 1
    xg, wg = np.polynomial.legendre.leggauss(12)
    width = mp.pi / (a + r)
    m_max = 70 / z
    edges = [mpf(0)]
    mm = mpf(1e-8)
    while mm < 4 * width:
        edges.append(mm)
        mm *= mpf(1.25)
    while edges[-1] < m_max:
        edges.append(edges[-1] + width)
    s = dict(sz=0, sr=0, st=0, trz=0, uz=0, ur=0)
    for lo, hi in zip(edges[:-1], edges[1:]):
        mid, half = (lo + hi) / 2, (hi - lo) / 2
        for xi, wi in zip(xg, wg):
            m = mid + half * mpf(xi)
            w = half * mpf(wi) * a * besselj(1, m * a) * exp(-m * z)
            x = m * z
            j0 = besselj(0, m * r)
            j1 = besselj(1, m * r)
            j1x = j1 / (m * r)
            s["sz"] += w * (-(1 + x)) * j0
            s["trz"] += w * (-x) * j1
            # f'(z)/m for phi (per unit transform): (2 nu - 1 + x)
            f1 = 2 * nu - 1 + x
            s["sr"] += w * ((x - 1) * j0 - f1 * j1x)
            s["st"] += w * (-2 * nu * j0 + f1 * j1x)
            s["uz"] += w * (2 * (1 - nu) + x) * j0 / m / (2 * G)
            s["ur"] += w * f1 * j1 / m / (2 * G)
    return s


if __name__ == "__main__":
    print("# r/a z/a nu sigma_z sigma_r sigma_t tau_rz u_z u_r  (q = 1, a = 1, E = 1)")
    for nu in NUS:
        for (r, z) in POINTS:
            s = fields(r, z, nu)
            print(r, z, nu, " ".join(mp.nstr(s[k], 15) for k in ("sz", "sr", "st", "trz", "uz", "ur")),
                  flush=True)
