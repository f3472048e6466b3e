#pragma once
// The output field kinds of the report and the console. Each returns exactly the field's
// characters; records are built by joining fields. A value that is not finite never reaches a
// report as text: its field is filled with asterisks.

#include <string>

namespace terl::classic {

// Fixed w.d: rounded to d decimals, right-justified in w columns, minus sign for negative
// values; the zero before the point is dropped when there is no room for it ("-.50" in 4.2);
// w asterisks when the value does not fit.
std::string format_fixed(float value, int width, int decimals);

// Exponent 11.4: sign column, "0.", four significant digits, "E", exponent sign and two
// digits, for example " 0.2500E+03" and "-0.1230E-02"; zero is " 0.0000E+00".
std::string format_exponent(float value);

// Integer right-justified in width columns, width asterisks when it does not fit.
std::string format_integer(int value, int width);

// Free-format real field, 15 columns, seven significant digits: fixed notation in the first
// 11 columns plus four blanks when the rounded magnitude is from 0.1 to below 10 000 000,
// otherwise 0.ddddddd E-form right-justified in 15 columns ("  0.0000000E+00" for zero).
std::string format_free_real(float value);

// The same field written into field[0..14], without a terminating null: for callers that
// build a whole line in a buffer of their own.
void write_free_real(float value, char* field);

}  // namespace terl::classic
