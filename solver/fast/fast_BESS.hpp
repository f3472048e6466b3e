#pragma once

#include "kernels/instruction_set.hpp"

namespace terl::classic {

// BESS at eight arguments at once, value for value: where BESS sums its power series (x up
// to 30), the eight series run side by side in vector registers, each lane with exactly
// BESS's operations in BESS's order, and stop where BESS would stop; any other argument is
// passed to BESS itself. Same contract as BESS otherwise. set: an instruction set this processor has.
inline constexpr int kBesselLanes = 8;

void fast_BESS_eight(const float (&x)[kBesselLanes], float (&value)[kBesselLanes], const int& order,
                     InstructionSet set = preferred_instruction_set());

}  // namespace terl::classic
