#include "field_format.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace terl::classic {

namespace {

std::string right_justify(const std::string& text, int width) {
    if (static_cast<int>(text.size()) >= width) return text;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// Rounds |value| to `digits` significant digits: returns the digits (without point) and the
// decimal exponent e such that |value| ~ d.ddd x 10^e. value must be finite and non-zero.
void significant_digits(double magnitude, int digits, std::string& mantissa, int& exponent) {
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

namespace {

constexpr int kFreeWidth = 15;
constexpr int kFreeDigits = 7;

// The free-format field by way of snprintf: exact for every value, but slow.
std::string free_real_by_snprintf(float value) {
    if (!std::isfinite(value)) return asterisks(kFreeWidth);
    if (value == 0.0f) return right_justify("0.0000000E+00", kFreeWidth);
    double v = value;
    double magnitude = std::fabs(v);
    std::string sign = v < 0.0 ? "-" : "";
    std::string mantissa;
    int exponent = 0;
    significant_digits(magnitude, kFreeDigits, mantissa, exponent);
    if (exponent >= -1 && exponent <= 6) {
        // 0.1 <= rounded magnitude < 10 000 000: fixed notation with seven significant digits.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%#.*f", kFreeDigits - 1 - exponent, magnitude);
        return right_justify(sign.append(buffer), 11) + "    ";
    }
    return right_justify(sign.append(zero_point_exponent_form(magnitude, kFreeDigits)), kFreeWidth);
}

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;

// magnitude x 10^k rounded once to double; false when 10^k is not exact in a double.
bool scale_by_pow10(double magnitude, int k, double& scaled) {
    if (k > kMaxExactPow10 || k < -kMaxExactPow10) return false;
    scaled = k >= 0 ? magnitude * kExactPow10[k] : magnitude / kExactPow10[-k];
    return true;
}

// |value| rounded to seven significant digits, n x 10^(exponent - 6) with
// 1 000 000 <= n < 10 000 000, rounding as snprintf does, when plain double arithmetic can
// be sure of it; false otherwise (then snprintf decides).
//
// d = |value| x 10^k comes from one correctly rounded product or quotient (10^k exact), so
// it is within half an ulp, at most 2^-30, of the exact X when d < 2^24. Rounding is
// monotonic, so 1e6 < d < 1e7 puts X strictly inside too and fixes the exponent; X lies
// within 2^-30 of d, so when d's fraction is more than 2^-24 away from one half, X rounds
// to the same integer as d (an X just below an integer still rounds up to that integer).
bool seven_digits_fast(float value, std::uint32_t& n, int& exponent) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const int biased = static_cast<int>((bits >> 23) & 0xffu);
    if (biased == 0 || biased == 0xff) return false;  // zero, subnormal, not finite
    const double magnitude = std::fabs(static_cast<double>(value));
    // First guess at floor(log10 |value|) from the binary exponent (1233 / 4096 ~ log10 2);
    // one step either way corrects it, and the range check below catches any other miss.
    int e10 = ((biased - 127) * 1233) >> 12;
    double d = 0.0;
    if (!scale_by_pow10(magnitude, 6 - e10, d)) return false;
    if (d >= 1e7) {
        ++e10;
        if (!scale_by_pow10(magnitude, 6 - e10, d)) return false;
    } else if (d < 1e6) {
        --e10;
        if (!scale_by_pow10(magnitude, 6 - e10, d)) return false;
    }
    if (!(d > 1e6 && d < 1e7)) return false;
    const std::uint32_t whole = static_cast<std::uint32_t>(d);
    const double fraction = d - whole;  // exact: d < 2^24
    if (std::fabs(fraction - 0.5) <= 0x1p-24) return false;
    n = whole + (fraction > 0.5 ? 1u : 0u);
    exponent = e10;
    if (n == 10000000u) {  // 9 999 999.5 and above carry into the next power of ten
        n = 1000000u;
        ++exponent;
    }
    return true;
}

}  // namespace

void write_free_real(float value, char* field) {
    std::uint32_t n = 0;
    int exponent = 0;
    if (!seven_digits_fast(value, n, exponent)) {
        free_real_by_snprintf(value).copy(field, kFreeWidth);
        return;
    }
    char digits[kFreeDigits];
    for (int i = kFreeDigits - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + n % 10u);
        n /= 10u;
    }
    const bool negative = value < 0.0f;
    std::memset(field, ' ', kFreeWidth);
    if (exponent >= -1 && exponent <= 6) {
        // "0.ddddddd" or "ddd.dddd", right-justified in 11 columns, then four blanks.
        const int length = (exponent < 0 ? 9 : 8) + (negative ? 1 : 0);
        char* p = field + 11 - length;
        if (negative) *p++ = '-';
        if (exponent < 0) {
            *p++ = '0';
            *p++ = '.';
            std::memcpy(p, digits, kFreeDigits);
        } else {
            std::memcpy(p, digits, static_cast<std::size_t>(exponent + 1));
            p += exponent + 1;
            *p++ = '.';
            std::memcpy(p, digits + exponent + 1, static_cast<std::size_t>(6 - exponent));
        }
        return;
    }
    // "0.dddddddE+xx" right-justified in 15 columns; the fast range keeps xx to two digits.
    char* p = field + (negative ? 1 : 2);
    if (negative) *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    std::memcpy(p, digits, kFreeDigits);
    p += kFreeDigits;
    *p++ = 'E';
    const int shown = exponent + 1;
    *p++ = shown < 0 ? '-' : '+';
    const int size = shown < 0 ? -shown : shown;
    *p++ = static_cast<char>('0' + size / 10);
    *p = static_cast<char>('0' + size % 10);
}

std::string format_free_real(float value) {
    char field[kFreeWidth];
    write_free_real(value, field);
    return std::string(field, kFreeWidth);
}

}  // namespace terl::classic
