#pragma once
// List-directed ("free-format") reading of the deck and the quadrature table.
//
// One read takes values for its items in order, from the start of the next line and across as
// many lines as it needs. Values are separated by commas, blanks, tabs or line ends; blanks
// next to a comma belong to it. Two commas in a row (or a comma first in the read) leave an
// item unchanged, a slash ends the read leaving the remaining items unchanged, and r*v stands
// for r copies of v (r* alone for r unchanged items). Whatever follows the last value taken
// on its line is skipped. Integers are a sign and digits; reals may have a point and an
// exponent (E or D). A value that is not a valid, finite number of its item's kind, or that
// overflows a 32-bit integer or a 4-byte real, stops the run as unreadable.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "value_place.hpp"

namespace terl::classic {

// One input file open on a logical unit.
struct InputUnit {
    std::FILE* file = nullptr;
    int unit = 0;
    const char* name = "";
    int line = 0;            // physical lines read so far
    bool created = false;    // the file did not exist and was created empty at opening
    std::string if_created;  // what the user should do about it missing or empty, added to an end-of-file report
};

// Opens logical unit `unit` to the file `name` for reading; a missing file is created empty
// (and `if_created` kept for the end-of-file report that follows). Out: input. Stops with an
// input/output error when the file can be neither opened nor created.
void open_input_unit(const int& unit, const char* name, const std::string& if_created,
                     InputUnit& input);

// One item of a read: where its value goes, its kind and its name for messages, in the
// user's words ("Poisson's ratio of layer 2").
struct ReadItem {
    int* integer = nullptr;  // set for an integer item
    float* real = nullptr;   // set for a real item
    std::string name;
};

ReadItem integer_item(int& target, std::string name);
ReadItem real_item(float& target, std::string name);

// One value's text (no blanks, commas or slashes) read as a read reads it, for an item named
// `name`. Out: value, changed only when the text is a valid number of its kind. Returns the
// problem ("\"abc\" is not a finite real number (modulus of layer 2)") or nothing.
std::optional<std::string> read_integer_text(std::string_view text, const std::string& name,
                                             int& value);
std::optional<std::string> read_real_text(std::string_view text, const std::string& name,
                                          float& value);

// What one read found: the place of each item's value (for an item left unchanged, the line
// the read had reached), and a warning when the ignored rest of its last line begins with a
// number ("" otherwise; a read ended by a slash never warns).
struct ReadResult {
    std::vector<ValuePlace> places;
    std::string warning;
};

// One read operation on `input` filling `items` in order (unchanged for null values and after
// a slash); `what` names them all for messages ("the Poisson's ratios"). A read with no items
// uses up one line. Stops with an input/output error at end of file, on a read failure or on
// an unreadable value, naming the line, the unit and the file.
ReadResult free_format_read(InputUnit& input, const std::string& what,
                            const std::vector<ReadItem>& items);

}  // namespace terl::classic
