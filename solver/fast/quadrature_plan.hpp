#pragma once
// The planning of the fast evaluation: before its two passes, an evaluation works out every
// quadrature point both will meet (the truncation rule depends on the points alone) and has
// the cache compute their layer constants and Bessel values at once.

#include <cstdint>

#include "value_cache.hpp"
#include "refined_intervals.hpp"

namespace terl::classic {

constexpr int kPassPoints = kIntervals * kGaussNodes;

// The quadrature points of both passes (then rho times them), and the two merged. Every page
// of memory touched costs a fault the first time, so there are no more arrays than that.
struct PassPoints {
    float points1[kPassPoints];
    float points2[kPassPoints];
    float both_passes[2 * kPassPoints];
};

// Has the cache compute, before the first pass, everything both passes will take from it:
// the layer constants at every quadrature point, J1(m), J0(rho m) for pass 1 and J1(rho m)
// for pass 2. Merged in increasing order (each pass meets its points in increasing order,
// with the usual quadrature table), the points of the two passes and of neighbouring
// intervals lie closer together, and more of them take the same pivots and go eight at a
// time.
//
// The last call's offset and the number of points of each pass are kept: a point at the same
// offset as the last one meets the first of the same points, and when the last call
// cached all of those and the cache has not started again empty since, there is nothing
// to do (looking everything up once more would be a large part of such a call's cost).
struct CachedPasses {
    bool known = false;
    std::uint32_t rho_bits = 0;
    int n1 = 0;
    int n2 = 0;
    std::uint64_t clears = 0;  // the cache's clears() then
};

void cache_pass_values(const Refined& first, const Refined& second, float zeta, float rho,
                     const GaussTable& XG, const GaussCounts& NG, PassPoints& p,
                     CachedPasses& last_cached, ValueCache& cache);

}  // namespace terl::classic
