// J0 and J1 against Bessel's integral J_n(x) = (1/2pi) int_0^2pi cos(n t - x sin t) dt, summed
// by the trapezoidal rule in long double (exact to rounding for a periodic integrand once the
// points outnumber x), on both sides of the switch to Hankel's expansion and far out.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "bessel.hpp"

namespace {

long double bessel_integral(int n, double x) {
    const int points = 2 * int(x) + 400;
    long double sum = 0.0L;
    for (int k = 0; k < points; ++k) {
        const long double t = 2.0L * std::numbers::pi_v<long double> * k / points;
        sum += std::cos(n * t - x * std::sin(t));
    }
    return sum / points;
}

TEST(Bessel, OrdersZeroAndOneAgreeWithBesselsIntegral) {
    for (double x : {0.0, 1e-3, 1.0, 7.5, 13.999, 14.0, 14.001, 20.0, 57.3, 250.0, 1234.5, 20000.0}) {
        const terl::detail::BesselPair b = terl::detail::bessel_j01(x);
        EXPECT_NEAR(b.j0, double(bessel_integral(0, x)), 5e-12) << "J0(" << x << ")";
        EXPECT_NEAR(b.j1, double(bessel_integral(1, x)), 5e-12) << "J1(" << x << ")";
    }
}

}  // namespace
