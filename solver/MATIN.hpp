#pragma once

namespace terl::classic {

// Gauss-Jordan inversion with full pivoting of the leading n x n block, n = 4*NL - 2, of amat
// (lda x lda, stored by columns), solving at the same time for the nrhs right-hand sides in rhs
// (lda x nrhs, stored by columns; nrhs <= 0: none).
// Out: amat holds the inverse, rhs the solutions; nothing outside the n x n block and the first
// n rows of rhs is read or written.
void MATIN(const int& NL, float* amat, const int& lda, float* rhs, const int& nrhs);

}  // namespace terl::classic
