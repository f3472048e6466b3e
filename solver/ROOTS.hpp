#pragma once
#include "BESROT.hpp"
#include "BUBBL.hpp"
#include "solver_tables.hpp"

namespace terl::classic {

// 160 ascending break points for the relative radial offset rho (>= 0): mode 1 merges the zeros
// of J0(rho m) with those of J1(m); any other mode merges the zeros of J1(m) with those of
// J1(rho m). bp(1) = 0 is the only zero. A mode other than 1 gives 159 values; bp(160)
// repeats bp(159).
void ROOTS(const float& rho, BreakPoints& bp, const int& mode);

// A zero of J0 or J1 as a zero of J0(rho m) or J1(rho m): divided by rho. For rho = 0 those
// factors have no zeros, and the unscaled entry serves as an extra break point.
inline float scaled_zero(float zero, float rho) {
    return rho == 0.0f ? zero : float(double(zero) / rho);
}

}  // namespace terl::classic
