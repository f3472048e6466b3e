/*
 * Computes the Bessel function J0 or J1 of one argument. Arguments up to kBesselSwitchOver sum the
 * power series, larger ones take a two-term asymptotic form.
 */
#include "BESS.hpp"

#include <cmath>
#include <string>

#include "error_stop.hpp"

namespace terl::classic {

namespace {

constexpr float kPhase = 0.7853981f;      // pi/4
constexpr float kAmplitude = 0.7978846f;  // sqrt(2/pi)

}  // namespace

void BESS(const float& x, float& value, const int& order) {
    if (order != 0 && order != 1) {
        error_stop("BESS called with order " + std::to_string(order) + ", only 0 and 1 exist",
                   StopStatus::BadInput);
    }

    if (x > kBesselSwitchOver) {
        // s1 equals cos(x - pi/4) and s2 equals cos(x - 3 pi/4), the leading waves of J0 and J1;
        // each order uses the other one, divided by 8x, as its correction.
        const float s1 = float(std::sin(double(x) + double(kPhase)));
        const float s2 = float(std::sin(double(x) - double(kPhase)));
        const double root = std::sqrt(double(x));
        if (order == 0) {
            value = float(double(kAmplitude) * (double(s1) + double(s2) / (8.0 * double(x))) / root);
        } else {
            value = float(double(kAmplitude) * (double(s2) + 3.0 * double(s1) / (8.0 * double(x))) /
                          root);
        }
        return;
    }

    // Ascending series in double precision. The stop test compares two terms of the same
    // sign (the one before the newest and the one two places before that).
    double term[kBesselMaxSteps + 1];
    term[0] = order == 0 ? 1.0 : double(x) / 2.0;
    double sum = term[0];
    // Each term comes from the one before, without factorials: for order 0 and x = 2 the ratios 1,
    // 1/4 and 1/9 give 1, -1, 0.25, -0.0278.
    for (int i = 1; i <= kBesselMaxSteps; ++i) {
        double ratio;
        if (order == 0) {
            const double h = double(x) / (2.0 * i);
            ratio = h * h;
        } else {
            ratio = double(x) * double(x) / (4.0 * i * (i + 1));
        }
        term[i] = -ratio * term[i - 1];
        sum += term[i];
        // The test looks back three places, so it cannot start before i = 3. If it never passes,
        // the sum after kBesselMaxSteps steps is returned.
        if (i >= 3) {
            const float d = float(std::fabs(term[i - 1] - term[i - 3]));
            if (d <= kBesselTolerance) break;
        }
    }
    value = float(sum);
}

}  // namespace terl::classic
