#include "value_cache.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "ABCD.hpp"
#include "BESS.hpp"

using namespace terl::classic;

namespace {

// More distinct arguments than the memory holds (its index grows several times on the way,
// and a full memory starts again empty), handed over in tens as the quadrature does, then
// asked for again in random order: every value is the one the routine itself gives.
constexpr int kArguments = 40000;

std::vector<float> distinct_arguments(float from) {
    std::vector<float> v(kArguments);
    std::uint32_t bits = std::bit_cast<std::uint32_t>(from);
    for (float& x : v) x = std::bit_cast<float>(bits += 37);  // neighbouring floats, all different
    return v;
}

// A three-layer structure handed to a cache, and the check of its cached constants against
// ABCD's own, bit for bit.
struct ThreeLayers {
    LayerTable E{"E"}, PR{"PR"}, H{"H"};
    int nl = 3, bond = 2;
    float radius = 0.0f;

    ThreeLayers(const float (&moduli)[3], const float (&ratios)[3], float h1, float h2, float contact_radius)
        : radius(contact_radius) {
        for (int i = 1; i <= nl; ++i) {
            E(i) = moduli[i - 1];
            PR(i) = ratios[i - 1];
        }
        H(1) = h1;
        H(2) = h2;
    }

    void hand_to(ValueCache& cache) const { cache.use_layer_table(nl, E, PR, H, radius, bond); }

    void expect_abcd(ValueCache& cache, float m) const {
        LayerConstants A("A"), B("B"), C("C"), D("D");
        ABCD(m, PR, E, nl, H, radius, A, B, C, D, bond);
        const LayerConstantsAtM& got = cache.layer_constants_at(m);
        for (int i = 1; i <= nl; ++i) {
            ASSERT_EQ(got.A[i - 1], A(i)) << "m " << m << " layer " << i;
            ASSERT_EQ(got.B[i - 1], B(i)) << "m " << m << " layer " << i;
            ASSERT_EQ(got.C[i - 1], C(i)) << "m " << m << " layer " << i;
            ASSERT_EQ(got.D[i - 1], D(i)) << "m " << m << " layer " << i;
        }
    }
};

}  // namespace

TEST(RememberedValues, LayerConstantsStayExactPastTheMemorysSize) {
    ValueCache cache;
    const ThreeLayers s({3000, 300, 50}, {0.35f, 0.35f, 0.4f}, 100, 250, 126.15662f);
    cache.forget();
    s.hand_to(cache);

    const std::vector<float> m = distinct_arguments(0.5f);
    const auto expect_abcd = [&](float mk) { s.expect_abcd(cache, mk); };
    std::mt19937 gen(1216);
    for (int start = 0; start < kArguments; start += 10) {
        cache.cache_layer_constants(m.data() + start, 10);
        // Among those just handed over, and one anywhere before.
        expect_abcd(m[start + start / 10 % 10]);
        expect_abcd(m[std::uniform_int_distribution<int>(0, start + 9)(gen)]);
    }
    for (int k = 0; k < 3000; ++k) expect_abcd(m[std::uniform_int_distribution<int>(0, kArguments - 1)(gen)]);
    cache.forget();
}

// Everything remembered is found again, however often the index has grown on the way: asked
// for again, nothing is added. A full memory starts again empty.
TEST(RememberedValues, FoundAgainUntilTheMemoryIsFull) {
    ValueCache cache;
    LayerTable E("E"), PR("PR"), H("H");
    E(1) = 1000, E(2) = 100;
    PR(1) = 0.35f, PR(2) = 0.4f;
    H(1) = 150;
    cache.forget();
    cache.use_layer_table(2, E, PR, H, 150.0f, 2);
    const std::vector<float> m = distinct_arguments(1.0f);
    constexpr int kHeld = 16000;  // just below what the memory holds
    std::mt19937 gen(7);
    for (int start = 0; start < kHeld; start += 10) {
        cache.cache_layer_constants(m.data() + start, 10);
        const int again = std::uniform_int_distribution<int>(0, start / 10)(gen) * 10;
        cache.cache_layer_constants(m.data() + again, 10);
        ASSERT_EQ(cache.layer_constants_cached(), start + 10) << "after " << start;
    }
    cache.cache_layer_constants(m.data(), kHeld);
    for (int k = 0; k < kHeld; k += 997) cache.layer_constants_at(m[k]);
    EXPECT_EQ(cache.layer_constants_cached(), kHeld);
    cache.cache_layer_constants(m.data() + kHeld, 1000);  // no room: starts again
    EXPECT_EQ(cache.layer_constants_cached(), 1000);

    for (int k = 0; k < kHeld; ++k) cache.bessel_at(m[k], k % 2);
    for (int k = 0; k < kHeld; ++k) cache.bessel_at(m[k], k % 2);
    EXPECT_EQ(cache.bessel_values_cached(), kHeld);
    cache.forget();
    EXPECT_EQ(cache.layer_constants_cached(), 0);
    EXPECT_EQ(cache.bessel_values_cached(), 0);
}

TEST(RememberedValues, BesselValuesStayExactPastTheMemorysSize) {
    ValueCache cache;
    cache.forget();
    const std::vector<float> x = distinct_arguments(0.25f);
    const auto expect_bess = [&cache](float xk, int order) {
        float value = 0.0f;
        BESS(xk, value, order);
        ASSERT_EQ(cache.bessel_at(xk, order), value) << "x " << xk << " order " << order;
    };
    std::mt19937 gen(1612);
    for (int k = 0; k < kArguments; ++k) {
        expect_bess(x[k], k % 2);
        const int earlier = std::uniform_int_distribution<int>(0, k)(gen);
        expect_bess(x[earlier], earlier % 2);
        expect_bess(x[earlier], 1 - earlier % 2);  // the same argument, the other order
    }
    cache.forget();
}

// Storage given back (for the engine's check) is made again on the next use: nothing of
// before is found, the counter of fresh starts says so, and the values are the routines' own.
TEST(RememberedValues, StorageGivenBackComesBackEmptyAndExact) {
    ValueCache cache;
    const ThreeLayers s({4000, 400, 60}, {0.35f, 0.3f, 0.45f}, 120, 300, 150.0f);
    const std::vector<float> m = distinct_arguments(0.8f);
    const auto expect_exact = [&](float mk) {
        s.expect_abcd(cache, mk);
        float j1 = 0.0f;
        BESS(mk, j1, 1);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(cache.bessel_at(mk, 1)), std::bit_cast<std::uint32_t>(j1));
    };
    for (int round = 0; round < 3; ++round) {
        s.hand_to(cache);
        cache.cache_layer_constants(m.data(), 80);
        cache.cache_bessel_values(m.data(), 80, 1);
        for (int k = 0; k < 80; k += 7) expect_exact(m[k]);
        EXPECT_EQ(cache.layer_constants_cached(), 80);
        const std::uint64_t clears = cache.clears();
        cache.release_storage();
        EXPECT_EQ(cache.layer_constants_cached(), 0);
        EXPECT_EQ(cache.bessel_values_cached(), 0);
        EXPECT_GT(cache.clears(), clears) << "what was cached before must not be taken as there";
    }
}
