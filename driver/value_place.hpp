#pragma once
// Where a value of an input file stood, and how a message about it names that place.

#include <string>

namespace terl::classic {

// A value's place: its physical line (from 1) in the file open on a logical unit, and the
// first group of digits, a comma and digits on that line ("0,35"; "" when it has none), which
// reads as two values where a decimal comma (or a thousands separator) was probably meant.
struct ValuePlace {
    int line = 0;
    int unit = 0;
    const char* file = "";
    std::string decimal_comma;
};

// ", line 3, unit 1, file "TERLOMA.in"", and when the line has a decimal comma the hint
// "; a comma between two digits separates two values ("0,35" is 0 and 35): for one number
// write a decimal point (0.35)" (and "or nothing (40000)" for a group like "40,000").
std::string place_text(const ValuePlace& place);

// The hint alone for a group found by decimal_comma_in ("" for "").
std::string decimal_comma_hint(const std::string& group);

// The first group of digits, a comma and digits in `line` with no decimal point next to it
// ("" when there is none).
std::string decimal_comma_in(const std::string& line);

}  // namespace terl::classic
