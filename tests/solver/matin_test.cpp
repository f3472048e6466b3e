#include "MATIN.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace terl::classic;

namespace {

// Column-major storage of an lda x cols block, every entry preset to a sentinel.
struct Block {
    int lda;
    std::vector<float> data;

    Block(int rows, int cols, float sentinel)
        : lda(rows), data(static_cast<std::size_t>(rows) * cols, sentinel) {}
    // A different value in every position, so that a moved entry shows as well.
    static Block distinct(int rows, int cols, float base) {
        Block b(rows, cols, 0.0f);
        for (std::size_t k = 0; k < b.data.size(); ++k) b.data[k] = base + float(k);
        return b;
    }
    float& at(int i, int j) { return data[static_cast<std::size_t>(j - 1) * lda + (i - 1)]; }
};

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The 2 x 2 cases with their hand-worked pivots (NL = 1 gives order 2). With these pivots
// every intermediate value is a short binary fraction except 1/3, so the results are exact.
struct TwoByTwo {
    const char* name;
    float a[2][2];
    float inverse[2][2];
    float solution[2];
};

const TwoByTwo kTwoByTwo[] = {
    // pivots (2,2) = 4, then (1,1) = -0.5
    {"ordinary", {{1, 2}, {3, 4}}, {{-2, 1}, {1.5f, -0.5f}}, {-2, 1.5f}},
    // pivots (2,1) = 3, then (2,2) = 2: row interchange, then column interchange at the end
    {"zero diagonal", {{0, 2}, {3, 0}}, {{0, 1.0f / 3.0f}, {0.5f, 0}}, {0, 0.5f}},
    // four equal magnitudes: (1,1) = 1 is met first and kept, then (2,2) = 2
    {"equal magnitudes", {{1, -1}, {1, 1}}, {{0.5f, 0.5f}, {-0.5f, 0.5f}}, {0.5f, -0.5f}},
    // three equal magnitudes: (1,2) = 3 is met first; worked by hand in single precision
    // this gives the correctly rounded -1/6, while the later tie (2,2) would leave
    // -0.16666666 (one unit lower in the last place).
    {"tie decides rounding", {{1, 3}, {3, 3}}, {{-0.5f, 0.5f}, {0.5f, -1.0f / 6.0f}}, {-0.5f, 0.5f}},
};

TEST(Matin, TwoByTwoInverseAndSolution) {
    for (const auto& c : kTwoByTwo) {
        Block a(2, 2, 0.0f);
        Block rhs(2, 1, 0.0f);
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 2; ++j) a.at(i, j) = c.a[i - 1][j - 1];
        }
        rhs.at(1, 1) = 1.0f;
        MATIN(1, a.data.data(), a.lda, rhs.data.data(), 1);
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 2; ++j) {
                EXPECT_EQ(a.at(i, j), c.inverse[i - 1][j - 1]) << c.name << " inverse " << i << "," << j;
            }
            EXPECT_EQ(rhs.at(i, 1), c.solution[i - 1]) << c.name << " solution " << i;
        }
    }
}

TEST(Matin, NoRightHandSideLeavesRhsAlone) {
    for (int nrhs : {0, -3}) {
        Block a(2, 2, 0.0f);
        a.at(1, 1) = 1;
        a.at(1, 2) = 2;
        a.at(2, 1) = 3;
        a.at(2, 2) = 4;
        Block rhs(2, 2, 7.25f);
        MATIN(1, a.data.data(), a.lda, rhs.data.data(), nrhs);
        EXPECT_EQ(a.at(1, 1), -2.0f);
        EXPECT_EQ(a.at(1, 2), 1.0f);
        EXPECT_EQ(a.at(2, 1), 1.5f);
        EXPECT_EQ(a.at(2, 2), -0.5f);
        for (float v : rhs.data) EXPECT_EQ(v, 7.25f) << "nrhs " << nrhs;
    }
}

// A 6 x 6 integer matrix with determinant 1 and zeros on its diagonal; its inverse (worked
// out in exact rational arithmetic) is an integer matrix.
const int kSix[6][6] = {
    {0, 0, 1, -1, -2, -1}, {1, -2, 2, -1, -2, -1}, {0, 1, 0, 2, 5, 7},
    {2, -3, 5, -2, -5, -1}, {2, -6, 3, -2, -2, -3}, {-1, 0, -5, 0, 3, -3},
};
const int kSixInverse[6][6] = {
    {-7, -53, -1, 23, 6, 4}, {-5, -49, -1, 20, 6, 3}, {-4, -44, -1, 17, 6, 2},
    {1, 24, 0, -10, -3, -2}, {-5, -53, -1, 21, 7, 3}, {4, 38, 1, -15, -5, -2},
};
// Two right-hand sides: kSix times (1, -2, 3, 0, 2, -1), and the first unit vector.
const int kSixRhs[6] = {0, 8, 1, 14, 22, -7};
const int kSixSolution[6] = {1, -2, 3, 0, 2, -1};

// With a leading dimension larger than the order (as from the layer-constant routine, which
// passes 350) only the leading block of amat and the first n rows of rhs are touched: the
// sentinels around them would win the pivot search if they were read.
TEST(Matin, LargerLeadingDimensionTouchesOnlyTheBlock) {
    const float kSentinel = 1.0e6f;
    for (int lda : {6, 7, 350}) {
        Block a = Block::distinct(lda, lda, kSentinel);
        Block rhs = Block::distinct(lda, 2, 2 * kSentinel);
        const Block a0 = a;
        const Block rhs0 = rhs;
        for (int i = 1; i <= 6; ++i) {
            for (int j = 1; j <= 6; ++j) a.at(i, j) = float(kSix[i - 1][j - 1]);
            rhs.at(i, 1) = float(kSixRhs[i - 1]);
            rhs.at(i, 2) = i == 1 ? 1.0f : 0.0f;
        }
        MATIN(2, a.data.data(), lda, rhs.data.data(), 2);
        for (int i = 1; i <= lda; ++i) {
            for (int j = 1; j <= lda; ++j) {
                if (i <= 6 && j <= 6) {
                    EXPECT_NEAR(a.at(i, j), kSixInverse[i - 1][j - 1], 1e-3) << "lda " << lda << " at " << i << "," << j;
                } else if (!same_bits(a.at(i, j), a0.data[static_cast<std::size_t>(j - 1) * lda + (i - 1)])) {
                    ADD_FAILURE() << "lda " << lda << ": amat(" << i << "," << j << ") changed";
                }
            }
            for (int c = 1; c <= 2; ++c) {
                if (i <= 6) {
                    const int expected = c == 1 ? kSixSolution[i - 1] : kSixInverse[i - 1][0];
                    EXPECT_NEAR(rhs.at(i, c), expected, 1e-3) << "lda " << lda << " rhs " << i << "," << c;
                } else if (!same_bits(rhs.at(i, c), rhs0.data[static_cast<std::size_t>(c - 1) * lda + (i - 1)])) {
                    ADD_FAILURE() << "lda " << lda << ": rhs(" << i << "," << c << ") changed";
                }
            }
        }
    }
}

// A singular matrix is not reported; the routine still returns and stays inside its block.
TEST(Matin, SingularMatrixStaysInsideTheBlock) {
    const float kSentinel = -3.5f;
    Block a(3, 3, kSentinel);
    Block rhs(3, 1, kSentinel);
    a.at(1, 1) = 1;
    a.at(1, 2) = 2;
    a.at(2, 1) = 2;
    a.at(2, 2) = 4;
    rhs.at(1, 1) = 1;
    rhs.at(2, 1) = 0;
    MATIN(1, a.data.data(), 3, rhs.data.data(), 1);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(same_bits(a.at(3, k), kSentinel)) << "amat(3," << k << ")";
        EXPECT_TRUE(same_bits(a.at(k, 3), kSentinel)) << "amat(" << k << ",3)";
    }
    EXPECT_TRUE(same_bits(rhs.at(3, 1), kSentinel));
}

}  // namespace
