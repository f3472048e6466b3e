#include "accurate_deck_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "input_checks.hpp"
#include "terl/input_error.hpp"
#include "value_place.hpp"

namespace {

bool finite_row(const ResultRow& row) {
    return std::all_of(row.begin(), row.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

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
    std::vector<int> point_of;  // the deck's point number of each row
    for (int i = 1; i <= NEVAL; ++i) {
        const bool first = i <= d.NP;
        const int p = first ? i : i - d.NP;
        const float Z = d.ZLIST(p);
        const float R = first ? d.RLIST(p) : std::fabs(d.RLIST(p) - kWheelSpacing);
        if (observer.point) observer.point(Z, R);
        const std::vector<int> at = engine.layers_at(deck_value(Z));
        for (std::size_t k = 0; k < at.size(); ++k) {
            const std::string point = "point " + std::to_string(p) + " (depth " + value_text(Z) + " mm, distance " +
                                      value_text(R) + " mm)" + (first ? "" : " under the second wheel");
            const std::string layer = k != 0 ? " in the layer below the interface" : "";
            terl::AxisymmetricResponse r;
            try {
                r = engine.axisymmetric(wheel.radius, wheel.pressure, deck_value(Z), deck_value(R), at[k]);
            } catch (const terl::NotFiniteResult&) {
                error_stop(point + layer + " cannot be evaluated: a value is not finite" + place_text(d.places.ZLIST(p)),
                           StopStatus::BadInput);
            } catch (const terl::InputError& e) {
                // The deck's checks leave only a point too far from the wheel for its depth.
                error_stop(point + " cannot be evaluated: it lies too far from the wheel for the integration at " +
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
            if (!finite_row(row))
                error_stop(point + layer + " cannot be evaluated: a value is beyond the single-precision range" +
                               place_text(d.places.ZLIST(p)),
                           StopStatus::BadInput);
            if (observer.row) observer.row(row);
            rows.push_back({row, k != 0});
            shear_sign.push_back(first || d.RLIST(p) >= kWheelSpacing ? 1.0 : -1.0);
            point_of.push_back(p);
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
        if (!finite_row(a))
            error_stop("point " + std::to_string(point_of[i]) + " (depth " + value_text(a[0]) + " mm, distance " +
                           value_text(a[1]) + " mm)" + (rows[i].below_interface ? " in the layer below the interface" : "") +
                           " cannot be evaluated: the two wheels' values add up beyond the single-precision range" +
                           place_text(d.places.ZLIST(point_of[i])),
                       StopStatus::BadInput);
    }
    rows.resize(m);
    return rows;
}
