#pragma once
#include "value_cache.hpp"
#include "kernels/solve_layer_batch.hpp"
#include "solver_tables.hpp"

namespace terl::classic {

// The layer constants of ABCD, bit for bit (up to the sign of a zero), by the solve-only
// elimination on a system of fixed order. Same arguments and contract as ABCD.
void fast_ABCD(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
               const LayerTable& H, const float& RADIUS, LayerConstantsAtM& constants,
               const int& BOND);

// fast_ABCD at two values of m at once, faster than one after the other.
void fast_ABCD_two(const float& m0, const float& m1, const LayerTable& PR, const LayerTable& E,
                   const int& NL, const LayerTable& H, const float& RADIUS,
                   LayerConstantsAtM& constants0, LayerConstantsAtM& constants1, const int& BOND);

// Whether fast_ABCD_eight can run here (it needs AVX2 or AVX-512).
bool fast_ABCD_eight_available();

// fast_ABCD at eight values of m at once: neighbouring values share the steps of one
// elimination (see solve_layer_batch.hpp), which is faster again. Only where
// fast_ABCD_eight_available().
void fast_ABCD_eight(const float (&m)[kBatchSystems], const LayerTable& PR, const LayerTable& E,
                     const int& NL, const LayerTable& H, const float& RADIUS,
                     LayerConstantsAtM* const (&constants)[kBatchSystems], const int& BOND);

}  // namespace terl::classic
