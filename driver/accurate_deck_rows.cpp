#include "accurate_deck_rows.hpp"

#include <cmath>
#include <cstddef>

#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "input_checks.hpp"
#include "terl/input_error.hpp"
#include "value_place.hpp"

std::vector<AccurateDeckRow> accurate_deck_rows(const DeckValues& d,
                                                const terl::EngineOptions& options,
                                                const AccurateDeckObserver& observer) {
    const bool single = d.WHEELS == 1.0f;
    const bool dual = d.WHEELS == 2.0f;

    terl::Engine engine(deck_layers(d), options);
    const terl::CircularLoad wheel = deck_wheel(d, 0.0);
    const int NEVAL = single ? d.NP : dual ? 2 * d.NP : 0;

    // Each row's shear sign is the direction of its wheel's radial axis along +x.
    std::vector<AccurateDeckRow> rows;
    std::vector<double> shear_sign;
    for (int i = 1; i <= NEVAL; ++i) {
        const bool first = i <= d.NP;
        const int p = first ? i : i - d.NP;
        const float Z = d.ZLIST(p);
        const float R = first ? d.RLIST(p) : std::fabs(d.RLIST(p) - kWheelSpacing);
        if (observer.point) observer.point(Z, R);
        const std::vector<int> at = engine.layers_at(deck_value(Z));
        for (std::size_t k = 0; k < at.size(); ++k) {
            terl::AxisymmetricResponse r;
            try {
                r = engine.axisymmetric(wheel.radius, wheel.pressure, deck_value(Z), deck_value(R), at[k]);
            } catch (const terl::InputError& e) {
                // The deck's checks leave only a point too far from the wheel for its depth.
                error_stop("point " + std::to_string(p) + " (depth " + value_text(Z) + " mm, distance " +
                               value_text(R) + " mm)" + (first ? "" : " under the second wheel") +
                               " cannot be evaluated: it lies too far from the wheel for the integration at " +
                               "its depth (" + e.allowed() + ")" + place_text(d.places.ZLIST(p)),
                           StopStatus::BadInput);
            }
            const ResultRow row = {Z,
                                   R,
                                   float(r.sigma_z),
                                   float(r.sigma_t),
                                   float(r.sigma_r),
                                   float(r.tau_rz),
                                   float(r.disp_z),
                                   float(r.eps_z),
                                   float(r.eps_t),
                                   float(r.eps_r)};
            if (observer.row) observer.row(row);
            rows.push_back({row, k != 0});
            shear_sign.push_back(first || d.RLIST(p) >= kWheelSpacing ? 1.0 : -1.0);
        }
    }
    if (!dual) return rows;

    // Row m + i belongs to the same point and layer as row i. Normal stresses, displacement and
    // strains add as they are (both wheels' radial axes lie along the line); the shear adds
    // with each wheel's radial direction.
    const std::size_t m = rows.size() / 2;
    for (std::size_t i = 0; i < m; ++i) {
        ResultRow& a = rows[i].values;
        const ResultRow& b = rows[m + i].values;
        for (std::size_t k = 2; k < a.size(); ++k) {
            if (k == 5) a[k] = float(shear_sign[i] * a[k] + shear_sign[m + i] * b[k]);
            else a[k] = a[k] + b[k];
        }
    }
    rows.resize(m);
    return rows;
}
