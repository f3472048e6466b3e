// FINAL keeps all of its work storage in the fixed tables of its evaluator, allocated once
// with it: a call allocates nothing. Every operator new of this test program is counted while
// a call runs.

#include <gtest/gtest.h>

#include <cstdio>

#include "FINAL.hpp"
#include "final_console_lines.hpp"
#include "point_evaluator.hpp"
#include "allocation_counter.hpp"
#include "reference_math.hpp"

using namespace terl::classic;

namespace {

TEST(FinalAllocation, CallAllocatesNothing) {
    GaussTable XG("XG"), WG("WG");
    GaussCounts NG("NG");
    reference::fill_gauss_table(10, XG, WG, NG);
    LayerTable E("E"), PR("PR"), H("H");
    ResultTable RES("RES");
    const float moduli[] = {3000, 300, 50};
    const float ratios[] = {0.35f, 0.35f, 0.40f};
    for (int i = 1; i <= 3; ++i) {
        E(i) = moduli[i - 1];
        PR(i) = ratios[i - 1];
    }
    H(1) = 100;
    H(2) = 250;
    const int nl = 3, bond = 2;
    const float radius = 126.15663f, q = 0.8f;

    program_evaluator();  // its storage comes with it, before the first call
    testing::internal::CaptureStdout();
    const struct {
        float z, r;
        int lay;
    } points[] = {{0, 0, 1}, {100, 155, 1}, {100, 155, 2}, {1.5e5f, 3e4f, 3}};
    long counted[4] = {};
    int row = 0;
    for (const auto& p : points) {
        const long before = allocation_count();
        ++row;
        FINAL(p.z, p.r, p.lay, nl, E, PR, H, radius, q, XG, WG, NG, bond, row, RES);
        counted[row - 1] = allocation_count() - before;
    }
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(counted[k], 0) << "call " << k + 1;
}

}  // namespace
