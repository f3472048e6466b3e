#pragma once
// The evaluation part of a classic run, shared by terlfile and the library: every point of the
// deck under the first wheel, then (dual) under the second, an interface point once more in
// the layer below; every row checked against the accurate engine and the rows that cannot be
// trusted replaced (check_rows); then the result table as the report shows it.

#include <vector>

#include "accurate_deck_rows.hpp"
#include "point_evaluator.hpp"
#include "deck_values.hpp"
#include "driver_tables.hpp"
#include "sound_rows.hpp"
#include "terl/engine.hpp"
#include "warning_sink.hpp"

namespace terl::classic {

// The engine's options for the check: those of terlfile --accurate by default, so that a
// replaced row shows its numbers.
inline constexpr terl::EngineOptions kCheckOptions{1e-6, 1};

// The engine's options for a first look that settles most runs (clearly_kept), and how far
// its values may lie from the check's own for that, in parts of each response's largest
// magnitude: thirty times its tolerance (at 1e-5 the engine's verification cases are off by
// at most 2.3e-6 of a component's largest magnitude, the layered ones by under 5e-8).
inline constexpr terl::EngineOptions kScreeningOptions{1e-5, 1};
inline constexpr double kScreeningAllowance = 30.0 * kScreeningOptions.tolerance;

// Checks the evaluations (`list`: the same evaluations for the engine) against the engine
// (check_rows), the engine's rows of the whole list in one call. RADIUS: the contact radius the
// classic rows were computed with, or 0 for the deck's wheel.
void check_against_engine(std::vector<Evaluation>& evaluations, const std::vector<DeckEvaluation>& list,
                          const DeckValues& deck, float RADIUS, bool dual, const WarningSink& warn);

// Every evaluation of the run in order, with its row (the engine's values where needed). The
// engine's rows come from one engine for the deck, all points in one call. Stops, as
// check_rows and DeckEngine::rows do, for a point that cannot be evaluated.
std::vector<Evaluation> evaluate_deck(PointEvaluator& evaluator, const DeckValues& deck,
                                      const GaussTable& XG, const GaussTable& WG,
                                      const GaussCounts& NG, const WarningSink& warn);

// Rows 1 .. of RES and KIND from the evaluations, a dual pair's second-wheel rows added to the
// first-wheel rows as plain numbers (replaced rows too: the column keeps its meaning). Returns
// how many rows the report shows (NOUT).
int fill_result_table(const std::vector<Evaluation>& evaluations, float WHEELS, ResultTable& RES,
                      RowKindList& KIND);

}  // namespace terl::classic
