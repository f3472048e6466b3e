#include "free_format_reader.hpp"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "error_stop.hpp"

namespace terl::classic {

namespace {

// A carriage return (DOS and Windows line ends) reads as a blank.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ", line N, unit U, file "F"" for the line after the last one read: the one being looked for.
std::string next_line_text(const InputUnit& input) {
    ValuePlace place;
    place.line = input.line + 1;
    place.unit = input.unit;
    place.file = input.name;
    return place_text(place);
}

// The line being read, with what messages need to know about it.
struct CurrentLine {
    std::string text;
    ValuePlace place;
};

[[noreturn]] void end_of_file_stop(const InputUnit& input, const std::string& what) {
    std::string message = "end of file while reading " + what + next_line_text(input);
    if (input.created) {
        message += "; " + std::string(input.name) + " did not exist and was created empty: " +
                   input.if_created;
    } else if (input.line == 0 && !input.if_created.empty()) {
        // An empty file left by an earlier run is the same trap as a missing one.
        message += "; " + std::string(input.name) + " is empty: " + input.if_created;
    }
    error_stop(message, StopStatus::InputOutput);
}

// Reads the next line, without its line end. Out: line; got = false at end of file (a last
// line without a line end still counts as a line).
void next_line(InputUnit& input, const std::string& what, CurrentLine& line, bool& got) {
    line.text.clear();
    got = false;
    int c = 0;
    while ((c = std::getc(input.file)) != EOF) {
        got = true;
        if (c == '\n') break;
        line.text.push_back(static_cast<char>(c));
    }
    if (std::ferror(input.file)) {
        error_stop("error while reading " + what + next_line_text(input), StopStatus::InputOutput);
    }
    if (!got) return;
    input.line = input.line + 1;
    line.place.line = input.line;
    line.place.unit = input.unit;
    line.place.file = input.name;
    line.place.decimal_comma = decimal_comma_in(line.text);
}

void next_line_or_stop(InputUnit& input, const std::string& what, CurrentLine& line) {
    bool got = false;
    next_line(input, what, line, got);
    if (!got) end_of_file_stop(input, what);
}

std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

// Sign and digits, within the 32-bit range.
void parse_integer(std::string_view text, int& value, bool& ok) {
    ok = false;
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    bool negative = i == 1 && text[0] == '-';
    if (i == text.size() || skip_digits(text, i) != text.size()) return;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 2147483648LL) return;  // already beyond every 32-bit value
    }
    long long signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT_MAX || signed_value < INT_MIN) return;
    value = static_cast<int>(signed_value);
    ok = true;
}

// Optional sign, digits with an optional point (at least one digit), optional exponent
// E, e, D or d with optional sign and digits; the value must be a finite 4-byte real.
void parse_real(std::string_view text, float& value, bool& ok) {
    ok = false;
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    std::size_t integer_end = skip_digits(text, i);
    std::size_t digits = integer_end - i;
    std::size_t mantissa_end = integer_end;
    if (mantissa_end < text.size() && text[mantissa_end] == '.') {
        std::size_t fraction_end = skip_digits(text, mantissa_end + 1);
        digits += fraction_end - (mantissa_end + 1);
        mantissa_end = fraction_end;
    }
    if (digits == 0) return;
    std::string number(text.substr(0, mantissa_end));
    if (mantissa_end < text.size()) {
        char letter = text[mantissa_end];
        if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return;
        std::size_t j = mantissa_end + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j == text.size() || skip_digits(text, j) != text.size()) return;
        number += 'E';
        number += text.substr(mantissa_end + 1);
    }
    float converted = std::strtof(number.c_str(), nullptr);
    if (!std::isfinite(converted)) return;  // overflow of the 4-byte range
    value = converted;
    ok = true;
}

// The offending text as it can be shown in one line of a message.
std::string shown_text(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        shown += (std::isprint(c) != 0) ? static_cast<char>(c) : '?';
    }
    if (text.size() > kShown) shown += "...";
    return shown;
}

// The shown text in double quotes.
std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result += shown_text(text);
    result += '"';
    return result;
}

void assign(const CurrentLine& line, const ReadItem& item, std::string_view text) {
    const std::optional<std::string> problem =
        item.integer != nullptr ? read_integer_text(text, item.name, *item.integer)
                                : read_real_text(text, item.name, *item.real);
    if (problem) {
        error_stop("input conversion error: " + *problem + place_text(line.place),
                   StopStatus::InputOutput);
    }
}

// Whether the text after the last value taken begins with a number (blanks and one comma
// before it are separators): a value the read did not need.
bool rest_begins_with_number(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && is_blank(rest[i])) ++i;
    if (i < rest.size() && rest[i] == ',') {
        ++i;
        while (i < rest.size() && is_blank(rest[i])) ++i;
    }
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    if (i < rest.size() && rest[i] == '.') ++i;
    return i < rest.size() && is_digit(rest[i]);
}

std::string trimmed(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && (is_blank(text[first]) || text[first] == ',')) ++first;
    std::size_t last = text.size();
    while (last > first && is_blank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace

std::optional<std::string> read_integer_text(std::string_view text, const std::string& name,
                                             int& value) {
    bool ok = false;
    parse_integer(text, value, ok);
    if (ok) return std::nullopt;
    return quoted(text) + " is not an integer (" + name + ")";
}

std::optional<std::string> read_real_text(std::string_view text, const std::string& name,
                                          float& value) {
    bool ok = false;
    parse_real(text, value, ok);
    if (ok) return std::nullopt;
    return quoted(text) + " is not a finite real number (" + name + ")";
}

void open_input_unit(const int& unit, const char* name, const std::string& if_created,
                     InputUnit& input) {
    input.unit = unit;
    input.name = name;
    input.line = 0;
    input.created = false;
    input.if_created = if_created;
    input.file = std::fopen(name, "r");
    if (input.file == nullptr) {
        // Missing: create it empty ("a" never truncates), then open it for reading.
        if (std::FILE* created = std::fopen(name, "a")) {
            std::fclose(created);
            input.created = true;
        }
        input.file = std::fopen(name, "r");
    }
    if (input.file == nullptr) io_error_stop("cannot open or create the file", unit, name);
}

ReadItem integer_item(int& target, std::string name) {
    ReadItem item;
    item.integer = &target;
    item.name = std::move(name);
    return item;
}

ReadItem real_item(float& target, std::string name) {
    ReadItem item;
    item.real = &target;
    item.name = std::move(name);
    return item;
}

ReadResult free_format_read(InputUnit& input, const std::string& what,
                            const std::vector<ReadItem>& items) {
    ReadResult result;
    CurrentLine line;
    next_line_or_stop(input, what, line);
    std::string values;        // the values taken, as written, for the warning
    std::size_t pos = 0;
    std::size_t next = 0;      // next item to fill
    bool after_comma = true;   // the read's start counts as a comma: a comma now is a null value
    auto place_next = [&](std::size_t count) {
        for (std::size_t k = 0; k < count && result.places.size() < items.size(); ++k) {
            result.places.push_back(line.place);
        }
    };
    while (next < items.size()) {
        while (pos < line.text.size() && is_blank(line.text[pos])) ++pos;
        if (pos == line.text.size()) {
            next_line_or_stop(input, what, line);
            pos = 0;
            continue;
        }
        if (line.text[pos] == '/') {
            place_next(items.size() - next);
            return result;
        }
        if (line.text[pos] == ',') {
            ++pos;
            if (after_comma) {  // null value: the item keeps its value
                place_next(1);
                ++next;
            }
            after_comma = true;
            continue;
        }
        std::size_t end = pos;
        while (end < line.text.size() && !ends_value(line.text[end])) ++end;
        std::string_view token(line.text.data() + pos, end - pos);
        pos = end;
        after_comma = false;
        if (!values.empty()) values += ' ';
        values += shown_text(token);

        std::size_t star = token.find('*');
        if (star == std::string_view::npos) {
            assign(line, items[next++], token);
            place_next(1);
            continue;
        }
        int repeat = 0;
        bool ok = false;
        std::string_view count = token.substr(0, star);
        if (!count.empty() && is_digit(count[0])) parse_integer(count, repeat, ok);
        if (!ok || repeat < 1) {
            error_stop("input conversion error: " + quoted(token) +
                           " has no valid repeat count (" + items[next].name + ")" +
                           place_text(line.place),
                       StopStatus::InputOutput);
        }
        std::string_view value = token.substr(star + 1);
        for (int copy = 0; copy < repeat && next < items.size(); ++copy) {
            if (!value.empty()) assign(line, items[next], value);  // r* alone: unchanged
            place_next(1);
            ++next;
        }
    }
    const std::string_view rest = std::string_view(line.text).substr(pos);
    if (!items.empty() && rest_begins_with_number(rest)) {
        result.warning = "the rest of the line after " + what + " (" + values + "), " +
                         quoted(trimmed(rest)) + ", is ignored" + place_text(line.place);
        if (line.place.decimal_comma.empty()) result.warning += "; is it a value too many?";
    }
    return result;
}

}  // namespace terl::classic
