#pragma once
#include "solver_tables.hpp"

namespace terl::classic {

// Layer constants A, B, C, D of every layer for one value of the integration variable m.
// In: m (> 0), PR, E (MPa), NL (2..5), H (mm), RADIUS (mm), BOND (2: fully bonded).
// Out: A, B, C, D, entries 1..NL (the bottom layer has A = C = 0). Nothing else changes.
// NL outside 2..5 stops the run with an array-bounds report; every BOND code is bonded.
void ABCD(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
          const LayerTable& H, const float& RADIUS, LayerConstants& A, LayerConstants& B,
          LayerConstants& C, LayerConstants& D, const int& BOND);

}  // namespace terl::classic
