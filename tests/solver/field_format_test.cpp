/*
 * Checks the text each number formatter returns against literal strings, blanks included, so a
 * change in padding, sign, rounding or overflow shows up as a mismatch. The tables pair values on
 * either side of a limit, where the layout changes or the field fills with asterisks.
 */
#include "field_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Expected texts written out by hand from the field rules.
struct FixedCase {
    float value;
    // Total characters, with sign and decimal point counted; a value that does not fit gives this
    // many asterisks.
    int width;
    int decimals;
    const char* expected;
};

// Whether a value fits is decided after rounding: -0.996 becomes -1.00, five characters with no
// leading zero to drop, so width 4 overflows. A negative value that rounds to zero keeps its sign,
// unlike negative zero itself.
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

// The mantissa lies from 0.1 up to 1 with four decimals, so 250 is 0.2500 times 10^3. The smallest
// subnormal is stored as about 1.4013e-45, hence 0.1401E-44.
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

// The minus sign takes a place, so -100 needs four characters and overflows where 999 fits.
TEST(FieldFormat, IntegerWidth3) {
    EXPECT_EQ(format_integer(3, 3), "  3");
    EXPECT_EQ(format_integer(-12, 3), "-12");
    EXPECT_EQ(format_integer(999, 3), "999");
    EXPECT_EQ(format_integer(1000, 3), "***");
    EXPECT_EQ(format_integer(-100, 3), "***");
}

// Every field has 15 characters and seven significant digits. Magnitudes from 0.1 to below 10^7
// are written plainly, with four blanks where the exponent would stand; zero and the rest take the
// exponent form. 0.099999994f is the float just below 0.1f, so it tests that switch.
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
