#pragma once
// Closed forms of a homogeneous elastic half-space (modulus E, Poisson's ratio nu) that tests
// take their reference values from: a uniform circular load (radius a, pressure q) on its
// axis and on its surface, and a point load. Tension positive, z depth downward, the vertical
// displacement positive downward, the radial one positive away from the load's centre.

#include <cmath>
#include <numbers>
#include <utility>

namespace terl_test {

// Complete elliptic integrals K(k), E(k) by the arithmetic-geometric mean (0 <= k < 1).
inline std::pair<double, double> elliptic_KE(double k) {
    double a = 1.0;
    double b = std::sqrt(1.0 - k * k);
    double c = k;
    double sum = 0.5 * c * c;
    double power = 0.5;
    for (int i = 0; i < 60 && std::fabs(c) > 1e-17; ++i) {
        const double an = 0.5 * (a + b);
        c = 0.5 * (a - b);
        b = std::sqrt(a * b);
        a = an;
        power *= 2.0;
        sum += power * c * c;
    }
    const double K = std::numbers::pi / (2.0 * a);
    return {K, K * (1.0 - sum)};
}

// On the axis of the circular load, at depth z (there sigma_t = sigma_r, eps_t = eps_r and
// tau_rz = u_r = 0). With s = sqrt(a^2 + z^2), c = z / s:
//   sigma_z = -q (1 - c^3)
//   sigma_r = -(q/2) ((1 + 2nu) - 2 (1 + nu) c + c^3)
//   u_z = (1 + nu) q a / E (a / s + (1 - 2nu) (s - z) / a)
// and the strains by Hooke's law:
//   eps_z = (1 + nu) q / E (c^3 - 2nu c - (1 - 2nu))
//   eps_r = (1 + nu) q / (2E) (2 (1 - nu) c - c^3 - (1 - 2nu)).
struct HalfSpaceAxis {
    double sigma_z, sigma_r, u_z, eps_z, eps_r;
};

inline HalfSpaceAxis half_space_axis(double q, double a, double E, double nu, double z) {
    const double s = std::hypot(a, z);
    const double c = z / s;
    const double c3 = c * c * c;
    return {-q * (1.0 - c3), -0.5 * q * ((1.0 + 2.0 * nu) - 2.0 * (1.0 + nu) * c + c3),
            (1.0 + nu) * q * a / E * (a / s + (1.0 - 2.0 * nu) * (s - z) / a),
            (1.0 + nu) * q / E * (c3 - 2.0 * nu * c - (1.0 - 2.0 * nu)),
            (1.0 + nu) * q / (2.0 * E) * (2.0 * (1.0 - nu) * c - c3 - (1.0 - 2.0 * nu))};
}

// The six axisymmetric responses at one point.
struct HalfSpaceResponse {
    double sigma_z, sigma_r, sigma_t, tau_rz, u_z, u_r;
};

// On the surface at distance r from the circular load's centre (tau_rz = 0 there). Exactly
// at the edge (r = a) the normal stresses jump; there they are the mean of the two one-sided
// limits.
inline HalfSpaceResponse half_space_surface(double q, double a, double E, double nu, double r) {
    constexpr double pi = std::numbers::pi;
    HalfSpaceResponse s{};
    const double k = 1.0 - 2.0 * nu;
    if (r < a) {
        s.sigma_z = -q;
        s.sigma_r = s.sigma_t = -0.5 * q * (1.0 + 2.0 * nu);
        s.u_r = -k * (1.0 + nu) * q * r / (2.0 * E);
        s.u_z = 4.0 * (1.0 - nu * nu) * q * a / (pi * E) * elliptic_KE(r / a).second;
    } else if (r == a) {
        s.sigma_z = -0.5 * q;
        s.sigma_r = -nu * q;
        s.sigma_t = -0.5 * q;
        s.u_r = -k * (1.0 + nu) * q * a / (2.0 * E);
        s.u_z = 4.0 * (1.0 - nu * nu) * q * a / (pi * E);
    } else {
        s.sigma_z = 0.0;
        s.sigma_r = 0.5 * k * q * a * a / (r * r);
        s.sigma_t = -s.sigma_r;
        s.u_r = -k * (1.0 + nu) * q * a * a / (2.0 * E * r);
        const auto [K, Ek] = elliptic_KE(a / r);
        s.u_z = 4.0 * (1.0 - nu * nu) * q * r / (pi * E) * (Ek - (1.0 - a * a / (r * r)) * K);
    }
    return s;
}

// A point load P (downward) on the surface, at distance r > 0 from it and depth z.
inline HalfSpaceResponse point_load(double P, double E, double nu, double r, double z) {
    constexpr double pi = std::numbers::pi;
    const double R = std::hypot(r, z);
    const double G = E / (2.0 * (1.0 + nu));
    const double k = 1.0 - 2.0 * nu;
    const double R5 = std::pow(R, 5);
    HalfSpaceResponse s{};
    s.sigma_z = -3.0 * P * z * z * z / (2.0 * pi * R5);
    s.tau_rz = -3.0 * P * r * z * z / (2.0 * pi * R5);
    s.sigma_r = P / (2.0 * pi) * (k * (1.0 / (r * r) - z / (R * r * r)) - 3.0 * r * r * z / R5);
    s.sigma_t = P * k / (2.0 * pi) * (-1.0 / (r * r) + z / (R * r * r) + z / (R * R * R));
    s.u_z = P / (4.0 * pi * G) * (z * z / (R * R * R) + 2.0 * (1.0 - nu) / R);
    s.u_r = P / (4.0 * pi * G) * (r * z / (R * R * R) - k * r / (R * (R + z)));
    return s;
}

}  // namespace terl_test
