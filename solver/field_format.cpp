/*
 * Turns numbers into right-justified text fields of a set width. Values that are not finite become
 * a field of asterisks, as do fixed, exponent and integer texts too long for their width. Both
 * exponent forms and the choice of notation in format_free_real rest on significant_digits, which
 * lets snprintf do the rounding.
 */
#include "field_format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Text already at or over the width comes back uncut, so callers that must keep the width test it
// first.
std::string right_justify(const std::string& text, int width) {
    if (static_cast<int>(text.size()) >= width) return text;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// Rounds |value| to `digits` significant digits: returns the digits (without point) and the
// decimal exponent e such that |value| ~ d.ddd x 10^e. value must be finite and non-zero.
void significant_digits(double magnitude, int digits, std::string& mantissa, int& exponent) {
    // The exponent is read after rounding, so a carry is included: 99.996 to 4 digits prints as
    // 1.000E+02 and gives "1000" and 2.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", digits - 1, magnitude);
    std::string text(buffer);
    std::size_t e_pos = text.find('E');
    mantissa.clear();
    for (std::size_t i = 0; i < e_pos; ++i) {
        if (text[i] != '.') mantissa += text[i];
    }
    exponent = std::atoi(text.c_str() + e_pos + 1);
}

// "0.dddd...E+xx" for a non-zero magnitude with the given number of significant digits.
std::string zero_point_exponent_form(double magnitude, int digits) {
    std::string mantissa;
    int exponent = 0;
    significant_digits(magnitude, digits, mantissa, exponent);
    // Moving the point in front of the first digit raises the exponent by one: 12.5 to 4 digits is
    // 1.250E+01, shown as 0.1250E+02.
    int shown = exponent + 1;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    std::string text("0.");
    text += mantissa;
    text += buffer;
    return text;
}

}  // namespace

std::string format_fixed(float value, int width, int decimals) {
    if (!std::isfinite(value)) return asterisks(width);
    double v = value;
    bool negative = v < 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(v));
    std::string digits(buffer);
    // The zero goes only when the field is too narrow: -0.5 with width 3 and one decimal becomes
    // "-.5". A lone "0" (no decimals) is kept.
    if (static_cast<int>(digits.size()) + (negative ? 1 : 0) > width && digits.size() > 1 &&
        digits[0] == '0' && digits[1] == '.') {
        digits.erase(0, 1);  // no room for the leading zero
    }
    std::string text(negative ? "-" : "");
    text += digits;
    if (static_cast<int>(text.size()) > width) return asterisks(width);
    return right_justify(text, width);
}

std::string format_exponent(float value) {
    constexpr int kWidth = 11;
    if (!std::isfinite(value)) return asterisks(kWidth);
    // Zero has no leading digit to normalise, so its field is written out; negative zero compares
    // equal and loses its sign.
    if (value == 0.0f) return " 0.0000E+00";
    double v = value;
    std::string text(v < 0.0 ? "-" : " ");
    text += zero_point_exponent_form(std::fabs(v), 4);
    return static_cast<int>(text.size()) == kWidth ? text : asterisks(kWidth);
}

std::string format_integer(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) > width) return asterisks(width);
    return right_justify(text, width);
}

std::string format_free_real(float value) {
    constexpr int kWidth = 15;
    constexpr int kDigits = 7;
    if (!std::isfinite(value)) return asterisks(kWidth);
    if (value == 0.0f) return right_justify("0.0000000E+00", kWidth);
    double v = value;
    double magnitude = std::fabs(v);
    std::string sign = v < 0.0 ? "-" : "";
    std::string mantissa;
    int exponent = 0;
    significant_digits(magnitude, kDigits, mantissa, exponent);
    // Testing the rounded exponent keeps the choice of notation in step with the digits printed.
    if (exponent >= -1 && exponent <= 6) {
        // 0.1 <= rounded magnitude < 10 000 000: fixed notation with seven significant digits.
        char buffer[64];
        // Decimals shrink as the integer part grows: 123.456 has exponent 2 and prints as
        // 123.4560. At exponent 6 there are none, and the # flag keeps the point.
        std::snprintf(buffer, sizeof buffer, "%#.*f", kDigits - 1 - exponent, magnitude);
        // Eleven columns plus four blanks, where the exponent would stand, make up the 15 of
        // kWidth.
        return right_justify(sign.append(buffer), 11) + "    ";
    }
    return right_justify(sign.append(zero_point_exponent_form(magnitude, kDigits)), kWidth);
}
