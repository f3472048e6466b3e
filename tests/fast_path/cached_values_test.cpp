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

}  // namespace

TEST(RememberedValues, LayerConstantsStayExactPastTheMemorysSize) {
    ValueCache cache;
    LayerTable E("E"), PR("PR"), H("H");
    E(1) = 3000, E(2) = 300, E(3) = 50;
    PR(1) = 0.35f, PR(2) = 0.35f, PR(3) = 0.4f;
    H(1) = 100, H(2) = 250;
    const int nl = 3, bond = 2;
    const float radius = 126.15662f;
    cache.forget();
    cache.use_layer_table(nl, E, PR, H, radius, bond);

    const std::vector<float> m = distinct_arguments(0.5f);
    const auto expect_abcd = [&](float mk) {
        LayerConstants A("A"), B("B"), C("C"), D("D");
        ABCD(mk, PR, E, nl, H, radius, A, B, C, D, bond);
        const LayerConstantsAtM& got = cache.layer_constants_at(mk);
        for (int i = 1; i <= nl; ++i) {
            ASSERT_EQ(got.A[i - 1], A(i)) << "m " << mk << " layer " << i;
            ASSERT_EQ(got.B[i - 1], B(i)) << "m " << mk << " layer " << i;
            ASSERT_EQ(got.C[i - 1], C(i)) << "m " << mk << " layer " << i;
            ASSERT_EQ(got.D[i - 1], D(i)) << "m " << mk << " layer " << i;
        }
    };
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
    LayerTable E("E"), PR("PR"), H("H");
    E(1) = 4000, E(2) = 400, E(3) = 60;
    PR(1) = 0.35f, PR(2) = 0.3f, PR(3) = 0.45f;
    H(1) = 120, H(2) = 300;
    const int nl = 3, bond = 2;
    const float radius = 150.0f;
    const std::vector<float> m = distinct_arguments(0.8f);
    const auto expect_exact = [&](float mk) {
        LayerConstants A("A"), B("B"), C("C"), D("D");
        ABCD(mk, PR, E, nl, H, radius, A, B, C, D, bond);
        const LayerConstantsAtM& got = cache.layer_constants_at(mk);
        for (int i = 1; i <= nl; ++i) {
            ASSERT_EQ(got.A[i - 1], A(i)) << "m " << mk << " layer " << i;
            ASSERT_EQ(got.D[i - 1], D(i)) << "m " << mk << " layer " << i;
        }
        float j1 = 0.0f;
        BESS(mk, j1, 1);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(cache.bessel_at(mk, 1)), std::bit_cast<std::uint32_t>(j1));
    };
    for (int round = 0; round < 3; ++round) {
        cache.use_layer_table(nl, E, PR, H, radius, bond);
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
