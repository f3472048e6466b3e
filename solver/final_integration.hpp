#pragma once
// What every evaluation of FINAL's response shares, whichever way it finds the layer
// constants and Bessel values: the kernels of the six Hankel integrals at one quadrature
// point, their Gauss-Legendre sums over the refined intervals, and the responses and
// strains from the integrals.

#include <cmath>

#include "error_stop.hpp"
#include "refined_intervals.hpp"
#include "solver_tables.hpp"

namespace terl::classic {

namespace final_integration {

inline constexpr int kUsedGaussSets = 3;

// Subscript limits that must stop the run before anything is written.
inline void check_subscripts(int LAY, const GaussTable& XG, const GaussCounts& NG) {
    if (LAY < 1 || LAY > kSolverLayers) bounds_error_stop("A", LAY, 1, kSolverLayers);
    for (int g = 1; g <= kUsedGaussSets; ++g) {
        if (NG(g) > kGaussNodes) bounds_error_stop(XG.name(), NG(g), 1, kGaussNodes, 1);
    }
}

// Beyond this x the growing exponential is not used (see exponentials()).
inline constexpr float kGrowingLimit = 12.0f;

// The two exponentials at x = m * zeta, as single-precision values. A and C of a layer
// above the subgrade come out of the single-precision system with an absolute error of
// about 1e-7 of the larger constants B and D, while their exact growing terms
// exp(x) [m A + ... C] are of the order of exp(x - 2 m lam) <= exp(-x) (the point lies
// above the layer's bottom face at lam). Multiplied by exp(x), that error overtakes the
// exact term from x of about 9 on and, a little further, swamps the whole kernel (stresses
// of thousands of MPa a few metres down in a thick layer). There the growing terms are
// dropped: what they should add is below exp(-12) of the kernel's scale, at quadrature
// points whose decaying terms are just as small. Nearer the surface nothing changes. The
// subgrade has A = C = 0, so points there are not affected at all.
struct Exponentials {
    float plus;
    float minus;
};

inline Exponentials exponentials(float x) {
    const float plus = x <= kGrowingLimit ? float(std::exp(double(x))) : 0.0f;
    const float minus = float(std::exp(-double(x)));
    return {plus, minus};
}

// What both passes need at one quadrature point: m, x = m zeta, the constants of layer LAY,
// the two exponentials and rho m.
struct Node {
    double md, xd, a, b, c, d;
    Exponentials ex;
    float rm;
};

inline Node node_at(float m, float zeta, float rho, float A, float B, float C, float D) {
    const float x = float(double(m) * double(zeta));
    return {m, x, A, B, C, D, exponentials(x), rho_times(rho, m)};
}

// Pass 1, the kernels with J0(rho m) J1(m): I1 to I4.
inline void pass1_kernels(const Node& n, float rho, double nu, float j0r, float j1m, double (&kernel)[4]) {
    const double md = n.md, xd = n.xd, a = n.a, b = n.b, c = n.c, d = n.d;
    const Exponentials ex = n.ex;
    const double k0 = rho == 0.0f ? double(j1m) : double(j0r) * double(j1m);
    kernel[0] = k0 * md *
                (ex.plus * (md * a + (xd - 1.0 + 2.0 * nu) * c) +
                 ex.minus * (md * b + (xd + 1.0 - 2.0 * nu) * d));
    kernel[1] = k0 * md *
                (ex.plus * (md * a + (xd + 1.0 + 2.0 * nu) * c) +
                 ex.minus * (md * b + (xd - 1.0 - 2.0 * nu) * d));
    kernel[2] = k0 * md * (ex.plus * c - ex.minus * d);
    kernel[3] = k0 * (ex.plus * (md * a + (xd - 2.0 + 4.0 * nu) * c) -
                      ex.minus * (md * b + (xd + 2.0 - 4.0 * nu) * d));
}

// Pass 2, the kernels with J1(rho m) J1(m): I5 and I6.
inline void pass2_kernels(const Node& n, float rho, double nu, float j1m, float j1r, double (&kernel)[2]) {
    const double md = n.md, xd = n.xd, a = n.a, b = n.b, c = n.c, d = n.d;
    const Exponentials ex = n.ex;
    // J1(rho m) / (rho m) tends to 1/2 as rho m goes to 0.
    const double j1r_over = n.rm == 0.0f ? 0.5 : double(j1r) / double(n.rm);
    kernel[0] = j1r_over * double(j1m) * md *
                (ex.plus * (md * a + (xd + 1.0) * c) + ex.minus * (md * b + (xd - 1.0) * d));
    kernel[1] = rho == 0.0f ? 0.0
                            : double(j1r) * double(j1m) * md *
                                  (ex.plus * (md * a + (xd + 2.0 * nu) * c) -
                                   ex.minus * (md * b + (xd - 2.0 * nu) * d));
}

// Far below the surface of very thick layers with a small contact radius the decay
// factors sit at their exp(-85) floor, the layer system gets subnormal entries and its
// single-precision solution can overflow. A quadrature point whose kernels are then not
// finite contributes nothing rather than turning every result into NaN.
template <int N>
bool all_finite(const double (&kernel)[N]) {
    for (double k : kernel) {
        if (!std::isfinite(k)) return false;
    }
    return true;
}

// Adds to each integral its Gauss-Legendre sums over the intervals of one refined list,
// from m = 0 until the truncation rule holds after an interval. kernels_at(m, kernel)
// evaluates the pass's kernels at one quadrature point.
template <int N, typename KernelsAt>
void integrate(const Refined& fine, float zeta, const GaussTable& XG, const GaussTable& WG,
               const GaussCounts& NG, float (&integral)[N], KernelsAt kernels_at) {
    float m = 0.0f;  // the last quadrature point, which the truncation rule tests
    for (int k = 1; k <= kIntervals; ++k) {
        float nodes[kGaussNodes];
        float half;
        const int n = interval_nodes(fine, k, XG, NG, nodes, half);
        const int g = gauss_set(k);
        float partial[N] = {};
        for (int node = 1; node <= n; ++node) {
            m = nodes[node - 1];
            double kernel[N];
            kernels_at(m, kernel);
            if (!all_finite(kernel)) continue;
            const double w = WG(node, g);
            for (int j = 0; j < N; ++j) partial[j] = float(double(partial[j]) + w * kernel[j]);
        }
        for (int j = 0; j < N; ++j) {
            integral[j] = float(double(integral[j]) + double(half) * double(partial[j]));
        }
        if (pass_ends(zeta, m)) return;
    }
}

// The row from the six integrals: the responses scaled by the pressure, the radius and the
// layer's properties, then the strains from the stresses as stored.
inline ResultRow response_row(float Z, float R, float Q, float RADIUS, double nu, float el,
                              const float (&pass1)[4], const float (&pass2)[2]) {
    const float i1 = pass1[0], i2 = pass1[1], i3 = pass1[2], i4 = pass1[3];
    const float i5 = pass2[0], i6 = pass2[1];

    const double q = Q;
    const float sigma_z = float(-q * double(i1));
    const float sigma_r = float(q * double(i2) - q * double(i5));
    const float sigma_t = float(2.0 * nu * q * double(i3) + q * double(i5));
    const float tao_rz = float(q * double(i6));
    const float disp_z = float(-(1.0 + nu) / double(el) * q * double(RADIUS) * double(i4));

    const double sz = sigma_z, st = sigma_t, sr = sigma_r, e = el;
    const float ep_z = float((sz - nu * sr - nu * st) / e);
    const float ep_t = float((st - nu * sz - nu * sr) / e);
    const float ep_r = float((sr - nu * st - nu * sz) / e);

    return {Z, R, sigma_z, sigma_t, sigma_r, tao_rz, disp_z, ep_z, ep_t, ep_r};
}

}  // namespace final_integration

}  // namespace terl::classic
