/*
 * Checks the eight-lane Bessel routine against scalar BESS, bit for bit, for orders 0 and 1. Each
 * round fills one batch of arguments, runs it through the instruction set under test, then
 * recomputes every lane alone through bess and compares the two in expect_same.
 */
#include "fast_BESS.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "BESS.hpp"

using namespace terl::classic;

namespace {

float bess(float x, int order) {
    float value = 0.0f;
    BESS(x, value, order);
    return value;
}

// Same bits as BESS, NaN as NaN.
void expect_same(float got, float want, float x, int order) {
    // The reference decides the branch: NaN payloads may differ, but a NaN where BESS gives a
    // number still fails the bit comparison.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << "J" << order << "(" << x << ")";
    } else {
        // Comparing bits also tells -0.0 from 0.0, which == on floats would accept as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
            << "J" << order << "(" << x << "): " << got << " against " << want;
    }
}

}  // namespace

class FastBESS : public testing::TestWithParam<InstructionSet> {};

// Eight arguments at a time, each with a series of its own length (or none: beyond 30, NaN,
// infinite), must give what BESS gives for each alone.
TEST_P(FastBESS, EightAtOnceAsEachAlone) {
    if (!has_instruction_set(GetParam())) GTEST_SKIP() << "this processor lacks this instruction set";
    // Seeded afresh in each instance, so every instruction set meets the same arguments.
    std::mt19937 gen(1216);
    std::uniform_real_distribution<float> small(0.0f, 1.0f);
    std::uniform_real_distribution<float> wide(0.0f, 31.0f);
    std::uniform_int_distribution<std::uint32_t> bits;
    const float specials[] = {0.0f, -0.0f, 1e-30f, 1e-45f, 29.999998f, 30.0f, 30.000002f, 1e6f,
                              __builtin_inff(), __builtin_nanf(""), -1.5f, -30.0f};
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        float x[kBesselLanes];
        for (float& v : x) {
            // One source fills all the lanes of a round; in case 2, NaN, infinity and ordinary
            // values can therefore share a batch.
            switch (round % 4) {
                case 0: v = small(gen); break;
                case 1: v = wide(gen); break;
                case 2: v = specials[gen() % std::size(specials)]; break;
                default: v = std::bit_cast<float>(bits(gen) & 0x41ffffffu); break;  // 0 to 32, all scales
            }
        }
        for (int order : {0, 1}) {
            float value[kBesselLanes];
            fast_BESS_eight(x, value, order, GetParam());
            for (int k = 0; k < kBesselLanes; ++k) {
                expect_same(value[k], bess(x[k], order), x[k], order);
                ++compared;
            }
        }
        // EXPECT failures do not stop the test, so this ends it after the first bad round; the
        // count below then usually fails too.
        if (HasFailure()) break;
    }
    EXPECT_EQ(compared, 20000 * 2 * kBesselLanes);
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, FastBESS,
                         testing::Values(InstructionSet::kSse2, InstructionSet::kAvx2, InstructionSet::kAvx512,
                                         InstructionSet::kPortable));
