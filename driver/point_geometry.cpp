#include "point_geometry.hpp"

#include <cmath>
#include <limits>

#include "deck_values.hpp"
#include "driver_tables.hpp"

namespace terl::classic {

void contact_radius(const float& LOAD, const float& Q, float& RADIUS) {
    const float area_over_pi = LOAD / (kPi * Q);
    RADIUS = std::sqrt(area_over_pi);
}

void find_layer(const float& Z, const int& NL, const LayerTable& H, int& LAY, bool& found,
                bool& on_interface) {
    found = false;
    float d = 0.0f;
    for (int j = 1; j <= NL - 1; ++j) {
        d = d + H(j);
        const double top = static_cast<double>(d) - static_cast<double>(H(j));
        if (Z <= d && top < static_cast<double>(Z)) {
            LAY = j;
            found = true;
            break;
        }
    }
    if (!found && Z > d) {
        LAY = NL;
        found = true;
    }
    if (Z == 0.0f) {
        LAY = 1;
        found = true;
    }
    on_interface = found && d == Z && Z != 0.0f;
    if (on_interface || !(Z > 0.0f)) return;

    // A depth typed as the sum of the typed thicknesses is on that interface, however the
    // single-precision sum rounded: the decimal values summed in double agree with it to the
    // rounding of that sum, where any other typed depth differs in its seventh digit.
    const double typed = deck_value(Z);
    double sum = 0.0;
    for (int j = 1; j <= NL - 1; ++j) {
        sum += deck_value(H(j));
        if (std::fabs(typed - sum) <= 4.0 * j * std::numeric_limits<double>::epsilon() * sum) {
            LAY = j;
            found = true;
            on_interface = true;
            return;
        }
    }
}

}  // namespace terl::classic
