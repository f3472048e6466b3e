#include "kernels/solve_layer_batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "abcd_system.hpp"
#include "random_structure.hpp"

using namespace terl::classic;

namespace {

// Eight systems, by batch and each alone.
template <int N>
struct Eight {
    LayerSystemBatch<N> batch{};
    LayerSystemColumns<N> alone[kBatchSystems]{};

    void set(int k, int r, int c, float v) {
        batch.entries[c][r][k] = v;
        alone[k].columns[c][r] = v;
    }
};

// The layer systems of structure s at m[0 .. 7].
template <int N>
Eight<N> layer_systems(const RandomStructure& s, const float (&m)[kBatchSystems]) {
    Eight<N> eight;
    for (int k = 0; k < kBatchSystems; ++k) {
        InterfaceTerms terms;
        interface_terms(m[k], s.PR, s.E, s.nl, s.H, s.radius, terms);
        eight.set(k, 0, N, 1.0f);
        assemble_layer_system(m[k], s.PR, s.nl, terms,
                              [&eight, k](int r, int c, float v) { eight.set(k, r - 1, c - 1, v); });
    }
    return eight;
}

struct Solved {
    std::uint32_t together;  // the systems the batch solved, as bits
    std::uint32_t alone;     // those the elimination alone solves
};

// Solves the batch and each system alone; every system the batch solves must be one that the
// elimination alone solves, with the same solution.
template <int N>
Solved expect_batch_as_alone(Eight<N> eight, const char* what, InstructionSet set) {
    float together[kBatchSystems][N];
    const std::uint32_t solved = solve_layer_batch(eight.batch, together, set);
    std::uint32_t solved_alone = 0;
    for (int k = 0; k < kBatchSystems; ++k) {
        float x[N];
        const bool alone = solve_layer_system(eight.alone[k], x);
        solved_alone |= std::uint32_t{alone} << k;
        if ((solved >> k & 1) == 0) continue;
        EXPECT_TRUE(alone) << what << ": system " << k << " solved in the batch only";
        if (!alone) continue;
        for (int r = 0; r < N; ++r) {
            EXPECT_EQ(together[k][r], x[r]) << what << ": system " << k << " unknown " << r + 1;
        }
    }
    return {solved, solved_alone};
}

// Eight values of m as the nodes of a quadrature interval [low, low (1 + spread)].
void neighbouring_points(float low, float spread, float (&m)[kBatchSystems]) {
    for (int k = 0; k < kBatchSystems; ++k) m[k] = low * (1.0f + spread * float(k) / kBatchSystems);
}

// Every test for each instruction set the batch runs with: AVX2 and AVX-512.
class SolveLayerBatch : public testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override {
        if (!has_instruction_set(GetParam())) GTEST_SKIP() << "this processor lacks this instruction set";
    }
};

template <int N>
int solved_count(const RandomStructure& s, const float (&m)[kBatchSystems], const char* what, InstructionSet set) {
    return std::popcount(expect_batch_as_alone(layer_systems<N>(s, m), what, set).together);
}

int solved_count(const RandomStructure& s, const float (&m)[kBatchSystems], const char* what, InstructionSet set) {
    switch (s.nl) {
        case 2: return solved_count<6>(s, m, what, set);
        case 3: return solved_count<10>(s, m, what, set);
        case 4: return solved_count<14>(s, m, what, set);
        default: return solved_count<18>(s, m, what, set);
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(InstructionSets, SolveLayerBatch, testing::Values(InstructionSet::kAvx2, InstructionSet::kAvx512),
                         [](const testing::TestParamInfo<InstructionSet>& set) {
                             return std::string(set.param == InstructionSet::kAvx2 ? "Avx2" : "Avx512");
                         });

// Neighbouring quadrature points of random structures of 2 to 5 layers, over the whole range
// of m, and points far apart: whatever the batch solves is what each system alone gives,
// and neighbouring points mostly stay together to the end.
TEST_P(SolveLayerBatch, SameSolutionsAsEachAloneOnLayerSystems) {
    std::mt19937 gen(20261216);
    std::uniform_real_distribution<float> log_m(-3.0f, 2.4f);
    int together = 0;
    int neighbours = 0;
    for (int structure = 0; structure < 200; ++structure) {
        const RandomStructure s = random_structure(gen);
        for (int batch = 0; batch < 4; ++batch) {
            float m[kBatchSystems];
            neighbouring_points(std::pow(10.0f, log_m(gen)), 0.1f, m);
            together += solved_count(s, m, "neighbours", GetParam());
            neighbours += kBatchSystems;
            for (float& value : m) value = std::pow(10.0f, log_m(gen));
            solved_count(s, m, "far apart", GetParam());
        }
    }
    EXPECT_GT(together, neighbours / 2);
}

// A NaN, an infinity, a zero column (a singular matrix) in one system each: those leave the
// batch (the elimination alone gives them up as well), and the others are still solved.
TEST_P(SolveLayerBatch, SystemsInTroubleLeaveTheOthersGoOn) {
    RandomStructure s;
    s.nl = 5;
    const float e[] = {5000, 2000, 500, 200, 50}, pr[] = {0.35f, 0.35f, 0.4f, 0.4f, 0.45f};
    const float h[] = {100, 150, 200, 300};
    for (int i = 1; i <= 5; ++i) {
        s.E(i) = e[i - 1];
        s.PR(i) = pr[i - 1];
        if (i < 5) s.H(i) = h[i - 1];
    }
    s.radius = 126.15663f;
    for (const float low : {3.0f, 40.0f}) {
        float m[kBatchSystems];
        neighbouring_points(low, 0.01f, m);
        Eight<18> eight = layer_systems<18>(s, m);
        ASSERT_EQ(expect_batch_as_alone(eight, "as assembled", GetParam()).together, 0xffu) << "m from " << low;

        eight.set(2, 7, 9, std::numeric_limits<float>::quiet_NaN());
        eight.set(4, 11, 3, std::numeric_limits<float>::infinity());
        for (int r = 0; r < 18; ++r) eight.set(6, r, 5, 0.0f);
        const Solved solved = expect_batch_as_alone(eight, "in trouble", GetParam());
        EXPECT_EQ(solved.together, 0xffu & ~(1u << 2 | 1u << 4 | 1u << 6)) << "m from " << low;
        EXPECT_EQ(solved.alone, solved.together);
    }
}

// Random systems, with pivot ties and exact zeros, some with an infinity or NaN somewhere:
// one of them copied into five or six places anywhere in the batch, unrelated ones in the
// others. The systems part ways at once and the batch goes on with the most of them, the
// copies: it solves them exactly when the elimination alone solves their system.
TEST_P(SolveLayerBatch, UnrelatedSystemsPartWays) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_int_distribution<int> place(0, 10);
    std::uniform_int_distribution<std::uint32_t> subset(0, 255);
    std::uniform_real_distribution<float> wide(-1.0f, 1.0f);
    std::bernoulli_distribution sparse(0.35);
    const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    int copies_solved = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::uint32_t copies = 0;
        while (std::popcount(copies) < 5 || std::popcount(copies) > 6) copies = subset(gen);
        Eight<10> eight;
        const bool ties = trial % 2 == 0;
        float copied[10][11];
        for (int k = -1; k < kBatchSystems; ++k) {  // k = -1: the system copied
            if (k >= 0 && (copies >> k & 1) != 0) continue;
            float a[10][11];
            for (int r = 0; r < 10; ++r) {
                for (int c = 0; c < 10; ++c) a[r][c] = sparse(gen) ? 0.0f : ties ? float(small(gen)) : wide(gen);
                a[r][10] = r == 0 ? 1.0f : float(small(gen));
            }
            if (trial % 3 == 2) a[place(gen) % 10][place(gen)] = special[trial / 3 % 2];
            for (int j = 0; j < kBatchSystems; ++j) {
                if (k == -1 ? (copies >> j & 1) == 0 : j != k) continue;
                for (int r = 0; r < 10; ++r) {
                    for (int c = 0; c < 11; ++c) eight.set(j, r, c, a[r][c]);
                }
            }
            if (k == -1) std::copy(&a[0][0], &a[0][0] + 10 * 11, &copied[0][0]);
        }
        const Solved solved = expect_batch_as_alone(eight, "unrelated", GetParam());
        const int a_copy = std::countr_zero(copies);
        EXPECT_EQ(solved.together & copies, (solved.alone >> a_copy & 1) != 0 ? copies : 0u)
            << "trial " << trial << ", copies at " << copies;
        copies_solved += int(solved.together >> a_copy & 1);
    }
    EXPECT_GT(copies_solved, 100) << "too few regular systems to say anything";
}

// The eight systems assembled at once are, lane by lane and bit by bit (the sign of a zero
// included), the systems assembled one at a time: random structures, m from 1e-4 to 2000
// (past the cap on the decay's exponent), and a Poisson's ratio of -0.
TEST(AssembleEightLayerSystems, EachLaneIsTheSystemOfItsM) {
    std::mt19937 gen(1218);
    std::uniform_real_distribution<float> log_m(-4.0f, 3.3f);
    for (int structure = 0; structure < 300; ++structure) {
        RandomStructure s = random_structure(gen);
        if (structure % 10 == 0) s.PR(1 + structure / 10 % s.nl) = -0.0f;
        float m[kBatchSystems];
        for (float& value : m) value = std::pow(10.0f, log_m(gen));
        const int n = 4 * s.nl - 2;
        std::uint32_t one[kBatchSystems][22][22] = {};
        bool put_one[22][22] = {};
        for (int k = 0; k < kBatchSystems; ++k) {
            InterfaceTerms terms;
            interface_terms(m[k], s.PR, s.E, s.nl, s.H, s.radius, terms);
            assemble_layer_system(m[k], s.PR, s.nl, terms, [&](int r, int c, float v) {
                one[k][r][c] = std::bit_cast<std::uint32_t>(v);
                put_one[r][c] = true;
            });
        }
        bool put_eight[22][22] = {};
        assemble_eight_layer_systems(m, s.PR, s.E, s.nl, s.H, s.radius, [&](int r, int c, const EightFloats& v) {
            put_eight[r][c] = true;
            for (int k = 0; k < kBatchSystems; ++k) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(v[k]), one[k][r][c])
                    << "structure " << structure << " row " << r << " column " << c << " m " << m[k];
            }
        });
        for (int r = 1; r <= n; ++r) {
            for (int c = 1; c <= n; ++c) EXPECT_EQ(put_eight[r][c], put_one[r][c]) << r << ", " << c;
        }
    }
}
