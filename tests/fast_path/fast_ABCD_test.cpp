#include "fast_ABCD.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include <unistd.h>

#include "ABCD.hpp"
#include "FINAL.hpp"
#include "final_console_lines.hpp"
#include "point_evaluator.hpp"
#include "random_structure.hpp"

using namespace terl::classic;

// The fast constants are those of ABCD, value for value, over the whole range of m that
// the integration meets (near 0 up to past 250) on random structures of 2 to 5 layers,
// computed alone or two at once.
TEST(FastABCD, SameConstantsAsABCDOnRandomStructures) {
    std::mt19937 gen(20261215);
    std::uniform_real_distribution<float> log_m(-4.0f, 2.4f);
    const int bond = 2;
    int compared = 0;
    for (int structure = 0; structure < 300; ++structure) {
        const RandomStructure s = random_structure(gen);
        float previous_m = std::pow(10.0f, log_m(gen));
        for (int k = 0; k < 40; ++k) {
            const float m = std::pow(10.0f, log_m(gen));
            LayerConstants A("A"), B("B"), C("C"), D("D");
            ABCD(m, s.PR, s.E, s.nl, s.H, s.radius, A, B, C, D, bond);
            // Alone, and two at once with the m before (or m itself, the first time).
            LayerConstantsAtM fast, paired, partner;
            fast_ABCD(m, s.PR, s.E, s.nl, s.H, s.radius, fast, bond);
            fast_ABCD_two(previous_m, m, s.PR, s.E, s.nl, s.H, s.radius, partner, paired, bond);
            previous_m = m;
            for (const LayerConstantsAtM* got : {&fast, &paired}) {
                for (int i = 1; i <= s.nl; ++i) {
                    ASSERT_EQ(got->A[i - 1], A(i)) << "layer " << i << " m " << m << " NL " << s.nl;
                    ASSERT_EQ(got->B[i - 1], B(i)) << "layer " << i << " m " << m << " NL " << s.nl;
                    ASSERT_EQ(got->C[i - 1], C(i)) << "layer " << i << " m " << m << " NL " << s.nl;
                    ASSERT_EQ(got->D[i - 1], D(i)) << "layer " << i << " m " << m << " NL " << s.nl;
                }
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 300 * 40);
}

// Eight at once, as the quadrature hands them over: neighbouring values of m (which share
// the steps of one elimination) and values far apart (which part ways and are solved two at
// a time); the constants are ABCD's all the same.
TEST(FastABCD, EightAtOnceSameAsABCD) {
    if (!fast_ABCD_eight_available()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 gen(1216);
    std::uniform_real_distribution<float> log_m(-4.0f, 2.4f);
    const int bond = 2;
    for (int structure = 0; structure < 150; ++structure) {
        const RandomStructure s = random_structure(gen);
        for (const bool neighbours : {true, false}) {
            float m[kBatchSystems];
            const float low = std::pow(10.0f, log_m(gen));
            for (int k = 0; k < kBatchSystems; ++k) {
                m[k] = neighbours ? low * (1.0f + 0.02f * float(k)) : std::pow(10.0f, log_m(gen));
            }
            LayerConstantsAtM got[kBatchSystems];
            LayerConstantsAtM* const out[kBatchSystems] = {&got[0], &got[1], &got[2], &got[3],
                                                          &got[4], &got[5], &got[6], &got[7]};
            fast_ABCD_eight(m, s.PR, s.E, s.nl, s.H, s.radius, out, bond);
            for (int k = 0; k < kBatchSystems; ++k) {
                LayerConstants A("A"), B("B"), C("C"), D("D");
                ABCD(m[k], s.PR, s.E, s.nl, s.H, s.radius, A, B, C, D, bond);
                for (int i = 1; i <= s.nl; ++i) {
                    ASSERT_EQ(got[k].A[i - 1], A(i)) << "layer " << i << " m " << m[k] << " NL " << s.nl;
                    ASSERT_EQ(got[k].B[i - 1], B(i)) << "layer " << i << " m " << m[k] << " NL " << s.nl;
                    ASSERT_EQ(got[k].C[i - 1], C(i)) << "layer " << i << " m " << m[k] << " NL " << s.nl;
                    ASSERT_EQ(got[k].D[i - 1], D(i)) << "layer " << i << " m " << m[k] << " NL " << s.nl;
                }
            }
        }
    }
}

// Remembered constants belong to one layer table: after a run on another table, a point
// gives exactly what it gave with nothing remembered, and the other table's result differs.
TEST(FastABCD, RememberedValuesFollowTheLayerTable) {
    GaussTable XG("XG"), WG("WG");
    GaussCounts NG("NG");
    // Three published 4-point Gauss-Legendre sets (abscissae 0.3399810436, 0.8611363116).
    for (int set = 1; set <= 3; ++set) {
        NG(set) = 4;
        XG(1, set) = -0.8611363116f, WG(1, set) = 0.3478548451f;
        XG(2, set) = -0.3399810436f, WG(2, set) = 0.6521451549f;
        XG(3, set) = 0.3399810436f, WG(3, set) = 0.6521451549f;
        XG(4, set) = 0.8611363116f, WG(4, set) = 0.3478548451f;
    }
    LayerTable E("E"), PR("PR"), H("H");
    E(1) = 3000, E(2) = 300, E(3) = 50;
    PR(1) = 0.35f, PR(2) = 0.35f, PR(3) = 0.4f;
    H(1) = 100, H(2) = 250;
    const int nl = 3, lay = 2, bond = 2, irow = 1;
    const float radius = 126.15662f, q = 0.8f, z = 200.0f, r = 50.0f;
    ResultTable fresh("RES"), other("RES"), again("RES");

    // FINAL's console lines go nowhere during the three calls.
    std::fflush(stdout);
    const int saved_stdout = dup(1);
    ASSERT_NE(std::freopen("/dev/null", "w", stdout), nullptr);
    program_evaluator().forget_cached_values();
    FINAL(z, r, lay, nl, E, PR, H, radius, q, XG, WG, NG, bond, irow, fresh);
    LayerTable stiffer = E;
    stiffer(2) = 600;
    FINAL(z, r, lay, nl, stiffer, PR, H, radius, q, XG, WG, NG, bond, irow, other);
    FINAL(z, r, lay, nl, E, PR, H, radius, q, XG, WG, NG, bond, irow, again);
    std::fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);

    for (int k = 1; k <= kResultColumns; ++k) EXPECT_EQ(again(irow, k), fresh(irow, k)) << k;
    EXPECT_NE(other(irow, 3), fresh(irow, 3));
}
