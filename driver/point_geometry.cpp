#include "point_geometry.hpp"

#include <cmath>

#include "driver_tables.hpp"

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
}
