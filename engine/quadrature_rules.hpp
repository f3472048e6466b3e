// Fixed quadrature rules on [-1, 1]: the 15-point Gauss-Kronrod pair and Gauss-Legendre
// rules of any order.
#pragma once

#include <array>
#include <vector>

namespace terl::detail {

// 15-point Kronrod nodes (non-negative half, the last is 0) and weights, with the weights of
// the embedded 7-point Gauss rule at the odd-indexed Kronrod nodes (1, 3, 5) and at 0.
inline constexpr std::array<double, 8> kKronrodNodes = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
inline constexpr std::array<double, 8> kKronrodWeights = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
inline constexpr std::array<double, 4> kGauss7Weights = {
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

struct GaussLegendreRule {
    std::vector<double> nodes;    // ascending, on [-1, 1]
    std::vector<double> weights;
};

// The n-point Gauss-Legendre rule (n >= 1), nodes by Newton's method on P_n.
GaussLegendreRule gauss_legendre(int n);

}  // namespace terl::detail
