#pragma once
#include "solver_tables.hpp"

namespace terl::classic {

// The break points of ROOTS, value for value, by merging the two ascending lists of zeros
// instead of sorting their concatenation. Same arguments and contract as ROOTS.
void fast_ROOTS(const float& rho, BreakPoints& bp, const int& mode);

}  // namespace terl::classic
