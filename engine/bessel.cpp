#include "bessel.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace terl::detail {

namespace {

constexpr double kSeriesLimit = 14.0;

BesselPair series(double x) {
    const double q = -0.25 * x * x;
    double t0 = 1.0;  // (-x^2/4)^k / (k!)^2
    double t1 = 1.0;  // (-x^2/4)^k / (k! (k+1)!)
    double j0 = 1.0;
    double j1 = 1.0;
    for (int k = 1; k < 80; ++k) {
        t0 *= q / (double(k) * k);
        t1 *= q / (double(k) * (k + 1));
        j0 += t0;
        j1 += t1;
        if (std::fabs(t0) < 1e-17 && std::fabs(t1) < 1e-17) break;
    }
    return {j0, 0.5 * x * j1};
}

// One order's Hankel sums P and Q, summed until the terms stop decreasing.
struct HankelSums {
    double p = 1.0;
    double q = 0.0;
};

// 1 / k, so that the sums divide nowhere.
constexpr int kMostTerms = 60;
constexpr std::array<double, kMostTerms> kReciprocals = [] {
    std::array<double, kMostTerms> r{};
    for (int k = 1; k < kMostTerms; ++k) r[std::size_t(k)] = 1.0 / k;
    return r;
}();

HankelSums hankel_sums(double mu, double inverse_8x) {
    HankelSums s;
    double term = 1.0;
    for (int k = 1; k < kMostTerms; ++k) {
        const double odd = 2.0 * k - 1.0;
        const double next = term * (mu - odd * odd) * (inverse_8x * kReciprocals[std::size_t(k)]);
        if (std::fabs(next) > std::fabs(term)) break;
        term = next;
        // Terms alternate between Q (odd k) and P (even k), with signs + - - + + - - ...
        const int m = k % 4;
        if (m == 1) s.q += term;
        else if (m == 2) s.p -= term;
        else if (m == 3) s.q -= term;
        else s.p += term;
        if (std::fabs(term) < 1e-17) break;
    }
    return s;
}

// Hankel's expansion J_n(x) = sqrt(2/(pi x)) (P cos chi - Q sin chi), chi = x - (n/2 + 1/4) pi.
// chi for n = 1 is chi for n = 0 less pi/2, and cos and sin of that come from those of x
// itself, so one sine and cosine of the exact argument serve both orders.
BesselPair asymptotic(double x) {
    const double inverse_8x = 1.0 / (8.0 * x);
    const HankelSums s0 = hankel_sums(0.0, inverse_8x);
    const HankelSums s1 = hankel_sums(4.0, inverse_8x);
    const double sx = std::sin(x);
    const double cx = std::cos(x);
    const double cos_chi = (cx + sx) * std::numbers::sqrt2 * 0.5;  // chi = x - pi/4
    const double sin_chi = (sx - cx) * std::numbers::sqrt2 * 0.5;
    const double amplitude = std::sqrt(2.0 / (std::numbers::pi * x));
    return {amplitude * (s0.p * cos_chi - s0.q * sin_chi), amplitude * (s1.p * sin_chi + s1.q * cos_chi)};
}

}  // namespace

BesselPair bessel_j01(double x) {
    if (x <= kSeriesLimit) return series(x);
    return asymptotic(x);
}

}  // namespace terl::detail
