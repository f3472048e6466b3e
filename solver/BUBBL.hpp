#pragma once
#include "solver_tables.hpp"

// Sorts vals(1..nvals) ascending in place (bubble sort, every pass run).
void BUBBL(BreakPoints& vals, const int& nvals);
