#pragma once

namespace terl::classic {

// Bessel function of the first kind: value = J0(x) for order 0, J1(x) for order 1; x >= 0.
// Power series summed in double precision up to x = 30, two-term asymptotic form above.
void BESS(const float& x, float& value, const int& order);

// Where the series gives way to the asymptotic form, when it stops, and after how many terms
// at most.
inline constexpr float kBesselSwitchOver = 30.0f;
inline constexpr float kBesselTolerance = 1.0E-10f;
inline constexpr int kBesselMaxSteps = 90;

}  // namespace terl::classic
