#pragma once
#include "solver_tables.hpp"

// Response at one point (depth Z, radial offset R, mm) in layer LAY of an NL-layer structure
// (moduli E in MPa, Poisson's ratios PR, thicknesses H in mm) to a uniform pressure Q (MPa) over
// a circle of radius RADIUS (mm) centred at offset 0. Integrates with the Gauss sets 1 to 3 of
// XG, WG, NG. BOND is the interface code (2: fully bonded).
// Out: row IROW of RES = Z, R, SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR (tension
// positive, displacement positive downward); five lines on standard output. Nothing else changes.
//
// The row comes from the program's evaluator (point_evaluator.hpp; the steps as written are in
// straightforward_final.cpp), the five lines from the program's console records.
void FINAL(const float& Z, const float& R, const int& LAY, const int& NL, const LayerTable& E,
           const LayerTable& PR, const LayerTable& H, const float& RADIUS, const float& Q,
           const GaussTable& XG, const GaussTable& WG, const GaussCounts& NG, const int& BOND,
           const int& IROW, ResultTable& RES);
