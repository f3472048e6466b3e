#include "quadrature_rules.hpp"

#include <cmath>
#include <numbers>

namespace terl::detail {

namespace {

// The Legendre polynomial P_n at x by its three-term recurrence, and its derivative.
struct Legendre {
    double p;
    double dp;
};

Legendre legendre(int n, double x) {
    double p0 = 1.0;
    double p1 = x;
    for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    if (n == 1) p0 = 1.0;
    return {p1, n * (x * p1 - p0) / (x * x - 1.0)};
}

}  // namespace

GaussLegendreRule gauss_legendre(int n) {
    GaussLegendreRule rule;
    rule.nodes.assign(n, 0.0);
    rule.weights.assign(n, 0.0);
    for (int i = 0; i < (n + 1) / 2; ++i) {
        // Start from the usual asymptotic guess of the i-th largest root.
        double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        for (int iteration = 0; iteration < 100; ++iteration) {
            const Legendre l = legendre(n, x);
            const double step = l.p / l.dp;
            x -= step;
            if (std::fabs(step) < 1e-16) break;
        }
        // Derivative at the converged root for the weight.
        const double dp = legendre(n, x).dp;
        const double w = 2.0 / ((1.0 - x * x) * dp * dp);
        rule.nodes[n - 1 - i] = x;
        rule.nodes[i] = -x;
        rule.weights[n - 1 - i] = w;
        rule.weights[i] = w;
    }
    return rule;
}

}  // namespace terl::detail
