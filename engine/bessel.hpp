// Bessel functions of the first kind of orders 0 and 1 in double precision.
#pragma once

namespace terl::detail {

struct BesselPair {
    double j0;
    double j1;
};

// J0(x) and J1(x) for x >= 0, absolute error below about 5e-12 (power series up to x = 14,
// Hankel's asymptotic expansion beyond).
BesselPair bessel_j01(double x);

}  // namespace terl::detail
