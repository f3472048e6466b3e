#pragma once
#include "solver_tables.hpp"

namespace terl::classic {

// Tables of 80 zeros of J0 (zj0) and of J1 (zj1, zj1(1) = 0).
void BESROT(BesselZeros& zj0, BesselZeros& zj1);

}  // namespace terl::classic
