#include "quadrature_plan.hpp"

#include <bit>

namespace terl::classic {

namespace {

// How many quadrature points a pass meets: the truncation rule depends on the points alone
// (the last of each interval), so this is known before the pass.
int pass_length(const Refined& fine, float zeta, const GaussTable& XG, const GaussCounts& NG) {
    int count = 0;
    float m = 0.0f;
    for (int k = 1; k <= kIntervals; ++k) {
        const Interval in = interval(fine, k);
        const int n = NG(in.g);
        if (n > 0) {
            count += n;
            m = node_of(in, XG, n);
        }
        if (pass_ends(zeta, m)) break;
    }
    return count;
}

// The first count quadrature points of a pass (count from pass_length), in the order the pass
// meets them, into points.
void pass_points(const Refined& fine, const GaussTable& XG, const GaussCounts& NG, int count,
                 float (&points)[kPassPoints]) {
    int filled = 0;
    for (int k = 1; k <= kIntervals && filled < count; ++k) {
        float nodes[kGaussNodes];
        float half;
        const int n = interval_nodes(fine, k, XG, NG, nodes, half);
        for (int node = 0; node < n; ++node) points[filled++] = nodes[node];
    }
}

// The points of two lists into out, in increasing order where both are, a value at the head
// of both taken once (on the axis the passes meet the same points); returns how many. Lists
// in any other order, or with NaN, come out interleaved, nothing lost.
int merge_points(const float* a, int na, const float* b, int nb, float* out) {
    int i = 0;
    int j = 0;
    int n = 0;
    while (i < na && j < nb) {
        if (b[j] < a[i]) {
            out[n++] = b[j++];
            continue;
        }
        if (a[i] == b[j]) ++j;
        out[n++] = a[i++];
    }
    while (i < na) out[n++] = a[i++];
    while (j < nb) out[n++] = b[j++];
    return n;
}

}  // namespace

void cache_pass_values(const Refined& first, const Refined& second, float zeta, float rho,
                     const GaussTable& XG, const GaussCounts& NG, PassPoints& p,
                     CachedPasses& last_cached, ValueCache& cache) {
    float* const points1 = p.points1;
    float* const points2 = p.points2;
    float* const both_passes = p.both_passes;
    const int n1 = pass_length(first, zeta, XG, NG);
    const int n2 = pass_length(second, zeta, XG, NG);
    CachedPasses& last = last_cached;
    const std::uint32_t rho_bits = std::bit_cast<std::uint32_t>(rho);
    const std::uint64_t clears = cache.clears();
    const bool same_offset = last.known && last.rho_bits == rho_bits && last.clears == clears;
    if (same_offset && n1 <= last.n1 && n2 <= last.n2) return;
    pass_points(first, XG, NG, n1, p.points1);
    pass_points(second, XG, NG, n2, p.points2);
    const int n = merge_points(points1, n1, points2, n2, both_passes);
    cache.cache_layer_constants(both_passes, n);
    // Room for all three kinds first: a cache started again empty by the second or third
    // would lose the first, and the passes would compute those one by one.
    cache.make_room_for_bessel_values(n + n1 + n2);
    cache.cache_bessel_values(both_passes, n, 1);
    for (int k = 0; k < n1; ++k) points1[k] = rho_times(rho, points1[k]);
    cache.cache_bessel_values(points1, n1, 0);
    for (int k = 0; k < n2; ++k) points2[k] = rho_times(rho, points2[k]);
    cache.cache_bessel_values(points2, n2, 1);
    if (cache.clears() != clears) {  // some of it may be gone again
        last.known = false;
    } else if (same_offset) {  // what the last call remembered is there too
        last.n1 = n1 > last.n1 ? n1 : last.n1;
        last.n2 = n2 > last.n2 ? n2 : last.n2;
    } else {
        last = {true, rho_bits, n1, n2, clears};
    }
}

}  // namespace terl::classic
