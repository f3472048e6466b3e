#include "deck_values.hpp"

#include <charconv>

double deck_value(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double out = 0.0;
    std::from_chars(text, end, out);
    return out;
}
