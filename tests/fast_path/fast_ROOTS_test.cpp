#include "fast_ROOTS.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ROOTS.hpp"

using namespace terl::classic;

namespace {

void expect_same_lists(float rho, int mode) {
    BreakPoints sorted("bp"), merged("bp");
    ROOTS(rho, sorted, mode);
    fast_ROOTS(rho, merged, mode);
    for (int k = 1; k <= kBreakPoints; ++k) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(merged(k)), std::bit_cast<std::uint32_t>(sorted(k)))
            << "rho " << rho << " mode " << mode << " slot " << k;
    }
}

}  // namespace

// Merging gives the sorted lists bit for bit: offsets where the two sets of zeros coincide
// (0, 1), interleave (2, 100, random), or overflow to infinity (a tiny rho).
TEST(FastRoots, SameBreakPointsAsTheSort) {
    std::vector<float> rhos = {0.0f, 1.0f, 2.0f, 0.5f, 100.0f, 1e4f, 1e-3f, 1e-37f,
                               std::numeric_limits<float>::denorm_min()};
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> log_rho(-4.0f, 4.0f);
    for (int i = 0; i < 200; ++i) rhos.push_back(std::pow(10.0f, log_rho(gen)));
    for (float rho : rhos) {
        for (int mode : {1, 2}) expect_same_lists(rho, mode);
    }
}
