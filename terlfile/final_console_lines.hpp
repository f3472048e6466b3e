#pragma once
// The five console lines of every evaluation, written by the program's side.

#include "FINAL.hpp"
#include "solver_tables.hpp"

namespace terl::classic {

// SigmaZ, SigmaT, SigmaR, DispZ, TaoRZ of a row, one labelled free-format line each.
void write_final_lines(const ResultRow& row);

// FINAL as the program runs it: the row into RES, its five lines on standard output.
void FINAL(const float& Z, const float& R, const int& LAY, const int& NL, const LayerTable& E,
           const LayerTable& PR, const LayerTable& H, const float& RADIUS, const float& Q,
           const GaussTable& XG, const GaussTable& WG, const GaussCounts& NG, const int& BOND,
           const int& IROW, ResultTable& RES);

}  // namespace terl::classic
