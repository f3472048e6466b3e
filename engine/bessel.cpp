#include "bessel.hpp"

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

// Hankel's expansion J_n(x) = sqrt(2/(pi x)) (P cos chi - Q sin chi), chi = x - (n/2 + 1/4) pi,
// summed until its terms stop decreasing.
double asymptotic(double x, int n) {
    const double mu = 4.0 * n * n;
    double p = 1.0;
    double q = 0.0;
    double term = 1.0;
    double last = 1.0;
    for (int k = 1; k < 60; ++k) {
        const double odd = 2.0 * k - 1.0;
        const double next = term * (mu - odd * odd) / (k * 8.0 * x);
        if (std::fabs(next) > std::fabs(last)) break;
        term = next;
        last = next;
        // Terms alternate between Q (odd k) and P (even k), with signs + - - + + - - ...
        const int m = k % 4;
        if (m == 1) q += term;
        else if (m == 2) p -= term;
        else if (m == 3) q -= term;
        else p += term;
        if (std::fabs(term) < 1e-17) break;
    }
    const double chi = x - (0.5 * n + 0.25) * std::numbers::pi;
    return std::sqrt(2.0 / (std::numbers::pi * x)) * (p * std::cos(chi) - q * std::sin(chi));
}

}  // namespace

BesselPair bessel_j01(double x) {
    if (x <= kSeriesLimit) return series(x);
    return {asymptotic(x, 0), asymptotic(x, 1)};
}

}  // namespace terl::detail
