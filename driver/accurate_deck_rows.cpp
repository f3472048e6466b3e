/*
 * Turns a checked deck into result rows computed by the accurate engine. The deck is first
 * expanded into a flat list of evaluations, whose order everything later relies on. DeckEngine
 * holds the engine, the wheel and the layer faces, and maps each evaluation to an engine point
 * before asking for responses. Its row path checks the points, computes in double precision,
 * narrows to float and stops with the point's place in the deck when a value cannot be shown. For
 * a dual pair the second half of the list is then folded onto the first.
 */
#include "accurate_deck_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "input_checks.hpp"
#include "point_geometry.hpp"
#include "terl/input_error.hpp"
#include "value_place.hpp"

namespace terl::classic {

// Both wheels see the same depths, so an interface point adds its extra evaluation in both halves
// of a dual list. That keeps the halves equally long, which the pairing of row i with row m + i
// needs.
std::vector<DeckEvaluation> deck_evaluations(const DeckValues& d) {
    const bool single = d.WHEELS == 1.0f;
    const bool dual = d.WHEELS == 2.0f;
    const int NEVAL = single ? d.NP : dual ? 2 * d.NP : 0;
    std::vector<DeckEvaluation> evaluations;
    for (int i = 1; i <= NEVAL; ++i) {
        // With NP = 3 and a dual pair, i runs to 6, and i = 5 is point 2 under wheel 2.
        const int point = i <= d.NP ? i : i - d.NP;
        const int wheel = i <= d.NP ? 1 : 2;
        const float Z = d.ZLIST(point);
        const float R = wheel == 1 ? d.RLIST(point) : std::fabs(d.RLIST(point) - kWheelSpacing);
        int LAY = 0;
        bool found = false;
        bool on_interface = false;
        find_layer(Z, d.NL, d.H, LAY, found, on_interface);
        evaluations.push_back({point, wheel, Z, R, LAY, 1});
        if (on_interface) evaluations.push_back({point, wheel, Z, R, LAY + 1, 2});
    }
    return evaluations;
}

namespace {

bool finite_row(const ResultRow& row) {
    return std::all_of(row.begin(), row.end(), [](float v) { return std::isfinite(v); });
}

std::string point_text(const DeckEvaluation& ev) {
    return "point " + std::to_string(ev.point) + " (depth " + float_text(ev.Z) + " mm, distance " +
           float_text(ev.R) + " mm)" + (ev.wheel == 1 ? "" : " under the second wheel") +
           (ev.kind == 2 ? " in the layer below the interface" : "");
}

terl::CircularLoad wheel_of_radius(const DeckValues& d, float RADIUS) {
    return {0.0, 0.0, deck_value(RADIUS), deck_value(d.Q)};
}

}  // namespace

DeckEngine::DeckEngine(const DeckValues& d, const terl::EngineOptions& options)
    : DeckEngine(d, options, 0.0f) {
    // The delegated constructor has built the engine and the faces with a radius of zero; the
    // wheel is replaced here, before anything is evaluated.
    wheel_ = deck_wheel(d, 0.0);
}

DeckEngine::DeckEngine(const DeckValues& d, const terl::EngineOptions& options, float RADIUS)
    : engine_(deck_layers(d), options), wheel_(wheel_of_radius(d, RADIUS)) {
    // The faces as the engine sums them.
    double depth = 0.0;
    // Thicknesses of 100 and 200 over a last layer give tops 0, 100, 300 and bottoms 100, 300,
    // infinity. The last layer's own thickness is never read.
    for (const terl::Layer& layer : engine_.layers()) {
        top_.push_back(depth);
        if (bottom_.size() + 1 < engine_.layers().size()) {
            depth += layer.thickness;
            bottom_.push_back(depth);
        } else {
            bottom_.push_back(std::numeric_limits<double>::infinity());
        }
    }
}

// Keeps the order and length of the list, so an index the engine reports is also an index into
// evaluations. LAY must lie between 1 and the number of layers, since it selects the faces
// unchecked.
std::vector<terl::Engine::AxisymmetricPoint> DeckEngine::points_of(
    const std::vector<DeckEvaluation>& evaluations) const {
    std::vector<terl::Engine::AxisymmetricPoint> points;
    for (const DeckEvaluation& ev : evaluations) {
        const std::size_t j = std::size_t(ev.LAY - 1);
        // The deck finds the layer from its float values, while the faces here are sums in double.
        // Clamping keeps a depth that rounds slightly past a face inside the layer asked for: with
        // a top face at 100, a depth of 99.99999 in the layer below becomes 100.
        points.push_back({std::clamp(deck_value(ev.Z), top_[j], bottom_[j]), deck_value(ev.R), ev.LAY});
    }
    return points;
}

std::vector<double> DeckEngine::radial_displacements(const std::vector<DeckEvaluation>& evaluations) {
    std::vector<double> out;
    for (const terl::AxisymmetricResponse& r :
         engine_.axisymmetric(wheel_.contact_radius(), wheel_.pressure, points_of(evaluations)))
        out.push_back(r.disp_r);
    return out;
}

// Relies on the engine refusing a bad point with an InputError, which is turned into a stop worded
// for the deck. The list must not be empty if the engine refuses, because a point is looked up for
// the message.
void DeckEngine::check(const std::vector<DeckEvaluation>& evaluations, const DeckPlaces& places) const {
    try {
        engine_.check_axisymmetric(wheel_.contact_radius(), wheel_.pressure, points_of(evaluations));
    } catch (const terl::InputError& e) {
        // The message names the first point refused.
        std::size_t i = 0;
        const std::string item = e.item();
        // Item text such as "points[12]" yields 12, counted from 0, as stoul ends at the bracket.
        // An item of another form leaves the first evaluation to be named.
        if (item.rfind("points[", 0) == 0) i = std::stoul(item.substr(7));
        // The deck's checks leave a point too far from the wheel for its depth, and a wheel too
        // wide for the depth scale of a point under a very thin top layer.
        const DeckEvaluation& ev = evaluations.at(i);
        // The wording of the allowed range is the only sign of which limit was hit, so this prefix
        // has to match the engine's text.
        const bool too_wide = e.allowed().rfind("a radius", 0) == 0;
        const std::string why =
            too_wide ? "the contact radius is too large for the integration at its depth under a top layer " +
                           float_text(float(engine_.layers().front().thickness)) + " mm thick"
                     : "it lies too far from the wheel for the integration at its depth";
        error_stop("point " + std::to_string(ev.point) + " (depth " + float_text(ev.Z) + " mm, distance " +
                       float_text(ev.R) + " mm)" + (ev.wheel == 1 ? "" : " under the second wheel") +
                       " cannot be evaluated: " + why + " (" + e.allowed() + ")" +
                       place_text(places.ZLIST(ev.point)),
                   StopStatus::BadInput);
    }
}

// An empty result for a non-empty list means a non-finite value. Only NotFiniteResult is handled
// here; other exceptions reach the caller.
std::vector<ResultRow> DeckEngine::values(const std::vector<DeckEvaluation>& evaluations,
                                          std::size_t* not_finite) {
    std::vector<terl::AxisymmetricResponse> responses;
    try {
        responses = engine_.axisymmetric(wheel_.contact_radius(), wheel_.pressure, points_of(evaluations));
    } catch (const terl::NotFiniteResult& e) {
        const std::string item = e.item();
        if (not_finite != nullptr) *not_finite = item.rfind("points[", 0) == 0 ? std::stoul(item.substr(7)) : 0;
        return {};
    }
    std::vector<ResultRow> rows;
    for (std::size_t i = 0; i < evaluations.size(); ++i) {
        const terl::AxisymmetricResponse& r = responses[i];
        // Z and R are the deck's own values, not the clamped depth given to the engine.
        rows.push_back({evaluations[i].Z, evaluations[i].R, float(r.sigma_z), float(r.sigma_t),
                        float(r.sigma_r), float(r.tau_rz), float(r.disp_z), float(r.eps_z),
                        float(r.eps_t), float(r.eps_r)});
    }
    return rows;
}

// The check comes first so that a refused point ends in a message with its place.
std::vector<ResultRow> DeckEngine::rows(const std::vector<DeckEvaluation>& evaluations,
                                        const DeckPlaces& places) {
    check(evaluations, places);
    std::size_t not_finite = 0;
    const std::vector<ResultRow> rows = values(evaluations, &not_finite);
    // An empty list also gives no rows, and that is not an error.
    if (rows.empty() && !evaluations.empty()) {
        const DeckEvaluation& ev = evaluations.at(not_finite);
        error_stop(point_text(ev) + " cannot be evaluated: a value is not finite" + place_text(places.ZLIST(ev.point)),
                   StopStatus::BadInput);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Finite in double but not after narrowing to float, hence a different message from the
        // one above.
        if (!finite_row(rows[i]))
            error_stop(point_text(evaluations[i]) + " cannot be evaluated: a value is beyond the single-precision range" +
                           place_text(places.ZLIST(evaluations[i].point)),
                       StopStatus::BadInput);
    }
    return rows;
}

// Z and R stay those of the first row, so the pair is reported at its distance from the first
// wheel.
ResultRow dual_row(const ResultRow& first, const ResultRow& second, float RLIST) {
    // Each row's shear sign is the direction of its wheel's radial axis along +x.
    const double second_sign = RLIST >= kWheelSpacing ? 1.0 : -1.0;
    ResultRow a = first;
    for (std::size_t k = 2; k < a.size(); ++k) {
        // Column 5 is the shear. For a point short of the second wheel that wheel's radial axis
        // points along -x, so shears of 0.20 and 0.05 combine to 0.15; from the second wheel
        // outwards they give 0.25.
        if (k == 5) a[k] = float(double(a[k]) + second_sign * double(second[k]));
        else a[k] = a[k] + second[k];
    }
    return a;
}

// Points are checked and computed one at a time, so the observer may already have been shown
// earlier points when a later one stops the run.
std::vector<AccurateDeckRow> accurate_deck_rows(const DeckValues& d,
                                                const terl::EngineOptions& options,
                                                const AccurateDeckObserver& observer) {
    DeckEngine engine(d, options);
    const std::vector<DeckEvaluation> evaluations = deck_evaluations(d);
    std::vector<AccurateDeckRow> rows;
    for (std::size_t begin = 0; begin < evaluations.size();) {
        // A point under one wheel: one evaluation, or two on an interface.
        std::size_t end = begin + 1;
        while (end < evaluations.size() && evaluations[end].kind == 2) ++end;
        const std::vector<DeckEvaluation> point(evaluations.begin() + std::ptrdiff_t(begin),
                                                evaluations.begin() + std::ptrdiff_t(end));
        if (observer.point) observer.point(point.front().Z, point.front().R);
        // Both layers of an interface point go to the engine in one call.
        const std::vector<ResultRow> point_rows = engine.rows(point, d.places);
        for (std::size_t k = 0; k < point.size(); ++k) {
            if (observer.row) observer.row(point_rows[k]);
            rows.push_back({point_rows[k], point[k].kind == 2});
        }
        begin = end;
    }
    if (d.WHEELS != 2.0f) return rows;

    // Row m + i belongs to the same point and layer as row i.
    const std::size_t m = rows.size() / 2;
    for (std::size_t i = 0; i < m; ++i) {
        // Takes the deck's distance from the first wheel, not the evaluation's R, because the sign
        // depends on which side of the second wheel the point lies.
        rows[i].values = dual_row(rows[i].values, rows[m + i].values, d.RLIST(evaluations[i].point));
        // Two finite floats can still add up to an infinity, so the sum needs its own test.
        if (!finite_row(rows[i].values))
            error_stop("point " + std::to_string(evaluations[i].point) + " (depth " + float_text(evaluations[i].Z) +
                           " mm, distance " + float_text(d.RLIST(evaluations[i].point)) + " mm)" +
                           (rows[i].below_interface ? " in the layer below the interface" : "") +
                           " cannot be evaluated: the two wheels' values add up beyond the single-precision range" +
                           place_text(d.places.ZLIST(evaluations[i].point)),
                       StopStatus::BadInput);
    }
    // The second wheel's rows are now contained in the first half and are dropped.
    rows.resize(m);
    return rows;
}

}  // namespace terl::classic
