/*
 * Gets one point's response from the shared evaluator, then passes it to the writer and the
 * results table.
 */
#include "FINAL.hpp"

#include "point_evaluator.hpp"

namespace terl::classic {

void FINAL(const float& Z, const float& R, const int& LAY, const int& NL, const LayerTable& E,
           const LayerTable& PR, const LayerTable& H, const float& RADIUS, const float& Q,
           const GaussTable& XG, const GaussTable& WG, const GaussCounts& NG, const int& BOND,
           const int& IROW, ResultTable& RES, FinalLinesWriter write_lines) {
    const ResultRow row = program_evaluator().row(Z, R, LAY, NL, E, PR, H, RADIUS, Q, XG, WG, NG, BOND);
    // Called without a null check, so a writer is required.
    write_lines(row);
    // row counts from 0, RES from 1: RES(IROW, 1) takes row[0].
    for (int k = 1; k <= kResultColumns; ++k) RES(IROW, k) = row[k - 1];
}

}  // namespace terl::classic
