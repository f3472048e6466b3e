#pragma once
#include "layer_constant_cache.hpp"
#include "solver_tables.hpp"

// The layer constants of ABCD, bit for bit (up to the sign of a zero), by the solve-only
// elimination on a system of fixed order. Same arguments and contract as ABCD.
void fast_ABCD(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
               const LayerTable& H, const float& RADIUS, LayerConstantsAtM& constants,
               const int& BOND);
