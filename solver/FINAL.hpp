#pragma once
#include "solver_tables.hpp"

namespace terl::classic {

// Receives FINAL's row for its five console lines. The console is the program's: FINAL only
// hands the row over.
using FinalLinesWriter = void (*)(const ResultRow& row);

// Response at one point (depth Z, radial offset R, mm) in layer LAY of an NL-layer structure
// (moduli E in MPa, Poisson's ratios PR, thicknesses H in mm) to a uniform pressure Q (MPa) over
// a circle of radius RADIUS (mm) centred at offset 0. Integrates with the Gauss sets 1 to 3 of
// XG, WG, NG. BOND is the interface code (2: fully bonded).
// Out: row IROW of RES = Z, R, SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR (tension
// positive, displacement positive downward); the row to write_lines for the five lines on
// standard output, before RES is filled. Nothing else changes.
//
// The row comes from the program's evaluator (point_evaluator.hpp; the steps as written are in
// straightforward_final.cpp). The program's FINAL, with its own five lines, is in
// terlfile/final_console_lines.hpp.
void FINAL(const float& Z, const float& R, const int& LAY, const int& NL, const LayerTable& E,
           const LayerTable& PR, const LayerTable& H, const float& RADIUS, const float& Q,
           const GaussTable& XG, const GaussTable& WG, const GaussCounts& NG, const int& BOND,
           const int& IROW, ResultTable& RES, FinalLinesWriter write_lines);

}  // namespace terl::classic
