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
#include <string>
#include <vector>

// One input file open on a logical unit.
struct InputUnit {
    std::FILE* file = nullptr;
    int unit = 0;
    const char* name = "";
};

// Opens logical unit `unit` to the file `name` for reading; a missing file is created empty.
// Out: input. Stops with an input/output error when the file can be neither opened nor created.
void open_input_unit(const int& unit, const char* name, InputUnit& input);

// One item of a read: where its value goes, its kind and its name for error reports.
struct ReadItem {
    int* integer = nullptr;  // set for an integer item
    float* real = nullptr;   // set for a real item
    std::string name;
};

ReadItem integer_item(int& target, std::string name);
ReadItem real_item(float& target, std::string name);

// One read operation on `input` filling `items` in order (unchanged for null values and after
// a slash). A read with no items uses up one line. Stops with an input/output error at end of
// file, on a read failure or on an unreadable value.
void free_format_read(InputUnit& input, const std::vector<ReadItem>& items);
