#include "solve_layer_system.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "MATIN.hpp"

namespace {

// Solves with MATIN (the full inversion) and returns its rhs.
template <int N>
std::vector<float> solve_with_matin(const float (&a)[N][N], const float (&b)[N], int lda) {
    std::vector<float> amat(static_cast<std::size_t>(lda) * lda, 0.0f);
    std::vector<float> rhs(static_cast<std::size_t>(lda), 0.0f);
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) amat[static_cast<std::size_t>(c) * lda + r] = a[r][c];
        rhs[static_cast<std::size_t>(r)] = b[r];
    }
    const int nl = (N + 2) / 4;
    MATIN(nl, amat.data(), lda, rhs.data(), 1);
    return std::vector<float>(rhs.begin(), rhs.begin() + N);
}

// The quotient of two floats taken through the reciprocal must round to the float that the
// double division gives, and be said finite exactly when that is: on random bit patterns of
// every kind (subnormals, huge, NaN, infinities), on quotients exactly halfway between two
// subnormals, and on entries made to put the quotient as near halfway between two floats as
// floats can (entry = pivot times a halfway point, rounded).
TEST(QuotientAsFloat, SameFloatAsTheDivision) {
    std::mt19937 gen(20261216);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    std::uniform_int_distribution<int> scale(-140, 120);
    const auto check = [](float entry, float pivot) {
        const float expected = float(double(entry) / double(pivot));
        float got = 0.0f;
        const bool finite = layer_system_detail::quotient_as_float(entry, pivot, 1.0 / double(pivot), got);
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got) == 0 || (std::isnan(expected) && std::isnan(got)), true)
            << entry << " / " << pivot << ": " << got << " instead of " << expected;
        ASSERT_EQ(finite, std::isfinite(expected)) << entry << " / " << pivot;
    };
    int near_halfway = 0;
    for (int trial = 0; trial < 2000000; ++trial) {
        const float pivot = std::bit_cast<float>(bits(gen));
        if (pivot == 0.0f) continue;  // never a pivot
        check(std::bit_cast<float>(bits(gen)), pivot);

        // Exactly halfway between two subnormals: an odd pivot times an odd multiple of 2^-150.
        const int odd_pivot = 2 * int(bits(gen) % 2048) + 1;
        const int shift = 1 + int(bits(gen) % 100);
        check(std::ldexp(float(odd_pivot * (2 * int(bits(gen) % 2048) + 1)), shift - 150),
              std::ldexp(float(odd_pivot), shift));

        const float q = float(std::ldexp(unit(gen), scale(gen)));
        const double halfway = double(q) + double(std::nextafter(q, 2.0f * q) - q) / 2.0;
        const float entry = float(halfway * double(pivot));
        if (std::isfinite(entry) && entry != 0.0f) {
            check(entry, pivot);
            check(std::nextafter(entry, 0.0f), pivot);
            check(std::nextafter(entry, 2.0f * entry), pivot);
            ++near_halfway;
        }
    }
    EXPECT_GT(near_halfway, 100000);
}

// Random systems of the layer system's orders, some with small integer entries so that equal
// magnitudes (pivot ties) and exact zeros are common, some with wide-ranging reals.
template <int N>
void compare_on_random_systems(VectorUnits units, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_real_distribution<float> wide(-1.0f, 1.0f);
    std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
    std::bernoulli_distribution sparse(0.35);
    int solved = 0;
    for (int trial = 0; trial < 400; ++trial) {
        float a[N][N];
        float b[N];
        const bool ties = trial % 2 == 0;
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) {
                if (sparse(gen)) {
                    a[r][c] = 0.0f;
                } else if (ties) {
                    a[r][c] = float(small(gen));
                } else {
                    a[r][c] = wide(gen) * std::exp2(exponent(gen));
                }
            }
            b[r] = r == 0 ? 1.0f : (ties ? float(small(gen)) : 0.0f);
        }
        float fast_a[N][N];
        float fast_b[N];
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) fast_a[r][c] = a[r][c];
            fast_b[r] = b[r];
        }
        if (!solve_layer_system(fast_a, fast_b, units)) continue;  // singular: MATIN is used instead
        ++solved;
        for (int lda : {N, 350}) {
            const std::vector<float> expected = solve_with_matin(a, b, lda);
            for (int r = 0; r < N; ++r) {
                ASSERT_EQ(fast_b[r], expected[static_cast<std::size_t>(r)])
                    << "order " << N << " trial " << trial << " unknown " << r + 1;
            }
        }
    }
    EXPECT_GT(solved, 300) << "too few regular systems to say anything";
}

// Random systems with entries from 2^-130 to 2^130, so that updates overflow to infinity
// and underflow to subnormals. Solutions must agree bit for bit (NaN with NaN).
template <int N>
void compare_over_extreme_range(VectorUnits units, std::uint32_t seed, int min_solved) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_real_distribution<float> wide(-1.0f, 1.0f);
    std::uniform_real_distribution<float> exponent(-130.0f, 130.0f);
    std::bernoulli_distribution sparse(0.35);
    int solved = 0;
    for (int trial = 0; trial < 400; ++trial) {
        float a[N][N];
        float b[N];
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) {
                a[r][c] = sparse(gen) ? 0.0f : wide(gen) * std::exp2(exponent(gen));
            }
            b[r] = float(small(gen));
        }
        const std::vector<float> expected = solve_with_matin(a, b, N);
        float fast_b[N];
        for (int r = 0; r < N; ++r) fast_b[r] = b[r];
        if (!solve_layer_system(a, fast_b, units)) continue;  // MATIN is used instead
        ++solved;
        for (int r = 0; r < N; ++r) {
            const float want = expected[static_cast<std::size_t>(r)];
            SCOPED_TRACE(testing::Message()
                         << "order " << N << " trial " << trial << " unknown " << r + 1);
            if (std::isnan(want)) {
                ASSERT_TRUE(std::isnan(fast_b[r]));
            } else {
                ASSERT_EQ(fast_b[r], want);
            }
        }
    }
    EXPECT_GE(solved, min_solved) << "order " << N << ": too few systems solved to say anything";
}

// One infinite or NaN entry, in the matrix or the right-hand side, of an otherwise regular
// random system. Skipping a zero multiplier is not exact against an infinity or NaN in the
// pivot row (0 times infinity is NaN), and such an entry always reaches a pivot row (an
// infinity is the first pivot; a NaN spreads along its row), so the system goes to MATIN,
// with b untouched.
template <int N>
void expect_left_to_matin(VectorUnits units, float special, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_int_distribution<int> index(0, N);  // N: the right-hand side
    for (int trial = 0; trial < 100; ++trial) {
        float a[N][N];
        float b[N];
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) a[r][c] = float(small(gen));
            a[r][r] = 10.0f;  // diagonally dominant: regular without the special entry
            b[r] = float(small(gen));
        }
        const int r = index(gen) % N;
        const int c = index(gen);
        (c == N ? b[r] : a[r][c]) = special;
        float fast_b[N];
        for (int k = 0; k < N; ++k) fast_b[k] = b[k];
        ASSERT_FALSE(solve_layer_system(a, fast_b, units)) << "order " << N << " trial " << trial;
        for (int k = 0; k < N; ++k) {
            ASSERT_EQ(std::memcmp(&fast_b[k], &b[k], sizeof(float)), 0)
                << "order " << N << " trial " << trial << ": b changed";
        }
    }
}

// Every kind of vector units the elimination can run on, where this processor has them.
class SolveLayerSystem : public testing::TestWithParam<VectorUnits> {
protected:
    void SetUp() override {
        if (!has_vector_units(GetParam())) GTEST_SKIP() << "this processor lacks these units";
    }
};

}  // namespace

TEST_P(SolveLayerSystem, SameSolutionAsMatinWithOverflowAndUnderflow) {
    const VectorUnits units = GetParam();
    compare_over_extreme_range<6>(units, 11, 50);
    compare_over_extreme_range<10>(units, 12, 50);
    compare_over_extreme_range<14>(units, 13, 50);
    compare_over_extreme_range<18>(units, 14, 50);
}

TEST_P(SolveLayerSystem, LeavesSystemsWithInfinityOrNaNToMatin) {
    const VectorUnits units = GetParam();
    for (const float special : {INFINITY, -INFINITY, std::nanf("")}) {
        SCOPED_TRACE(special);
        expect_left_to_matin<6>(units, special, 21);
        expect_left_to_matin<10>(units, special, 22);
        expect_left_to_matin<14>(units, special, 23);
        expect_left_to_matin<18>(units, special, 24);
    }
}

TEST_P(SolveLayerSystem, SameSolutionAsMatinOnRandomSystems) {
    const VectorUnits units = GetParam();
    compare_on_random_systems<6>(units, 1);
    compare_on_random_systems<10>(units, 2);
    compare_on_random_systems<14>(units, 3);
    compare_on_random_systems<18>(units, 4);
}

// Identity but for the last row and column: all zero, or zero but a NaN on the diagonal
// (NaN never passes MATIN's comparison, so neither leaves a pivot for the last step).
template <int N>
void expect_singular(VectorUnits units, float last) {
    float a[N][N] = {};
    float b[N] = {1.0f};
    for (int r = 0; r < N - 1; ++r) a[r][r] = 1.0f;
    a[N - 1][N - 1] = last;
    EXPECT_FALSE(solve_layer_system(a, b, units)) << "order " << N << ", last diagonal entry " << last;
    EXPECT_EQ(b[0], 1.0f) << "b must be left as it was";
}

TEST_P(SolveLayerSystem, ReportsASingularMatrix) {
    const VectorUnits units = GetParam();
    for (const float last : {0.0f, -0.0f, std::nanf("")}) {
        expect_singular<6>(units, last);
        expect_singular<10>(units, last);
        expect_singular<18>(units, last);
    }
}

// Pairs of systems of every kind above: regular with pivot ties, wide-ranging with over- and
// underflow, with an infinity or NaN, singular. Two at once must give each system exactly
// what it gets alone, whatever the other one does.
template <int N>
void compare_two_at_once(VectorUnits units, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> index(0, N - 1);
    std::uniform_real_distribution<float> wide(-1.0f, 1.0f);
    std::uniform_real_distribution<float> exponent(-130.0f, 130.0f);
    std::bernoulli_distribution sparse(0.35);
    const auto random_system = [&](LayerSystemColumns<N>& s) {
        s = LayerSystemColumns<N>{};
        const int k = kind(gen);
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) {
                const bool zero = sparse(gen);
                s.columns[c][r] = zero ? 0.0f : k == 0 ? float(small(gen)) : wide(gen) * std::exp2(exponent(gen));
            }
            s.columns[N][r] = float(small(gen));
        }
        if (k == 2) s.columns[index(gen)][index(gen)] = index(gen) % 2 == 0 ? INFINITY : std::nanf("");
        if (k == 3) {  // a zero column
            const int c = index(gen);
            for (int r = 0; r < N; ++r) s.columns[c][r] = 0.0f;
        }
    };
    int both_solved = 0;
    for (int trial = 0; trial < 300; ++trial) {
        LayerSystemColumns<N> s0, s1;
        random_system(s0);
        random_system(s1);
        LayerSystemColumns<N> alone0 = s0, alone1 = s1;
        float x0[N], x1[N], y0[N], y1[N];
        bool solved[2];
        solve_two_layer_systems(s0, s1, x0, x1, solved, units);
        const bool solved0 = solve_layer_system(alone0, y0, units);
        const bool solved1 = solve_layer_system(alone1, y1, units);
        ASSERT_EQ(solved[0], solved0) << "order " << N << " trial " << trial;
        ASSERT_EQ(solved[1], solved1) << "order " << N << " trial " << trial;
        for (int r = 0; r < N; ++r) {
            if (solved0) {
                ASSERT_EQ(std::memcmp(&x0[r], &y0[r], sizeof(float)), 0) << "trial " << trial;
            }
            if (solved1) {
                ASSERT_EQ(std::memcmp(&x1[r], &y1[r], sizeof(float)), 0) << "trial " << trial;
            }
        }
        both_solved += solved0 && solved1;
    }
    EXPECT_GT(both_solved, 20) << "order " << N;
}

TEST_P(SolveLayerSystem, TwoAtOnceAsEachAlone) {
    const VectorUnits units = GetParam();
    compare_two_at_once<6>(units, 31);
    compare_two_at_once<10>(units, 32);
    compare_two_at_once<14>(units, 33);
    compare_two_at_once<18>(units, 34);
}

INSTANTIATE_TEST_SUITE_P(Units, SolveLayerSystem,
                         testing::Values(VectorUnits::kSse2, VectorUnits::kAvx2, VectorUnits::kAvx512,
                                         VectorUnits::kAvx512Wide),
                         [](const testing::TestParamInfo<VectorUnits>& units) {
                             switch (units.param) {
                                 case VectorUnits::kSse2: return "SSE2";
                                 case VectorUnits::kAvx2: return "AVX2";
                                 case VectorUnits::kAvx512: return "AVX512";
                                 case VectorUnits::kAvx512Wide: return "AVX512Wide";
                             }
                             return "?";
                         });
