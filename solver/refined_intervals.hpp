#pragma once
// The refined break-point lists of FINAL's two passes and their intervals: the midpoints
// between break points, the Gauss set of each interval, its quadrature points, and the
// truncation rule. Shared by the integration and by the planning of the fast path.

#include "solver_tables.hpp"

namespace terl::classic {

constexpr int kRefined = 2 * (kBreakPoints - 1);  // break points 1..159 and their midpoints
constexpr int kIntervals = kRefined - 1;
constexpr float kDepthLimit = 7.0f;      // a pass ends once zeta * m reaches this
constexpr float kSurfaceLimit = 150.0f;  // ... or, near the surface, once m reaches this
constexpr float kNearSurface = 0.045f;

using Refined = FixedTable<float, kRefined>;

inline void refine(const BreakPoints& bp, Refined& fine) {
    for (int i = 1; i <= kBreakPoints - 1; ++i) {
        fine(2 * i - 1) = bp(i);
        fine(2 * i) = float((double(bp(i)) + double(bp(i + 1))) * 0.5);
    }
}

inline int gauss_set(int interval) { return interval <= 2 ? 1 : interval <= 4 ? 2 : 3; }

// Interval k of a refined list: its half-width, its midpoint and its Gauss set.
struct Interval {
    float half;
    float mid;
    int g;
};

inline Interval interval(const Refined& fine, int k) {
    const float lower = fine(k);
    const float upper = fine(k + 1);
    return {float((double(upper) - double(lower)) * 0.5), float((double(lower) + double(upper)) * 0.5),
            gauss_set(k)};
}

// Quadrature point j of an interval.
inline float node_of(const Interval& in, const GaussTable& XG, int j) {
    return float(double(in.half) * double(XG(j, in.g)) + double(in.mid));
}

// The quadrature points of interval k of a refined list into nodes; returns how many there
// are, and the interval's half-width in half.
inline int interval_nodes(const Refined& fine, int k, const GaussTable& XG, const GaussCounts& NG,
                   float (&nodes)[kGaussNodes], float& half) {
    const Interval in = interval(fine, k);
    half = in.half;
    for (int node = 1; node <= NG(in.g); ++node) nodes[node - 1] = node_of(in, XG, node);
    return NG(in.g);
}

// The truncation rule: whether a pass ends after an interval whose last quadrature point is
// m.
inline bool pass_ends(float zeta, float m) {
    if (double(zeta) * double(m) >= double(kDepthLimit)) return true;
    return m >= kSurfaceLimit && zeta <= kNearSurface;
}

// rho m, the argument of the Bessel functions of the offset.
inline float rho_times(float rho, float m) { return float(double(rho) * double(m)); }

}  // namespace terl::classic
