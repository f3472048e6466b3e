#include "field_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace terl::classic;

// Expected texts written out by hand from the field rules.
struct FixedCase {
    float value;
    int width;
    int decimals;
    const char* expected;
};

TEST(FieldFormat, FixedWidthDecimals) {
    const FixedCase cases[] = {
        {3000.0f, 8, 2, " 3000.00"},
        {50.0f, 8, 2, "   50.00"},
        {0.35f, 4, 2, "0.35"},
        {-0.5f, 4, 2, "-.50"},        // no room for the leading zero
        {0.0f, 4, 2, "0.00"},
        {-0.0f, 4, 2, "0.00"},        // negative zero is a zero
        {9.99f, 4, 2, "9.99"},
        {9.996f, 4, 2, "****"},       // rounds to 10.00
        {-0.99f, 4, 2, "-.99"},
        {-0.996f, 4, 2, "****"},
        {99999.99f, 8, 2, "99999.99"},
        {100000.0f, 8, 2, "********"},
        {-9999.99f, 8, 2, "-9999.99"},
        {-10000.0f, 8, 2, "********"},
        {9999.99f, 7, 2, "9999.99"},
        {10000.0f, 7, 2, "*******"},
        {-999.99f, 7, 2, "-999.99"},
        {-1000.0f, 7, 2, "*******"},
        {155.0f, 7, 2, " 155.00"},
        {0.004f, 8, 2, "    0.00"},
        {-0.004f, 8, 2, "   -0.00"},
        {std::numeric_limits<float>::quiet_NaN(), 8, 2, "********"},
        {std::numeric_limits<float>::infinity(), 4, 2, "****"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_fixed(c.value, c.width, c.decimals), c.expected)
            << c.value << " in " << c.width << "." << c.decimals;
    }
}

TEST(FieldFormat, Exponent11_4) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {-0.00123f, "-0.1230E-02"},
        {250.0f, " 0.2500E+03"},
        {0.0f, " 0.0000E+00"},
        {-0.0f, " 0.0000E+00"},
        {1.0f, " 0.1000E+01"},
        {0.99996f, " 0.1000E+01"},       // rounding carries into the exponent
        {-123456.0f, "-0.1235E+06"},
        {3.4028235e38f, " 0.3403E+39"},  // largest float
        {1.4e-45f, " 0.1401E-44"},       // smallest subnormal
        {1.1754944e-38f, " 0.1175E-37"},
        {std::numeric_limits<float>::quiet_NaN(), "***********"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_exponent(c.value), c.expected) << c.value;
}

TEST(FieldFormat, IntegerWidth3) {
    EXPECT_EQ(format_integer(3, 3), "  3");
    EXPECT_EQ(format_integer(-12, 3), "-12");
    EXPECT_EQ(format_integer(999, 3), "999");
    EXPECT_EQ(format_integer(1000, 3), "***");
    EXPECT_EQ(format_integer(-100, 3), "***");
}

TEST(FieldFormat, FreeFormatReal) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {40.0f, "   40.00000    "},
        {0.0f, "  0.0000000E+00"},
        {-0.5f, " -0.5000000    "},
        {0.1f, "  0.1000000    "},
        {0.099999994f, "  0.9999999E-01"},
        {1.0f, "   1.000000    "},
        {1234567.0f, "   1234567.    "},
        {9999999.0f, "   9999999.    "},
        {10000000.0f, "  0.1000000E+08"},
        {123456789.0f, "  0.1234568E+09"},
        {-2.5e-5f, " -0.2500000E-04"},
        {155.0f, "   155.0000    "},
        {-310.0f, "  -310.0000    "},
    };
    for (const auto& c : cases) EXPECT_EQ(format_free_real(c.value), c.expected) << c.value;
}

// The free-format field straight from glibc: "%.6E" gives the rounded exponent and digits,
// "%#.*f" the fixed form, both on the exact binary value.
std::string free_real_by_glibc(float value) {
    if (!std::isfinite(value)) return std::string(15, '*');
    if (value == 0.0f) return "  0.0000000E+00";
    const double magnitude = std::fabs(static_cast<double>(value));
    const char* sign = value < 0.0f ? "-" : "";
    char e_form[32];
    std::snprintf(e_form, sizeof e_form, "%.6E", magnitude);  // d.ddddddE+xx
    const int exponent = std::atoi(e_form + 9);
    char body[48];
    char field[64];
    if (exponent >= -1 && exponent <= 6) {
        std::snprintf(body, sizeof body, "%s%#.*f", sign, 6 - exponent, magnitude);
        std::snprintf(field, sizeof field, "%11s    ", body);
    } else {
        std::snprintf(body, sizeof body, "%s0.%c%.6sE%+03d", sign, e_form[0], e_form + 2,
                      exponent + 1);
        std::snprintf(field, sizeof field, "%15s", body);
    }
    return field;
}

// Checks a run of floats against glibc, reporting the first few differences by bit pattern.
class FreeRealChecker {
public:
    void check(float value) {
        const std::string got = format_free_real(value);
        const std::string want = free_real_by_glibc(value);
        ++checked_;
        if (got == want) return;
        if (++failures_ <= 10) {
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value)
                          << std::dec << " (" << value << "): got \"" << got << "\", glibc \""
                          << want << "\"";
        }
    }
    // Every float from `count` steps below `centre` to `count` steps above it.
    void check_around(float centre, int count) {
        float value = centre;
        for (int i = 0; i < count; ++i) value = std::nextafter(value, -INFINITY);
        for (int i = 0; i <= 2 * count; ++i) {
            check(value);
            check(-value);
            value = std::nextafter(value, INFINITY);
        }
    }
    long failures() const { return failures_; }
    long checked() const { return checked_; }

private:
    long failures_ = 0;
    long checked_ = 0;
};

// Rounding edges worked out by hand; glibc must agree with each as well.
TEST(FieldFormat, FreeFormatRealRoundingEdges) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {1234567.5f, "   1234568.    "},        // exact tie, to the even digit
        {1234568.5f, "   1234568.    "},        // exact tie, to the even digit
        {-1234567.5f, "  -1234568.    "},
        {8388607.5f, "   8388608.    "},        // 2^23 - 1/2
        {10000005.0f, "  0.1000000E+08"},       // 1000000.5 x 10: tie, down to even
        {10000015.0f, "  0.1000002E+08"},       // tie, up to even
        {9999999.5f, "  0.1000000E+08"},        // the literal is the float 10 000 000
        {0.09999999f, "  0.9999999E-01"},       // the float is 0.0999999866
        {1e-5f, "  0.1000000E-04"},             // 9.99999975e-6 carries into 1e-5
        {1e11f, "  0.1000000E+12"},             // 99 999 997 952 carries into 1e11
        {-0.0f, "  0.0000000E+00"},
        {1.17549435e-38f, "  0.1175494E-37"},   // smallest normal
        {1.17549421e-38f, "  0.1175494E-37"},   // largest subnormal
        {1.4e-45f, "  0.1401298E-44"},          // smallest subnormal
        {3.40282347e38f, "  0.3402823E+39"},    // largest float
        {-3.40282347e38f, " -0.3402823E+39"},
        {std::numeric_limits<float>::infinity(), "***************"},
        {-std::numeric_limits<float>::infinity(), "***************"},
        {std::numeric_limits<float>::quiet_NaN(), "***************"},
        {0.35f, "  0.3500000    "},
        {-0.000123f, " -0.1230000E-03"},
        {0.12345675f, "  0.1234567    "},       // the float is 0.1234567463: below the tie
        {99999.99f, "   99999.99    "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_free_real(c.value), c.expected) << c.value;
        EXPECT_EQ(free_real_by_glibc(c.value), c.expected) << c.value;
        // The buffer form writes the 15 columns and nothing past them.
        char field[16];
        std::memset(field, '#', sizeof field);
        write_free_real(c.value, field);
        EXPECT_EQ(std::string(field, 15), c.expected) << c.value;
        EXPECT_EQ(field[15], '#') << c.value;
    }
}

// Near every power of ten a float can reach, and near the edges of the fixed form: the
// float nearest 10^n and its neighbours, of both signs.
TEST(FieldFormat, FreeFormatRealNearPowersOfTen) {
    FreeRealChecker checker;
    for (int n = -45; n <= 38; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", n);
        const float nearest = std::strtof(text, nullptr);
        if (nearest != 0.0f && std::isfinite(nearest)) checker.check_around(nearest, 64);
    }
    for (float v : {0.1f, 1e7f, 9999999.0f, 0.099999994f, 1e6f, 8388608.0f, 16777216.0f,
                    std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min()}) {
        checker.check_around(v, 64);
    }
    EXPECT_EQ(checker.failures(), 0) << "of " << checker.checked();
}

// Every float in a few narrow ranges where ties and carries are dense: around 2^23 (halves),
// 10^7 (ties at ...5), 0.1 and 1 (the fixed form's edges) and 10^6.
TEST(FieldFormat, FreeFormatRealEveryFloatInNarrowRanges) {
    FreeRealChecker checker;
    for (float centre : {8388608.0f, 1e7f, 0.1f, 1.0f, 1e6f}) checker.check_around(centre, 50000);
    EXPECT_EQ(checker.checked(), 5L * 2 * 100001);
    EXPECT_EQ(checker.failures(), 0) << "of " << checker.checked();
}

// Pseudo-random bit patterns (fixed seed): every exponent, both signs, NaNs and subnormals,
// then as many again drawn from the exponents of ordinary results.
TEST(FieldFormat, FreeFormatRealRandomBitPatterns) {
    FreeRealChecker checker;
    std::mt19937 random(20240611u);
    for (int i = 0; i < 1000000; ++i) checker.check(std::bit_cast<float>(std::uint32_t(random())));
    std::uniform_int_distribution<std::uint32_t> biased(127 - 40, 127 + 40);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint32_t bits = (random() & 0x807fffffu) | (biased(random) << 23);
        checker.check(std::bit_cast<float>(bits));
    }
    EXPECT_EQ(checker.failures(), 0) << "of " << checker.checked();
}
