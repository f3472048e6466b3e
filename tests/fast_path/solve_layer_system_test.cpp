#include "kernels/solve_layer_system.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "MATIN.hpp"

using namespace terl::classic;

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

// Random systems of the layer system's orders, some with small integer entries so that equal
// magnitudes (pivot ties) and exact zeros are common, some with wide-ranging reals.
template <int N>
void compare_on_random_systems(InstructionSet set, std::uint32_t seed) {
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
        if (!solve_layer_system(fast_a, fast_b, set)) continue;  // singular: MATIN is used instead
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
void compare_over_extreme_range(InstructionSet set, std::uint32_t seed, int min_solved) {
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
        if (!solve_layer_system(a, fast_b, set)) continue;  // MATIN is used instead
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
void expect_left_to_matin(InstructionSet set, float special, std::uint32_t seed) {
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
        ASSERT_FALSE(solve_layer_system(a, fast_b, set)) << "order " << N << " trial " << trial;
        for (int k = 0; k < N; ++k) {
            ASSERT_EQ(std::memcmp(&fast_b[k], &b[k], sizeof(float)), 0)
                << "order " << N << " trial " << trial << ": b changed";
        }
    }
}

// Every instruction set the elimination can run with, where this processor has them.
class SolveLayerSystem : public testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override {
        if (!has_instruction_set(GetParam())) GTEST_SKIP() << "this processor lacks this instruction set";
    }
};

}  // namespace

TEST_P(SolveLayerSystem, SameSolutionAsMatinWithOverflowAndUnderflow) {
    const InstructionSet set = GetParam();
    compare_over_extreme_range<6>(set, 11, 50);
    compare_over_extreme_range<10>(set, 12, 50);
    compare_over_extreme_range<14>(set, 13, 50);
    compare_over_extreme_range<18>(set, 14, 50);
}

TEST_P(SolveLayerSystem, LeavesSystemsWithInfinityOrNaNToMatin) {
    const InstructionSet set = GetParam();
    for (const float special : {INFINITY, -INFINITY, std::nanf("")}) {
        SCOPED_TRACE(special);
        expect_left_to_matin<6>(set, special, 21);
        expect_left_to_matin<10>(set, special, 22);
        expect_left_to_matin<14>(set, special, 23);
        expect_left_to_matin<18>(set, special, 24);
    }
}

TEST_P(SolveLayerSystem, SameSolutionAsMatinOnRandomSystems) {
    const InstructionSet set = GetParam();
    compare_on_random_systems<6>(set, 1);
    compare_on_random_systems<10>(set, 2);
    compare_on_random_systems<14>(set, 3);
    compare_on_random_systems<18>(set, 4);
}

// Identity but for the last row and column: all zero, or zero but a NaN on the diagonal
// (NaN never passes MATIN's comparison, so neither leaves a pivot for the last step).
template <int N>
void expect_singular(InstructionSet set, float last) {
    float a[N][N] = {};
    float b[N] = {1.0f};
    for (int r = 0; r < N - 1; ++r) a[r][r] = 1.0f;
    a[N - 1][N - 1] = last;
    EXPECT_FALSE(solve_layer_system(a, b, set)) << "order " << N << ", last diagonal entry " << last;
    EXPECT_EQ(b[0], 1.0f) << "b must be left as it was";
}

TEST_P(SolveLayerSystem, ReportsASingularMatrix) {
    const InstructionSet set = GetParam();
    for (const float last : {0.0f, -0.0f, std::nanf("")}) {
        expect_singular<6>(set, last);
        expect_singular<10>(set, last);
        expect_singular<18>(set, last);
    }
}

// Pairs of systems of every kind above: regular with pivot ties, wide-ranging with over- and
// underflow, with an infinity or NaN, singular. Two at once must give each system exactly
// what it gets alone, whatever the other one does.
template <int N>
void compare_two_at_once(InstructionSet set, std::uint32_t seed) {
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
        solve_two_layer_systems(s0, s1, x0, x1, solved, set);
        const bool solved0 = solve_layer_system(alone0, y0, set);
        const bool solved1 = solve_layer_system(alone1, y1, set);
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
    const InstructionSet set = GetParam();
    compare_two_at_once<6>(set, 31);
    compare_two_at_once<10>(set, 32);
    compare_two_at_once<14>(set, 33);
    compare_two_at_once<18>(set, 34);
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, SolveLayerSystem,
                         testing::Values(InstructionSet::kSse2, InstructionSet::kAvx2, InstructionSet::kAvx512,
                                         InstructionSet::kAvx512Wide, InstructionSet::kPortable),
                         [](const testing::TestParamInfo<InstructionSet>& set) {
                             switch (set.param) {
                                 case InstructionSet::kSse2: return "SSE2";
                                 case InstructionSet::kAvx2: return "AVX2";
                                 case InstructionSet::kAvx512: return "AVX512";
                                 case InstructionSet::kAvx512Wide: return "AVX512Wide";
                                 case InstructionSet::kPortable: return "Portable";
                             }
                             return "?";
                         });
