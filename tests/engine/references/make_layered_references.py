#!/usr/bin/python3
"""Reference values for layered structures, computed independently of the C++ engine.

Formulation: Love's stress function in each layer, phi = J0(m r) f(z) with
f(z) = (A + B m z') exp(m z') + (C + D m z') exp(-m z'), z' = z - (depth of the layer's top),
i.e. growing and decaying exponentials as in the classic full-system method. The whole system
(4 unknowns per layer, 2 in the bottom layer) is solved at each quadrature node in 320-digit
arithmetic (mpmath) by Gaussian elimination with partial pivoting; the growing exponentials
reach exp(m h) ~ 1e200 over the needed range of m, which the 320 digits absorb. Stresses and displacements follow
from the textbook formulas
    u_r = -1/(2G) d2phi/drdz,   u_z = 1/(2G) [2(1-nu) lap phi - d2phi/dz2],
    s_z = d/dz[(2-nu) lap phi - d2phi/dz2],  t_rz = d/dr[(1-nu) lap phi - d2phi/dz2],
    s_r = d/dz[nu lap phi - d2phi/dr2],      s_t = d/dz[nu lap phi - (1/r) dphi/dr].
The Hankel integrals use 10-point Gauss-Legendre panels of width pi/(a + r) up to where the
integrand has died out. In the top layer the one-layer (half-space) kernel is subtracted and its
value added back in closed form (Boussinesq-Love on the axis; on the surface the discontinuous
Weber-Schafheitlin integrals and, for u_z, complete elliptic integrals), so reference points in
the top layer lie on the axis or on the surface.

Usage: /usr/bin/python3 make_layered_references.py > layered_references.txt
Output lines: case r z layer sigma_z sigma_r sigma_t tau_rz u_z u_r   (q = 1 MPa).
"""
import sys
import numpy as np
from mpmath import mp, mpf, exp, besselj, matrix, sqrt, ellipe, ellipk

mp.dps = 320

CASES = {
    # name: (layers [(E, nu, h, bonded)], radius, points [(r, z, layer 1-based)])
    "three-layer": ([(4000, 0.35, 150, True), (250, 0.35, 300, True), (60, 0.45, None, True)],
                    150.0,
                    [(0, 0, 1), (0, 75, 1), (0, 150, 1), (0, 150, 2), (300, 150, 2),
                     (120, 300, 2), (0, 450, 2), (0, 450, 3), (200, 450, 3), (0, 900, 3)]),
    "five-layer": ([(5000, 0.35, 40, True), (4000, 0.35, 80, True), (500, 0.35, 200, True),
                    (150, 0.40, 300, True), (50, 0.45, None, True)],
                   126.19146889603865,
                   [(0, 0, 1), (0, 40, 1), (0, 40, 2), (155, 120, 2), (155, 120, 3),
                    (0, 320, 4), (310, 320, 4), (0, 620, 5), (155, 800, 5)]),
    "frictionless-nu": ([(3000, 0.20, 120, False), (200, 0.45, 250, True), (50, 0.35, None, True)],
                        150.0,
                        [(0, 0, 1), (0, 120, 1), (0, 120, 2), (150, 120, 2), (300, 120, 2),
                         (100, 370, 3), (0, 600, 3)]),
    "two-frictionless": ([(2500, 0.30, 100, False), (800, 0.45, 150, False), (200, 0.25, 200, True),
                          (40, 0.40, None, True)],
                         120.0,
                         [(0, 0, 1), (0, 100, 1), (0, 100, 2), (120, 100, 2), (0, 250, 2),
                          (0, 250, 3), (200, 250, 3), (90, 450, 4)]),
    "contrast": ([(30000, 0.20, 12, True), (100, 0.50, 60, False), (20000, 0.25, 150, True),
                  (30, 0.45, None, True)],
                 150.0,
                 [(0, 0, 1), (0, 12, 1), (0, 12, 2), (140, 12, 2), (150, 72, 2), (150, 72, 3),
                  (0, 222, 4), (400, 400, 4)]),
}

# Off-axis surface points (in the top layer) of three of the structures above.
for _name in ("five-layer", "frictionless-nu", "contrast"):
    _layers, _a, _ = CASES[_name]
    CASES[_name + "/surface"] = (_layers, _a, [(0.5 * _a, 0, 1), (_a, 0, 1), (2 * _a, 0, 1)])


def layer_tops(layers):
    tops, d = [], mpf(0)
    for (_, _, h, _) in layers:
        tops.append(d)
        if h is not None:
            d += mpf(h)
    return tops


def basis(m, zl):
    """f and its z-derivatives (orders 0..3) of the four functions at local depth zl."""
    ep, em = exp(m * zl), exp(-m * zl)
    x = m * zl
    out = []
    # e^{x}
    out.append([ep, m * ep, m**2 * ep, m**3 * ep])
    # x e^{x}
    out.append([x * ep, m * (1 + x) * ep, m**2 * (2 + x) * ep, m**3 * (3 + x) * ep])
    # e^{-x}
    out.append([em, -m * em, m**2 * em, -m**3 * em])
    # x e^{-x}
    out.append([x * em, m * (1 - x) * em, m**2 * (x - 2) * em, m**3 * (3 - x) * em])
    return out


def responses(fd, m, nu, G):
    """Coefficients of J0 / J1 in the fields for phi = J0(mr) f(z)."""
    f, f1, f2, f3 = fd
    lap = f2 - m**2 * f      # (lap phi) / J0
    lap1 = f3 - m**2 * f1
    return {
        "sz": (2 - nu) * lap1 - f3,            # J0
        "trz": -m * ((1 - nu) * lap - f2),     # J1
        "uz": (2 * (1 - nu) * lap - f2) / (2 * G),   # J0
        "ur": m * f1 / (2 * G),                # J1
        "sr0": nu * lap1 + m**2 * f1,          # J0 part of s_r
        "st0": nu * lap1,                      # J0 part of s_t
        "h": m * f1,                           # s_r gets -h J1/r, s_t gets +h J1/r
    }


def solve(m, layers):
    n = len(layers)
    N = 4 * (n - 1) + 2
    tops = layer_tops(layers)
    A = matrix(N, N)
    b = matrix(N, 1)

    def cols(i):
        return range(4) if i < n - 1 else (2, 3)   # bottom layer: decaying terms only

    def col_index(i, k):
        return 4 * i + (k if i < n - 1 else k - 2)

    E, nu, _, _ = layers[0]
    G = mpf(E) / (2 * (1 + mpf(nu)))
    bs = basis(m, mpf(0))
    for k in cols(0):
        rr = responses(bs[k], m, mpf(nu), G)
        A[0, col_index(0, k)] = rr["trz"]
        A[1, col_index(0, k)] = rr["sz"]
    b[1] = -1   # unit downward pressure: s_z = -J0 transform
    for i in range(n - 1):
        Eu, nuu, hu, bonded = layers[i]
        Ed, nud, _, _ = layers[i + 1]
        Gu = mpf(Eu) / (2 * (1 + mpf(nuu)))
        Gd = mpf(Ed) / (2 * (1 + mpf(nud)))
        row = 2 + 4 * i
        bu = basis(m, mpf(hu))
        bd = basis(m, mpf(0))
        for k in cols(i):
            rr = responses(bu[k], m, mpf(nuu), Gu)
            c = col_index(i, k)
            A[row, c] = rr["sz"]
            A[row + 1, c] = rr["uz"]
            A[row + 2, c] = rr["trz"]
            if bonded:
                A[row + 3, c] = rr["ur"]
        for k in cols(i + 1):
            rr = responses(bd[k], m, mpf(nud), Gd)
            c = col_index(i + 1, k)
            A[row, c] = -rr["sz"]
            A[row + 1, c] = -rr["uz"]
            if bonded:
                A[row + 2, c] = -rr["trz"]
                A[row + 3, c] = -rr["ur"]
            else:
                A[row + 3, c] = rr["trz"]
    return gauss(A, b, N), tops


def gauss(A, b, N):
    a = [[A[i, j] for j in range(N)] + [b[i]] for i in range(N)]
    for j in range(N):
        p = max(range(j, N), key=lambda i: abs(a[i][j]))
        a[j], a[p] = a[p], a[j]
        for i in range(j + 1, N):
            if a[i][j] != 0:
                f = a[i][j] / a[j][j]
                for c in range(j, N + 1):
                    a[i][c] -= f * a[j][c]
    x = [mpf(0)] * N
    for j in range(N - 1, -1, -1):
        s = a[j][N] - sum(a[j][c] * x[c] for c in range(j + 1, N))
        x[j] = s / a[j][j]
    return x


def kernel(m, layers, sol, tops, z, layer):
    n = len(layers)
    i = layer - 1
    E, nu, _, _ = layers[i]
    G = mpf(E) / (2 * (1 + mpf(nu)))
    bs = basis(m, mpf(z) - tops[i])
    ks = range(4) if i < n - 1 else (2, 3)
    tot = {}
    for k in ks:
        c = sol[4 * i + (k if i < n - 1 else k - 2)]
        rr = responses(bs[k], m, mpf(nu), G)
        for key, v in rr.items():
            tot[key] = tot.get(key, 0) + c * v
    return tot


def half_space_axis(a, z, nu, G):
    """Boussinesq-Love closed forms on the axis of a unit uniform circular load."""
    a, z, nu = mpf(a), mpf(z), mpf(nu)
    R = sqrt(a * a + z * z)
    sz = -(1 - z**3 / R**3)
    sr = -((1 + 2 * nu) - 2 * (1 + nu) * z / R + z**3 / R**3) / 2
    E = 2 * G * (1 + nu)
    uz = (1 + nu) * a / E * (a / R + (1 - 2 * nu) * (R - z) / a)
    return {"sz": sz, "sr": sr, "st": sr, "trz": mpf(0), "uz": uz, "ur": mpf(0)}


def half_space_surface(a, r, nu, G):
    """Closed forms on the surface of a half-space under a unit uniform circular load; at the
    edge the normal stresses are the mean of their two one-sided limits."""
    a, r, nu = mpf(a), mpf(r), mpf(nu)
    E = 2 * G * (1 + nu)
    k = 1 - 2 * nu
    if r < a:
        s = {"sz": mpf(-1), "sr": -(1 + 2 * nu) / 2, "st": -(1 + 2 * nu) / 2,
             "ur": -k * (1 + nu) * r / (2 * E), "uz": 4 * (1 - nu**2) * a / (mp.pi * E) * ellipe((r / a)**2)}
    elif r == a:
        s = {"sz": mpf(-0.5), "sr": -nu, "st": mpf(-0.5),
             "ur": -k * (1 + nu) * a / (2 * E), "uz": 4 * (1 - nu**2) * a / (mp.pi * E)}
    else:
        m = (a / r)**2
        s = {"sz": mpf(0), "sr": k * a * a / (2 * r * r), "st": -k * a * a / (2 * r * r),
             "ur": -k * (1 + nu) * a * a / (2 * E * r),
             "uz": 4 * (1 - nu**2) * r / (mp.pi * E) * (ellipe(m) - (1 - m) * ellipk(m))}
    s["trz"] = mpf(0)
    return s


def reference(name):
    layers, a, points = CASES[name]
    a = mpf(a)
    top = [(layers[0][0], layers[0][1], None, True)]
    xg, wg = np.polynomial.legendre.leggauss(10)
    out = []
    by_r = {}
    for (r, z, layer) in points:
        by_r.setdefault(r, []).append((z, layer))
    for r, group in by_r.items():
        r = mpf(r)
        # decay depth of each point's integrand
        h1 = mpf(layers[0][2]) if len(layers) > 1 else None
        depths = [(2 * h1 - z) if layer == 1 else mpf(z) for (z, layer) in group]
        m_max = 60 / min(depths)
        width = mp.pi / (a + r)
        edges = [mpf(0)]
        # graded start (kernels vary on the scale of the structure), then uniform panels
        mm = mpf(1e-7) / a
        while mm < 4 * width:
            edges.append(mm)
            mm *= mpf(1.25)
        while edges[-1] < m_max:
            edges.append(edges[-1] + width)
        sums = [dict() for _ in group]
        for lo, hi in zip(edges[:-1], edges[1:]):
            mid, half = (lo + hi) / 2, (hi - lo) / 2
            for xi, wi in zip(xg, wg):
                m = mid + half * mpf(xi)
                w = half * mpf(wi) * a * besselj(1, m * a)
                sol, tops = solve(m, layers)
                j0 = besselj(0, m * r)
                j1 = besselj(1, m * r)
                for s, (z, layer) in zip(sums, group):
                    k = kernel(m, layers, sol, tops, z, layer)
                    if layer == 1:
                        hs, htops = solve(m, top)
                        kh = kernel(m, top, hs, htops, z, 1)
                        k = {key: k[key] - kh[key] for key in k}
                    # divide the m^3-scaled Love function: the coefficients are per unit of
                    # the surface transform, fields carry J0/J1 and 1/m for displacements
                    vals = {
                        "sz": k["sz"] * j0,
                        "trz": k["trz"] * j1,
                        "uz": k["uz"] * j0,
                        "ur": k["ur"] * j1,
                        "sr": k["sr0"] * j0 - (k["h"] * j1 / r if r > 0 else k["h"] * m / 2),
                        "st": k["st0"] * j0 + (k["h"] * j1 / r if r > 0 else k["h"] * m / 2),
                    }
                    for key, v in vals.items():
                        s[key] = s.get(key, 0) + w * v
        for s, (z, layer) in zip(sums, group):
            if layer == 1:
                E, nu, _, _ = layers[0]
                G = mpf(E) / (2 * (1 + mpf(nu)))
                if r == 0:
                    hs = half_space_axis(a, z, nu, G)
                elif z == 0:
                    hs = half_space_surface(a, r, nu, G)
                else:
                    raise ValueError("top-layer points lie on the axis or on the surface")
                for key in s:
                    s[key] += hs[key]
            out.append((name, float(r), z, layer, s))
    return out


if __name__ == "__main__":
    names = sys.argv[1:] or list(CASES)
    print("# case r z layer sigma_z sigma_r sigma_t tau_rz u_z u_r  (unit pressure, mm, MPa)")
    for name in names:
        for (case, r, z, layer, s) in reference(name):
            print(case, repr(r), z, layer,
                  " ".join(mp.nstr(s[k], 15) for k in ("sz", "sr", "st", "trz", "uz", "ur")))
            sys.stdout.flush()
