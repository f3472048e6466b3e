// The shortest text that reads back as the same double, for standard libraries without a
// floating-point std::to_chars (the WebAssembly build's): the same text to_chars gives.
#pragma once

#include <string>

namespace terl::detail {

// Finite values only: the fewest significant digits that read back exactly, written fixed or
// with an exponent as std::to_chars(first, last, value) writes them (the shorter; fixed on a tie).
std::string shortest_number(double value);

}  // namespace terl::detail
