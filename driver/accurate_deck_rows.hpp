#pragma once
// A classic deck's result rows computed by the accurate engine: the evaluation of
// terlfile --accurate, and the yardstick the classic run checks its rows against. Both map the
// deck to the engine here, so a row the classic run replaces shows the numbers --accurate
// prints.

#include <functional>
#include <vector>

#include "deck_places.hpp"
#include "deck_values.hpp"
#include "solver_tables.hpp"
#include "terl/engine.hpp"

namespace terl::classic {

// One evaluation of a deck: a point under one wheel, in one layer.
struct DeckEvaluation {
    int point;   // number of the point in the deck, from 1
    int wheel;   // 1, or 2 for the second wheel of a dual pair
    float Z;     // depth, mm
    float R;     // distance from the wheel evaluated, mm
    int LAY;     // layer evaluated
    int kind;    // 1, or 2 for the evaluation of an interface point in the layer below
};

// The deck's evaluations in the order of a run: every point under the first wheel, then
// (dual) under the second; a point on an interface (find_layer) once more in the layer below.
// None for a wheel code other than 1 or 2.
std::vector<DeckEvaluation> deck_evaluations(const DeckValues& deck);

// The engine on a deck's structure (every interface bonded, the values as the deck wrote
// them) under its wheel.
class DeckEngine {
public:
    // The wheel of the deck's LOAD and Q.
    DeckEngine(const DeckValues& deck, const terl::EngineOptions& options);
    // A wheel of pressure Q on a given contact radius (mm).
    DeckEngine(const DeckValues& deck, const terl::EngineOptions& options, float RADIUS);

    // The rows (Z and R as given, then the eight responses in the report's column order) of
    // evaluations, each at its depth held within its layer's extent: a depth on an interface
    // by the deck's rule is that interface's depth for the engine, however the thicknesses
    // summed. Stops, naming the point and its place, for a point too far from the wheel for
    // the integration at its depth.
    std::vector<ResultRow> rows(const std::vector<DeckEvaluation>& evaluations,
                                const DeckPlaces& places);

    // The stop of rows() for a point the engine refuses, evaluating nothing.
    void check(const std::vector<DeckEvaluation>& evaluations, const DeckPlaces& places) const;

    // The rows of evaluations check() has accepted as they come: a value beyond single
    // precision is an infinity. None where a value is not finite even in double precision
    // (*not_finite, if given, then names the evaluation).
    std::vector<ResultRow> values(const std::vector<DeckEvaluation>& evaluations, std::size_t* not_finite = nullptr);

    // The radial displacement (mm, away from the wheel's centre) of each evaluation, which the
    // report does not show, at the depths rows() takes; for evaluations rows() has accepted.
    std::vector<double> radial_displacements(const std::vector<DeckEvaluation>& evaluations);

private:
    std::vector<terl::Engine::AxisymmetricPoint> points_of(const std::vector<DeckEvaluation>& evaluations) const;

    terl::Engine engine_;
    terl::CircularLoad wheel_;
    std::vector<double> top_, bottom_;  // each layer's faces for the engine, mm
};

// The report row of a dual pair: the second wheel's row added to the first's, the normal
// stresses, displacement and strains as they are (both wheels' radial axes lie along the
// line), the shear along +x (each wheel's radial direction). RLIST: the point's distance from
// the first wheel.
ResultRow dual_row(const ResultRow& first, const ResultRow& second, float RLIST);

// One result row: Z, R and the eight responses in the report's column order.
struct AccurateDeckRow {
    ResultRow values{};
    bool below_interface = false;  // the second row of a point on an interface ("L")
};

// What a run shows while the rows are computed, in the order of the evaluations: `point`
// before each point under each wheel (its depth and distance from that wheel), `row` after
// each evaluation (before a dual pair's rows are combined). Either may be left empty.
struct AccurateDeckObserver {
    std::function<void(float Z, float R)> point;
    std::function<void(const ResultRow& row)> row;
};

// The deck's rows (read and checked by read_first_stage and read_second_stage) by the engine,
// one row per evaluation of deck_evaluations; a dual wheel's rows are the pairs' dual_row.
std::vector<AccurateDeckRow> accurate_deck_rows(const DeckValues& deck,
                                                const terl::EngineOptions& options,
                                                const AccurateDeckObserver& observer = {});

}  // namespace terl::classic
