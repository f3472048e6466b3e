// The kernels of the Hankel integrals at one node: the transformed responses at one depth in
// one layer from the layer's coefficients there, and when a kernel may stop.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "layer_system.hpp"

namespace terl::detail {

// Normal stress S, D = F3 - F1 (for the horizontal stresses), F1, shear T, and the vertical
// displacement's Wm (times 2G).
struct KernelValues {
    double S, D, F1, T, Wm;
};

// c: the layer's coefficients (solutions of them: 2 in the bottom layer, 4 above); x = m t and
// y = m sd, t and sd the depth's distance from the layer's top and bottom faces, with e^-x and
// e^-y (e^-y unused in the bottom layer). subtract: take the half-space's own solution out (the
// top layer, whose half-space part is added in closed form).
inline KernelValues kernel_values(const double* c, int solutions, bool subtract, double nu, double m, double x,
                                  double y, double ex, double ey) {
    Derivatives f{0.0, 0.0, 0.0, 0.0};
    for (int b = 0; b < solutions; ++b) {
        double cb = c[b];
        if (subtract && b == 0) cb += 2.0 * nu;  // the half-space: c0 = -2 nu, c1 = -1
        if (subtract && b == 1) cb += 1.0;
        const Derivatives d = solution_derivatives(b, x, y, ex, ey);
        f.F0 += cb * d.F0;
        f.F1 += cb * d.F1;
        f.F2 += cb * d.F2;
        f.F3 += cb * d.F3;
    }
    return {(1.0 - nu) * f.F3 - (2.0 - nu) * f.F1, f.F3 - f.F1, f.F1, nu * f.F2 + (1.0 - nu) * f.F0,
            ((1.0 - 2.0 * nu) * f.F2 - 2.0 * (1.0 - nu) * f.F0) / m};
}

// The same from t and sd, the exponentials worked out here.
inline KernelValues kernel_values(const double* c, int solutions, bool subtract, double nu, double m, double t,
                                  double sd) {
    const double x = m * t;
    const double y = m * sd;
    const double ex = x == 0.0 ? 1.0 : std::exp(-x);  // a depth on the layer's top face
    const double ey = solutions == 2 ? 0.0 : std::exp(-y);
    return kernel_values(c, solutions, subtract, nu, m, x, y, ex, ey);
}

// The largest kernel so far, the displacement's scaled by the load radius a.
inline double kernel_envelope(double envelope, const KernelValues& v, double a) {
    return std::max({envelope, std::fabs(v.S), std::fabs(v.D), std::fabs(v.F1), std::fabs(v.T), std::fabs(v.Wm) / a});
}

// Whether a kernel may stop after a panel ending at m_end: the part still to come, bounded by
// the envelope, the Bessel factors' decay and e^(-m depth), is below the tail tolerance, or
// the exponential has died out altogether.
inline bool kernel_complete(double envelope, double m_end, double depth, double a, double tail_tolerance,
                            double x_cap) {
    const double x_end = m_end * depth;
    const double bessel_bound = std::min(1.0, std::sqrt(2.0 / (std::numbers::pi * m_end * a)));
    const double tail = envelope * a * bessel_bound / depth;
    return (x_end >= 10.0 && tail < tail_tolerance) || x_end >= x_cap;
}

}  // namespace terl::detail
