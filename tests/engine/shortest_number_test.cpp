// The shortest-text fallback (for standard libraries without a floating-point to_chars) must
// write exactly what the standard library's to_chars writes.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <random>
#include <string>

#include "shortest_number.hpp"

namespace {

std::string standard_text(double value) {
    char buffer[64];
    // With no format or precision given, to_chars writes the shortest text that reads back as the
    // same double. It adds no terminating zero, so the string must end at result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TEST(ShortestNumber, WritesWhatToCharsWritesForTypicalValues) {
    // Both zeros, the smallest denormal 5e-324, the largest double, and 9007199254740993, which is
    // 2^53 + 1 and rounds to ...992 as a double.
    const double values[] = {0.0,    -0.0,   1.0,     -1.0,     0.35,     0.5,     4000.0,  1e5,
                             123000, 1e-4,   0.001,   1e-300,   1e300,    1e21,    1e22,    1e23,
                             2e-308, 5e-324, 1.7976931348623157e308,      0.1 + 0.2,        -2.5e-7,
                             126.2,  1.0 / 3.0, 12345678901234567890.0,   9007199254740993.0};
    for (double v : values) EXPECT_EQ(terl::detail::shortest_number(v), standard_text(v)) << v;
}

TEST(ShortestNumber, WritesWhatToCharsWritesForRandomBitPatterns) {
    std::mt19937_64 random(20261218);
    int checked = 0;
    while (checked < 40000) {
        // Random bits reach every sign and exponent. Infinities and NaNs are passed over
        // uncounted, so 40000 finite values really are compared.
        const double v = std::bit_cast<double>(random());
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(terl::detail::shortest_number(v), standard_text(v)) << v;
        ++checked;
    }
    // Values of everyday size, where the fixed form wins or ties.
    std::uniform_real_distribution<double> everyday(-1e6, 1e6);
    for (int i = 0; i < 20000; ++i) {
        // The remainder 0 to 12 becomes an int before 6 is taken off, giving powers from -6 to 6;
        // unsigned arithmetic would wrap below zero.
        const double v = everyday(random) * std::pow(10.0, double(int(random() % 13) - 6));
        ASSERT_EQ(terl::detail::shortest_number(v), standard_text(v)) << v;
    }
}

}  // namespace
