#include "half_space_integrals.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using Complex = std::complex<double>;

// The angle integrands: Re F_-1, F_0, zeta F_1 with weight 1, and Re F_0, zeta F_1,
// zeta rho F_2 with weight sin^2 t (scaled as they enter the six integrals, so that one
// absolute tolerance suits them all).
constexpr int kParts = 6;
using Parts = std::array<double, kParts>;

Parts angle_integrands(double t, double zeta, double rho) {
    const Complex p(zeta, -rho * std::cos(t));
    const Complex s2 = 1.0 + p * p;
    const Complex s = std::sqrt(s2);
    const Complex f_minus1 = s - p;
    const Complex f0 = 1.0 - p / s;
    const Complex f1 = 1.0 / (s2 * s);
    const Complex f2 = 3.0 * p / (s2 * s2 * s);
    const double w = std::sin(t) * std::sin(t);
    return {f_minus1.real(),  f0.real(),      zeta * f1.real(),
            w * f0.real(), w * zeta * f1.real(), w * zeta * rho * f2.real()};
}

// Gauss-Kronrod 7-15 on [a, b]: the Kronrod sums and the difference from the Gauss ones.
constexpr double kXk[8] = {0.991455371120812639, 0.949107912342758525, 0.864864423359769073,
                           0.741531185599394440, 0.586087235467691130, 0.405845151377397167,
                           0.207784955007898468, 0.000000000000000000};
constexpr double kWk[8] = {0.022935322010529225, 0.063092092629978553, 0.104790010322250184,
                           0.140653259715525919, 0.169004726639267903, 0.190350578064785410,
                           0.204432940075298892, 0.209482141084727828};
constexpr double kWg[4] = {0.129484966168869693, 0.279705391489276668, 0.381830050505118945,
                           0.417959183673469388};  // at kXk[1], kXk[3], kXk[5], kXk[7]

void gauss_kronrod(double a, double b, double zeta, double rho, Parts& kronrod, double& error) {
    const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
    Parts k{}, g{};
    for (int i = 0; i < 8; ++i) {
        const int copies = i == 7 ? 1 : 2;
        for (int c = 0; c < copies; ++c) {
            const double t = mid + (c == 0 ? 1.0 : -1.0) * half * kXk[i];
            const Parts f = angle_integrands(t, zeta, rho);
            for (int j = 0; j < kParts; ++j) {
                k[j] += kWk[i] * f[j];
                if (i % 2 == 1) g[j] += kWg[i / 2] * f[j];
            }
        }
    }
    error = 0.0;
    for (int j = 0; j < kParts; ++j) {
        kronrod[j] = half * k[j];
        error = std::max(error, std::fabs(half * (k[j] - g[j])));
    }
}

struct Piece {
    double a, b;
    Parts sum;
    double error;
};

// Global adaptive bisection: the piece with the largest error is halved until the errors add
// up to less than the tolerance or the pieces run out (just below the surface near the rim of
// the load rounding keeps the estimates from falling much further).
// Returns whether the errors add up to less than `acceptable` in the end.
bool adaptive(double zeta, double rho, double tolerance, double acceptable, Parts& total) {
    constexpr int kMaxPieces = 4000;
    std::vector<Piece> pieces;
    pieces.reserve(kMaxPieces);
    Piece first{0.0, 0.5 * std::numbers::pi, {}, 0.0};
    gauss_kronrod(first.a, first.b, zeta, rho, first.sum, first.error);
    pieces.push_back(first);
    double error = first.error;
    while (error > tolerance && int(pieces.size()) < kMaxPieces) {
        auto worst = std::max_element(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) {
            return x.error < y.error;
        });
        const Piece p = *worst;
        const double mid = 0.5 * (p.a + p.b);
        Piece left{p.a, mid, {}, 0.0};
        Piece right{mid, p.b, {}, 0.0};
        gauss_kronrod(left.a, left.b, zeta, rho, left.sum, left.error);
        gauss_kronrod(right.a, right.b, zeta, rho, right.sum, right.error);
        *worst = left;
        pieces.push_back(right);
        error += left.error + right.error - p.error;
    }
    total = {};
    error = 0.0;
    for (const Piece& p : pieces) {
        for (int j = 0; j < kParts; ++j) total[j] += p.sum[j];
        error += p.error;
    }
    return error <= acceptable;
}

}  // namespace

bool half_space_integrals(double zeta, double rho, double nu, double (&integral)[6]) {
    // The integrands are even about t = pi/2 in their real parts: twice the first half.
    Parts l{};
    constexpr double kTolerance = 1e-10;
    constexpr double kAcceptable = 1e-7;
    const bool converged = adaptive(zeta, rho, kTolerance, kAcceptable, l);
    for (double& v : l) v *= 2.0 / std::numbers::pi;
    // l: int J1(m) J0(rho m) m^k exp(-zeta m) dm for k = -1, 0 and zeta times k = 1;
    // w: int J1(m) J1(rho m)/(rho m) m^k exp(-zeta m) dm for k = 0, zeta times k = 1 and
    // zeta rho times k = 2.
    const double lm1 = l[0], l0 = l[1], zl1 = l[2];
    const double w0 = l[3], zw1 = l[4], zrw2 = l[5];
    integral[0] = l0 + zl1;
    integral[1] = zl1 - l0;
    integral[2] = -l0;
    integral[3] = -(zeta * l0 + (2.0 - 2.0 * nu) * lm1);
    integral[4] = zw1 + (2.0 * nu - 1.0) * w0;
    integral[5] = -zrw2;
    return converged;
}
