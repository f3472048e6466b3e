#include "kernels/quotient.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "kernels/dispatch.hpp"
#include "kernels/instruction_set.hpp"

using namespace terl::classic;

namespace {

bool same_float(float got, float expected) {
    return std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(expected) ||
           (std::isnan(got) && std::isnan(expected));
}

// The quotient of two floats taken through the reciprocal must round to the float that the
// double division gives: on random bit patterns of every kind (subnormals, huge, NaN,
// infinities), on quotients exactly halfway between two subnormals, and on entries made to
// put the quotient as near halfway between two floats as floats can (entry = pivot times a
// halfway point, rounded).
TEST(Quotient, OneAtATimeSameFloatAsTheDivision) {
    std::mt19937 gen(20261216);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    std::uniform_int_distribution<int> scale(-140, 120);
    const auto check = [](float entry, float pivot) {
        const float expected = float(double(entry) / double(pivot));
        float got;
        quotients(entry, double(pivot), 1.0 / double(pivot), got);
        ASSERT_TRUE(same_float(got, expected)) << entry << " / " << pivot << ": " << got << " instead of " << expected;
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

constexpr int kLanes = 8;
using EightFloats [[gnu::vector_size(kLanes * sizeof(float))]] = float;
using EightDoubles [[gnu::vector_size(kLanes * sizeof(double))]] = double;

// Eight quotients at once, as the batch takes them, compiled for each instruction set.
struct EightQuotients {
    template <InstructionSet>
    static void run(const float* entries, const double* pivots, const double* reciprocals, float* got) {
        EightFloats e;
        EightDoubles p;
        EightDoubles r;
        std::memcpy(&e, entries, sizeof e);
        std::memcpy(&p, pivots, sizeof p);
        std::memcpy(&r, reciprocals, sizeof r);
        EightFloats q;
        quotients(e, p, r, q);
        std::memcpy(got, &q, sizeof q);
    }
};

class EightQuotientsWith : public testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override {
        if (!has_instruction_set(GetParam())) GTEST_SKIP() << "this processor lacks this instruction set";
    }
};

}  // namespace

// The pivot row's entries divided in eight systems at once: each the float that the double
// division gives, on random bit patterns of every kind (zero, subnormal, huge, infinite,
// NaN), and on quotients exactly halfway between two subnormals (an odd pivot times an odd
// multiple of 2^-150), where the reciprocal's product may round the other way; some lanes
// inside the range of the reciprocal's shortcut, some outside.
TEST_P(EightQuotientsWith, SameFloatsAsTheDivision) {
    std::mt19937 gen(99);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_int_distribution<int> odd(0, 2047);
    std::uniform_int_distribution<int> scale(1, 100);
    for (int trial = 0; trial < 200000; ++trial) {
        float entries[kLanes];
        double pivots[kLanes];
        double reciprocals[kLanes];
        const bool all_inside = trial % 4 == 0;  // every fourth trial: the shortcut in every lane
        for (int k = 0; k < kLanes; ++k) {
            float pivot = 0.0f;
            while (pivot == 0.0f || (all_inside && (!std::isfinite(pivot) || std::abs(std::ilogb(pivot)) > 60))) {
                pivot = std::bit_cast<float>(bits(gen));  // never a zero pivot
            }
            switch (all_inside ? 3 : kind(gen)) {
                case 0: entries[k] = std::bit_cast<float>(bits(gen)); break;
                case 1: entries[k] = 0.0f; break;
                case 2: {
                    const int p = 2 * odd(gen) + 1;
                    const int b = scale(gen);
                    pivot = std::ldexp(float(p), b);
                    entries[k] = std::ldexp(float(p * (2 * odd(gen) + 1)), b - 150);
                    break;
                }
                default: entries[k] = pivot * float(1.0 + double(bits(gen)) / 4294967296.0); break;
            }
            pivots[k] = pivot;
            reciprocals[k] = 1.0 / pivots[k];
        }
        float got[kLanes];
        run_kernel<EightQuotients>(GetParam(), entries, pivots, reciprocals, got);
        for (int k = 0; k < kLanes; ++k) {
            const float want = float(double(entries[k]) / pivots[k]);
            ASSERT_TRUE(same_float(got[k], want))
                << entries[k] << " / " << pivots[k] << ": " << got[k] << " instead of " << want;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, EightQuotientsWith,
                         testing::Values(InstructionSet::kSse2, InstructionSet::kAvx2, InstructionSet::kAvx512,
                                         InstructionSet::kPortable),
                         [](const testing::TestParamInfo<InstructionSet>& set) {
                             switch (set.param) {
                                 case InstructionSet::kSse2: return "SSE2";
                                 case InstructionSet::kAvx2: return "AVX2";
                                 case InstructionSet::kPortable: return "Portable";
                                 default: return "AVX512";
                             }
                         });
