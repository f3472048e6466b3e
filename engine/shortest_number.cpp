#include "shortest_number.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace terl::detail {

std::string shortest_number(double value) {
    if (value == 0.0) return std::signbit(value) ? "-0" : "0";
    // The fewest digits, correctly rounded, that read back as the same value.
    char buffer[40];
    int precision = 1;
    for (; precision < 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    const std::string text = buffer;
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(text.c_str() + e + 1);

    // The exponent form as to_chars writes it: at least two exponent digits.
    std::string scientific = negative ? "-" : "";
    scientific += digits.substr(0, 1);
    if (digits.size() > 1) scientific.append(".").append(digits, 1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent) % 1000);
    scientific += tail;

    std::string fixed = negative ? "-" : "";
    const int count = int(digits.size());
    if (exponent >= count - 1) {
        // A whole number: fixed form writes its exact value, not the digits padded with zeros.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", value);
        fixed = whole;
    } else if (exponent >= 0) {
        fixed.append(digits, 0, std::size_t(exponent + 1)).append(".").append(digits, std::size_t(exponent + 1));
    } else {
        fixed.append("0.").append(std::size_t(-exponent - 1), '0').append(digits);
    }
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace terl::detail
