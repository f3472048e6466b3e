#include "solve_layer_system.hpp"

#include <gtest/gtest.h>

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

// Random systems of the layer system's orders, some with small integer entries so that equal
// magnitudes (pivot ties) and exact zeros are common, some with wide-ranging reals.
template <int N>
void compare_on_random_systems(std::uint32_t seed) {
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
        if (!solve_layer_system(fast_a, fast_b)) continue;  // singular: MATIN is used instead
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

}  // namespace

TEST(SolveLayerSystem, SameSolutionAsMatinOnRandomSystems) {
    compare_on_random_systems<6>(1);
    compare_on_random_systems<10>(2);
    compare_on_random_systems<14>(3);
    compare_on_random_systems<18>(4);
}

TEST(SolveLayerSystem, ReportsASingularMatrix) {
    float a[6][6] = {};
    float b[6] = {1, 0, 0, 0, 0, 0};
    for (int r = 0; r < 5; ++r) a[r][r] = 1.0f;  // last row and column all zero
    EXPECT_FALSE(solve_layer_system(a, b));
}
