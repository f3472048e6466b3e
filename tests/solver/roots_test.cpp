/*
 * Builds the Bessel zero tables, the break-point lists made from them and the sort on its own, and
 * compares each with independently known results. The zero tables are held against Newton-refined
 * zeros from the reference functions. The lists go through list_for, which turns the 1-based table
 * into a 0-based vector, so bp[k] in a test is entry k + 1. Some entries are compared exactly with
 * hand-derived values, and the general properties are then checked over a wider range of offsets.
 */
#include "ROOTS.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "reference_math.hpp"

using namespace terl::classic;

namespace {

// Held as a float and widened in mcmahon, so expected values carry this rounded pi and are rounded
// to float only once more; the exact comparisons of list ends depend on that.
constexpr float kPi = 3.1415927f;

// McMahon's leading term (k - shift) * pi in single precision.
float mcmahon(int k, double shift) { return float((double(k) - shift) * double(kPi)); }

std::vector<float> list_for(float rho, int mode) {
    BreakPoints bp("bp");
    ROOTS(rho, bp, mode);
    std::vector<float> out;
    for (int k = 1; k <= kBreakPoints; ++k) out.push_back(bp(k));
    return out;
}

// The first tabulated zeros agree with zeros found by Newton's method on the reference
// Bessel functions; McMahon's leading term lies below the zeros of J0 and above those of J1.
TEST(Besrot, ZeroTablesAgreeWithIndependentZeros) {
    BesselZeros zj0("zj0");
    BesselZeros zj1("zj1");
    BESROT(zj0, zj1);
    for (int k = 1; k <= kBesselZeros; ++k) {
        const double exact = double(reference::bessel_zero(0, (k - 0.25L) * reference::kPi + 0.125L / k));
        if (k <= 30) {
            EXPECT_NEAR(zj0(k), exact, 1e-6 * exact) << "zj0(" << k << ")";
        } else {
            // From entry 31 the table is expected to hold only the leading term, which falls short
            // by about 1/(8b) with b = (k - 0.25) pi. At k = 31, b = 96.604 and the gap is 0.0013,
            // inside the 0.002 bound; it shrinks as k grows.
            EXPECT_LT(zj0(k), exact) << "zj0(" << k << ")";
            EXPECT_GT(zj0(k), exact - 2e-3) << "zj0(" << k << ")";
        }
    }
    EXPECT_EQ(zj1(1), 0.0f);
    // Entry 1 is the zero at the origin, so positive zeros start at entry 2: the guess 1.25 pi =
    // 3.927 converges to 3.8317.
    for (int k = 2; k <= kBesselZeros; ++k) {
        const double exact = double(reference::bessel_zero(1, (k - 0.75L) * reference::kPi));
        if (k <= 5) {
            EXPECT_NEAR(zj1(k), exact, 5e-4) << "zj1(" << k << ")";  // three decimals
        } else {
            // Here the leading term is too large by about 3/(8b). The worst case is k = 6: b =
            // 5.25 pi = 16.493, a gap of 0.0227 against the bound 0.025.
            EXPECT_GT(zj1(k), exact) << "zj1(" << k << ")";
            EXPECT_LT(zj1(k), exact + 0.025) << "zj1(" << k << ")";
        }
    }
}

// Beginnings (and some ends) of the lists, worked out by hand from the zero tables.
TEST(Roots, ListBeginningsAndEnds) {
    // Mode 1 merges J0 zeros divided by rho with undivided J1 zeros; mode 2 takes J1 zeros for
    // both sets. For rho = 2 in mode 1, 2.4048/2 = 1.202 and 5.5201/2 = 2.760 come before 3.832.
    // Rho = 0 expects the same values as rho = 1, with no division.
    const struct {
        float rho;
        int mode;
        std::vector<float> begins;
        std::vector<float> ends;
    } cases[] = {
        {1.0f, 1,
         {0.0f, 2.4048256f, 3.832f, 5.5200781f, 7.016f, 8.6537279f, 10.173f, 11.791534f, 13.324f,
          14.930918f, mcmahon(6, 0.75), 18.071064f},
         {mcmahon(79, 0.25), mcmahon(80, 0.75), mcmahon(80, 0.25)}},
        {0.0f, 1,
         {0.0f, 2.4048256f, 3.832f, 5.5200781f, 7.016f, 8.6537279f, 10.173f, 11.791534f, 13.324f,
          14.930918f, mcmahon(6, 0.75), 18.071064f},
         {mcmahon(79, 0.25), mcmahon(80, 0.75), mcmahon(80, 0.25)}},
        {2.0f, 1,
         {0.0f, 2.4048256f / 2, 5.5200781f / 2, 3.832f, 8.6537279f / 2, 11.791534f / 2, 7.016f},
         {mcmahon(78, 0.75), mcmahon(79, 0.75), mcmahon(80, 0.75)}},
        {100.0f, 1,
         {0.0f, 2.4048256f / 100, 5.5200781f / 100, 8.6537279f / 100, 11.791534f / 100},
         {mcmahon(78, 0.75), mcmahon(79, 0.75), mcmahon(80, 0.75)}},
        {2.0f, 2, {0.0f, 3.832f / 2, 7.016f / 2, 3.832f, 10.173f / 2, 13.324f / 2, 7.016f}, {}},
        {0.0f, 2, {0.0f, 3.832f, 3.832f, 7.016f, 7.016f, 10.173f, 10.173f}, {}},
        {1.0f, 2, {0.0f, 3.832f, 3.832f, 7.016f, 7.016f, 10.173f, 10.173f}, {}},
        {100.0f, 2, {0.0f, 3.832f / 100, 7.016f / 100, 10.173f / 100, 13.324f / 100}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<float> bp = list_for(c.rho, c.mode);
        for (std::size_t k = 0; k < c.begins.size(); ++k) {
            EXPECT_EQ(bp[k], c.begins[k]) << "mode " << c.mode << " rho " << c.rho << " bp(" << k + 1 << ")";
        }
        for (std::size_t k = 0; k < c.ends.size(); ++k) {
            // Aligns the expected tail with the end of the list; an empty tail skips this loop.
            const std::size_t at = bp.size() - c.ends.size() + k;
            EXPECT_EQ(bp[at], c.ends[k]) << "mode " << c.mode << " rho " << c.rho << " bp(" << at + 1 << ")";
        }
    }
}

// What the integrator relies on, for offsets from the axis to far outside the load.
TEST(Roots, OneZeroAscendingFiniteEnd) {
    for (float rho : {0.0f, 1e-3f, 0.5f, 1.0f, 1.2345f, 2.0f, 7.3f, 100.0f, 1e4f}) {
        for (int mode : {1, 2}) {
            const std::vector<float> bp = list_for(rho, mode);
            int zeros = 0;
            for (float v : bp) zeros += v == 0.0f ? 1 : 0;
            // In mode 2 both sets come from a table that starts with 0, yet the list must hold
            // that value once.
            EXPECT_EQ(zeros, 1) << "mode " << mode << " rho " << rho;
            EXPECT_EQ(bp[0], 0.0f) << "mode " << mode << " rho " << rho;
            for (std::size_t k = 1; k < bp.size(); ++k) {
                // Equality is allowed because coinciding sets repeat values, such as 3.832 twice
                // for rho = 1 in mode 2.
                EXPECT_LE(bp[k - 1], bp[k]) << "mode " << mode << " rho " << rho << " at " << k + 1;
            }
            EXPECT_TRUE(std::isfinite(bp[159])) << "mode " << mode << " rho " << rho;
            EXPECT_GE(bp[159], bp[158]) << "mode " << mode << " rho " << rho;
            // The tightest lists, such as rho = 2 in mode 1, have 78.25 pi = 245.83 here.
            EXPECT_GT(bp[158], 245.0f) << "mode " << mode << " rho " << rho;  // beyond any truncation
        }
    }
}

TEST(Bubbl, SortsInPlace) {
    const struct {
        const char* name;
        std::vector<float> values;
        int nvals;
    } cases[] = {
        {"ascending", {}, kBreakPoints},
        {"descending", {}, kBreakPoints},
        {"with repeats and negatives", {3, -1, 3, 0, -7.5f, 2, 2, -1}, 8},
        {"prefix only", {5, 4, 3, 2, 1, 0}, 4},
        {"one value", {9, 1}, 1},
        {"no values", {9, 1}, 0},
    };
    // Copied by value because the two generated cases fill in their empty value lists below.
    for (auto c : cases) {
        if (c.values.empty()) {
            for (int k = 1; k <= kBreakPoints; ++k) {
                // The first letter of the name picks the sequence: 0.5 upwards in steps of 0.5, or
                // 198.75 downwards in steps of 1.25.
                c.values.push_back(c.name[0] == 'a' ? 0.5f * k : 200.0f - 1.25f * k);
            }
        }
        BreakPoints vals("vals");
        for (std::size_t k = 0; k < c.values.size(); ++k) vals(int(k) + 1) = c.values[k];

        BUBBL(vals, c.nvals);

        std::vector<float> expected = c.values;
        // Only the first nvals entries may move: {5, 4, 3, 2, 1, 0} with nvals = 4 becomes {2, 3,
        // 4, 5, 1, 0}, and the loop below checks the untouched tail too.
        std::sort(expected.begin(), expected.begin() + std::max(c.nvals, 0));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(vals(int(k) + 1), expected[k]) << c.name << " at " << k + 1;
        }
    }
}

}  // namespace
