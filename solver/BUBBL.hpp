#pragma once
#include "solver_tables.hpp"

namespace terl::classic {

// Sorts vals(1..nvals) ascending in place (bubble sort, every pass run).
void BUBBL(BreakPoints& vals, const int& nvals);

}  // namespace terl::classic
