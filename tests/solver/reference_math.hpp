#pragma once
// Reference values for the solver tests, computed independently of the code under test in
// long double: Bessel functions from their integral representation and Gauss-Legendre
// nodes from Newton's method on the Legendre polynomials.

#include <cmath>

#include "solver_tables.hpp"

using namespace terl::classic;

namespace reference {

inline constexpr long double kPi = 3.141592653589793238462643383279502884L;

// J_n(x) = (1/2pi) * integral over one period of cos(n t - x sin t). The trapezoid rule on a
// full period of this analytic periodic integrand is exact up to terms of order J_512(x),
// negligible for x up to a few hundred.
inline long double bessel_j(int n, long double x) {
    constexpr int kPoints = 512;
    long double sum = 0.0L;
    for (int k = 0; k < kPoints; ++k) {
        const long double t = -kPi + 2.0L * kPi * k / kPoints;
        sum += std::cos(n * t - x * std::sin(t));
    }
    return sum / kPoints;
}

// The zero of J_n next to a starting guess, by Newton's method
// (J0' = -J1, J1'(x) = J0(x) - J1(x)/x).
inline long double bessel_zero(int n, long double guess) {
    long double x = guess;
    for (int it = 0; it < 30; ++it) {
        const long double f = bessel_j(n, x);
        const long double df = n == 0 ? -bessel_j(1, x) : bessel_j(0, x) - bessel_j(1, x) / x;
        const long double step = f / df;
        x -= step;
        if (std::fabs(step) < 1e-16L * x) break;
    }
    return x;
}

// Legendre polynomial P_n(x) and its derivative.
inline void legendre(int n, long double x, long double& p, long double& dp) {
    long double p0 = 1.0L;
    long double p1 = x;
    for (int k = 2; k <= n; ++k) {
        const long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    p = p1;
    dp = n * (x * p1 - p0) / (x * x - 1.0L);
}

// Sets 1 to 3 of a Gauss table with `nodes` (even) Gauss-Legendre nodes each, laid out as the
// quadrature-table reader stores them: the negative abscissae ascending in positions
// 1..nodes/2, their mirror images in positions nodes..nodes/2+1.
inline void fill_gauss_table(int nodes, GaussTable& XG, GaussTable& WG, GaussCounts& NG) {
    for (int set = 1; set <= 3; ++set) {
        NG(set) = nodes;
        for (int j = 1; j <= nodes / 2; ++j) {
            long double x = -std::cos(kPi * (j - 0.25L) / (nodes + 0.5L));
            long double p = 0.0L;
            long double dp = 0.0L;
            for (int it = 0; it < 100; ++it) {
                legendre(nodes, x, p, dp);
                const long double step = p / dp;
                x -= step;
                if (std::fabs(step) < 1e-19L) break;
            }
            legendre(nodes, x, p, dp);
            const long double w = 2.0L / ((1.0L - x * x) * dp * dp);
            XG(j, set) = float(x);
            WG(j, set) = float(w);
            XG(nodes + 1 - j, set) = -float(x);
            WG(nodes + 1 - j, set) = float(w);
        }
    }
}

}  // namespace reference
