#pragma once
// The five console lines of every evaluation, written by the program's side.

#include "solver_tables.hpp"

// SigmaZ, SigmaT, SigmaR, DispZ, TaoRZ of a row, one labelled free-format line each.
void write_final_lines(const ResultRow& row);
