#pragma once
// A classic deck's result rows computed by the accurate engine: the evaluation of
// terlfile --accurate, shared by the program and the library.

#include <functional>
#include <vector>

#include "solver_tables.hpp"
#include "deck_values.hpp"
#include "terl/engine.hpp"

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

// The deck's rows (read and checked by read_first_stage and read_second_stage) by the engine
// on its structure, all interfaces bonded: every point under the first wheel, then (dual)
// under the second; an interface point once more in the layer below. A dual wheel's rows are
// the two wheels' rows combined: TaoRZ is the shear along the line through the wheels (the xz
// component), the rest the plain sums. No rows for a wheel code other than 1 or 2.
std::vector<AccurateDeckRow> accurate_deck_rows(const DeckValues& deck,
                                                const terl::EngineOptions& options,
                                                const AccurateDeckObserver& observer = {});
