#pragma once
// FINAL's response the straightforward way, step by step as the routine is defined.

#include "final_integration.hpp"
#include "solver_tables.hpp"

namespace terl::classic {

// The row FINAL stores for these arguments (FINAL's own, but IROW and RES): ROOTS for both
// break-point lists, then at every quadrature point ABCD and BESS anew. Nothing is kept
// from one call to the next.
ResultRow straightforward_final_row(const float& Z, const float& R, const int& LAY, const int& NL,
                                    const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                                    const float& RADIUS, const float& Q, const GaussTable& XG,
                                    const GaussTable& WG, const GaussCounts& NG, const int& BOND);

}  // namespace terl::classic
