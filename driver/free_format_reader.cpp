#include "free_format_reader.hpp"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "error_stop.hpp"

namespace {

// A carriage return (DOS and Windows line ends) reads as a blank.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void end_of_file_stop(const InputUnit& input) {
    io_error_stop("end of file while reading", input.unit, input.name);
}

// Reads the next line, without its line end. Out: line; got = false at end of file (a last
// line without a line end still counts as a line).
void next_line(InputUnit& input, std::string& line, bool& got) {
    line.clear();
    got = false;
    int c = 0;
    while ((c = std::getc(input.file)) != EOF) {
        got = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(input.file)) io_error_stop("error while reading", input.unit, input.name);
}

void next_line_or_stop(InputUnit& input, std::string& line) {
    bool got = false;
    next_line(input, line, got);
    if (!got) end_of_file_stop(input);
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

// The offending text as it can be shown in one line of an error report.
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

void assign(const InputUnit& input, const ReadItem& item, std::string_view text) {
    bool ok = false;
    if (item.integer != nullptr) {
        parse_integer(text, *item.integer, ok);
    } else {
        parse_real(text, *item.real, ok);
    }
    if (!ok) {
        io_error_stop("input conversion error: \"" + shown_text(text) + "\" is not " +
                          (item.integer != nullptr ? "an integer" : "a finite real number") +
                          " (item " + item.name + ")",
                      input.unit, input.name);
    }
}

}  // namespace

void open_input_unit(const int& unit, const char* name, InputUnit& input) {
    input.unit = unit;
    input.name = name;
    input.file = std::fopen(name, "r");
    if (input.file == nullptr) {
        // Missing: create it empty ("a" never truncates), then open it for reading.
        if (std::FILE* created = std::fopen(name, "a")) std::fclose(created);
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

void free_format_read(InputUnit& input, const std::vector<ReadItem>& items) {
    std::string line;
    next_line_or_stop(input, line);
    std::size_t pos = 0;
    std::size_t next = 0;      // next item to fill
    bool after_comma = true;   // the read's start counts as a comma: a comma now is a null value
    while (next < items.size()) {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
        if (pos == line.size()) {
            next_line_or_stop(input, line);
            pos = 0;
            continue;
        }
        if (line[pos] == '/') return;
        if (line[pos] == ',') {
            ++pos;
            if (after_comma) ++next;  // null value: the item keeps its value
            after_comma = true;
            continue;
        }
        std::size_t end = pos;
        while (end < line.size() && !ends_value(line[end])) ++end;
        std::string_view token(line.data() + pos, end - pos);
        pos = end;
        after_comma = false;

        std::size_t star = token.find('*');
        if (star == std::string_view::npos) {
            assign(input, items[next++], token);
            continue;
        }
        int repeat = 0;
        bool ok = false;
        std::string_view count = token.substr(0, star);
        if (!count.empty() && is_digit(count[0])) parse_integer(count, repeat, ok);
        if (!ok || repeat < 1) {
            io_error_stop("input conversion error: \"" + shown_text(token) +
                              "\" has no valid repeat count (item " + items[next].name + ")",
                          input.unit, input.name);
        }
        std::string_view value = token.substr(star + 1);
        for (int copy = 0; copy < repeat && next < items.size(); ++copy) {
            if (!value.empty()) assign(input, items[next], value);  // r* alone: unchanged
            ++next;
        }
    }
}
