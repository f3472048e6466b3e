/*
 * Builds the end of a message that says where an input value stood. A group found by
 * decimal_comma_in is carried in ValuePlace, and place_text adds the hint for it after line, unit
 * and file. An empty group gives an empty hint, so the parts join without a test.
 */
#include "value_place.hpp"

namespace terl::classic {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string decimal_comma_in(const std::string& line) {
    // Both neighbours of i exist within these bounds, and i + 1 < size() cannot wrap on an empty
    // line as size() - 1 would.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] != ',' || !is_digit(line[i - 1]) || !is_digit(line[i + 1])) continue;
        std::size_t first = i - 1;
        while (first > 0 && is_digit(line[first - 1])) --first;
        std::size_t last = i + 1;
        while (last + 1 < line.size() && is_digit(line[last + 1])) ++last;
        // "0.35,0.35" already has its decimal points: that comma only separates.
        const bool point_before = first > 0 && line[first - 1] == '.';
        const bool point_after = last + 1 < line.size() && line[last + 1] == '.';
        // A rejected comma does not end the search: "0.35,0.35 1,5" gives "1,5".
        if (!point_before && !point_after) return line.substr(first, last + 1 - first);
    }
    return "";
}

std::string decimal_comma_hint(const std::string& group) {
    std::string text;
    const std::size_t comma = group.find(',');
    if (comma != std::string::npos) {
        std::string with_point = group;
        with_point[comma] = '.';
        const std::string left = group.substr(0, comma);
        const std::string right = group.substr(comma + 1);
        // "40,000" may be a thousands separator as well as a decimal comma.
        const bool thousands = right.size() == 3 && left.size() <= 3 && left[0] != '0';
        // "0,350" starts with a zero and "1234,567" has four digits on the left, so both get only
        // the decimal point form.
        text += "; a comma between two digits separates two values (\"" + group + "\" is " +
                left + " and " + right + "): for one number write a decimal point (" +
                with_point + ")" + (thousands ? " or nothing (" + left + right + ")" : "");
    }
    return text;
}

std::string place_text(const ValuePlace& place) {
    return ", line " + std::to_string(place.line) + ", unit " + std::to_string(place.unit) +
           ", file \"" + place.file + "\"" + decimal_comma_hint(place.decimal_comma);
}

}  // namespace terl::classic
