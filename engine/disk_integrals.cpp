#include "disk_integrals.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "quadrature_rules.hpp"

namespace terl::detail {

namespace {

constexpr int kCount = 6;  // P0, Pz0, P1, Pz1, Q0, Q1 (lengths in units of a)
using Values = std::array<double, kCount>;

// Antiderivatives in rho of the radial integrands at one end rho, with R = hypot(rho, z).
// The constants at rho = 0 that a full circle of cos(theta) cancels are left out of P1, Pz1
// and Q1 (they are infinite at z = 0).
struct Ends {
    double p0, pz0, p1, pz1, q0, q1;
};

Ends ends(double rho, double z) {
    const double R = std::hypot(rho, z);
    Ends e{};
    e.p0 = R > 0.0 ? -z / R : -1.0;
    e.pz0 = R > 0.0 ? rho * rho / (R * R * R) : 0.0;
    const double lnrr = rho + R > 0.0 ? std::log(rho + R) : 0.0;
    e.p1 = lnrr - (R > 0.0 ? rho / R : 0.0);
    // (rho^3 / R^3 - 1) / z without cancellation.
    e.pz1 = R > 0.0 ? -z * (rho * rho + rho * R + R * R) / ((rho + R) * R * R * R) : 0.0;
    e.q0 = R;
    e.q1 = rho - (z > 0.0 ? z * lnrr : 0.0);
    return e;
}

// Integrand in theta on [0, pi] for a point inside or on the rim of the unit disk
// (already times 1/pi: the half circle counts twice, over 2 pi).
Values inside(double theta, double r, double z) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double root = std::sqrt(std::max(0.0, 1.0 - r * r * s * s));
    const double rho = c > 0.0 ? (1.0 - r * r) / (r * c + root) : root - r * c;
    const Ends e = ends(rho, z);
    const double k = 1.0 / std::numbers::pi;
    return {k * (e.p0 + 1.0), k * e.pz0, -c * k * e.p1, -c * k * e.pz1, k * (e.q0 - z),
            -c * k * e.q1};
}

// The differences F(rho+) - F(rho-) of the antiderivatives, by Gauss-Legendre over the chord
// of the radial integrands themselves: far from the disk the chord is short beside rho and the
// differences of the antiderivatives would cancel most of their digits.
Ends chord_integrals(double lo, double hi, double z, const GaussLegendreRule& rule) {
    Ends e{};
    const double mid = 0.5 * (lo + hi);
    const double half = 0.5 * (hi - lo);
    for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
        const double rho = mid + half * rule.nodes[i];
        const double w = half * rule.weights[i];
        const double R = std::hypot(rho, z);
        const double R3 = R * R * R;
        e.p0 += w * z * rho / R3;
        e.pz0 += w * rho * (2.0 * z * z - rho * rho) / (R3 * R * R);
        e.p1 += w * rho * rho / R3;
        e.pz1 += w * 3.0 * z * rho * rho / (R3 * R * R);  // (rho^3 / (z R^3))'
        e.q0 += w * rho / R;
        e.q1 += w * (1.0 - z / R);
    }
    return e;
}

// Integrand in phi on [0, pi/2] for a point outside the unit disk (r > 1): directions
// theta = pi + t with sin t = sin(phi) / r, chords from rho- to rho+.
Values outside(double phi, double r, double z, const GaussLegendreRule* chord_rule) {
    const double sphi = std::sin(phi);
    const double cphi = std::cos(phi);
    const double st = sphi / r;
    const double ct = std::sqrt(std::max(0.0, 1.0 - st * st));
    const double half = cphi;  // sqrt(1 - r^2 sin^2 t)
    const double rho_plus = r * ct + half;
    const double rho_minus = (r * r - 1.0) / rho_plus;  // r ct - half without cancellation
    const double jac = cphi / (r * ct) / std::numbers::pi;  // d theta / d phi, times 2/(2 pi)
    Ends d{};
    if (chord_rule != nullptr) {
        d = chord_integrals(rho_minus, rho_plus, z, *chord_rule);
    } else {
        const Ends p = ends(rho_plus, z);
        const Ends m = ends(rho_minus, z);
        d = {p.p0 - m.p0, p.pz0 - m.pz0, p.p1 - m.p1, p.pz1 - m.pz1, p.q0 - m.q0, p.q1 - m.q1};
    }
    return {jac * d.p0, jac * d.pz0, ct * jac * d.p1, ct * jac * d.pz1, jac * d.q0, ct * jac * d.q1};
}

struct Interval {
    double lo, hi;
    Values value;
    double error;
};

template <class F>
Interval kronrod(const F& f, double lo, double hi) {
    const double c = 0.5 * (lo + hi);
    const double h = 0.5 * (hi - lo);
    Values k{};
    Values g{};
    const Values fc = f(c);
    for (int j = 0; j < kCount; ++j) {
        k[j] = kKronrodWeights[7] * fc[j];
        g[j] = kGauss7Weights[3] * fc[j];
    }
    for (int i = 0; i < 7; ++i) {
        const Values a = f(c - h * kKronrodNodes[i]);
        const Values b = f(c + h * kKronrodNodes[i]);
        for (int j = 0; j < kCount; ++j) {
            k[j] += kKronrodWeights[i] * (a[j] + b[j]);
            if (i % 2 == 1) g[j] += kGauss7Weights[i / 2] * (a[j] + b[j]);
        }
    }
    Interval out{lo, hi, {}, 0.0};
    for (int j = 0; j < kCount; ++j) {
        out.value[j] = h * k[j];
        out.error = std::max(out.error, std::fabs(h * (k[j] - g[j])));
    }
    return out;
}

// Globally adaptive: split the interval with the largest error until the sum is below the
// tolerance (or a generous cap on intervals is reached).
template <class F>
Values integrate(const F& f, const std::vector<double>& breaks, double tolerance) {
    std::vector<Interval> parts;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
        parts.push_back(kronrod(f, breaks[i], breaks[i + 1]));
    for (int step = 0; step < 4000; ++step) {
        double total = 0.0;
        std::size_t worst = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            total += parts[i].error;
            if (parts[i].error > parts[worst].error) worst = i;
        }
        if (total <= tolerance) break;
        const Interval w = parts[worst];
        const double mid = 0.5 * (w.lo + w.hi);
        if (!(mid > w.lo && mid < w.hi)) break;
        parts[worst] = kronrod(f, w.lo, mid);
        parts.push_back(kronrod(f, mid, w.hi));
    }
    Values sum{};
    for (const Interval& p : parts)
        for (int j = 0; j < kCount; ++j) sum[j] += p.value[j];
    return sum;
}

}  // namespace

DiskIntegrals disk_integrals(double r_mm, double z_mm, double a, double tolerance) {
    const double r = r_mm / a;
    const double z = z_mm / a;
    DiskIntegrals d;
    constexpr double kAxis = 1e-6;  // below this r / a the axis formulas are exact to 1e-12
    if (r < kAxis) {
        const double R = std::hypot(1.0, z);
        const double p0 = z > 0.0 ? 1.0 / (R * (R + z)) : 1.0;  // 1 - z / R
        const double pz0 = 1.0 / (R * R * R);
        d.P0 = p0;
        d.zPz0 = z * pz0;
        d.Q0 = a * (R - z);
        d.Q1_r = 0.5 * p0;
        d.zP1_r = 0.5 * z * pz0;
        d.zP0 = z_mm * p0;
        d.Q1 = r_mm * d.Q1_r;
        d.zP1 = r_mm * d.zP1_r;
        return d;
    }
    // Beyond four radii the chords are short: integrate along them (see chord_integrals).
    const GaussLegendreRule chord = gauss_legendre(r > 4.0 ? 10 : 1);
    const GaussLegendreRule* chord_rule = r > 4.0 ? &chord : nullptr;
    Values v{};
    if (z == 0.0) {
        // On the surface P0, Q1 are elementary (discontinuous integrals of Weber and
        // Schafheitlin); the z-weighted terms vanish; Q0 still needs the quadrature.
        const auto q0_only = [](Values w) { return Values{0.0, 0.0, 0.0, 0.0, w[4], 0.0}; };
        if (r <= 1.0) {
            v = integrate([&](double t) { return q0_only(inside(t, r, 0.0)); },
                          {0.0, 0.5 * std::numbers::pi, std::numbers::pi}, tolerance);
        } else {
            v = integrate([&](double t) { return q0_only(outside(t, r, 0.0, chord_rule)); },
                          {0.0, 0.5 * std::numbers::pi}, tolerance);
        }
        d.P0 = r < 1.0 ? 1.0 : r == 1.0 ? 0.5 : 0.0;
        d.Q0 = a * v[4];
        d.Q1_r = r <= 1.0 ? 0.5 : 0.5 / (r * r);
        d.Q1 = r_mm * d.Q1_r;
        return d;
    }
    if (r <= 1.0) {
        v = integrate([&](double t) { return inside(t, r, z); },
                      {0.0, 0.5 * std::numbers::pi, std::numbers::pi}, tolerance);
    } else {
        v = integrate([&](double t) { return outside(t, r, z, chord_rule); },
                      {0.0, 0.5 * std::numbers::pi}, tolerance);
    }
    d.P0 = v[0];
    d.zPz0 = z * v[1];
    d.zPz1 = z * v[3];
    d.Q0 = a * v[4];
    d.Q1 = a * v[5];
    d.Q1_r = v[5] / r;
    d.zP1 = z_mm * v[2];
    d.zP0 = z_mm * v[0];
    d.zP1_r = z * v[2] / r;
    return d;
}

AxialFields half_space_fields(const DiskIntegrals& d, double nu, double G) {
    AxialFields f;
    f.sigma_z = -(d.P0 + d.zPz0);
    f.tau_rz = -d.zPz1;
    f.sigma_r = (d.zPz0 - d.P0) + (1.0 - 2.0 * nu) * d.Q1_r - d.zP1_r;
    f.sigma_t = -2.0 * nu * d.P0 - (1.0 - 2.0 * nu) * d.Q1_r + d.zP1_r;
    f.u_z = (2.0 * (1.0 - nu) * d.Q0 + d.zP0) / (2.0 * G);
    f.u_r = (-(1.0 - 2.0 * nu) * d.Q1 + d.zP1) / (2.0 * G);
    return f;
}

}  // namespace terl::detail
