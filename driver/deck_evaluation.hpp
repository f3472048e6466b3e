#pragma once
// The evaluation part of a classic run, shared by terlfile and the library: every point of the
// deck under the first wheel, then (dual) under the second, an interface point once more in
// the layer below; the rows the single-precision evaluation cannot be trusted for replaced;
// then the result table as the report shows it.

#include <vector>

#include "point_evaluator.hpp"
#include "deck_values.hpp"
#include "driver_tables.hpp"
#include "sound_rows.hpp"

// Every evaluation of the run in order, with its row (sound values where needed). Stops, as
// replace_unsound_rows does, for a point that cannot be evaluated soundly.
std::vector<Evaluation> evaluate_deck(PointEvaluator& evaluator, const DeckValues& deck,
                                      const GaussTable& XG, const GaussTable& WG,
                                      const GaussCounts& NG);

// Rows 1 .. of RES and KIND from the evaluations, a dual pair's second-wheel rows added to the
// first-wheel rows as plain numbers. Returns how many rows the report shows (NOUT).
int fill_result_table(const std::vector<Evaluation>& evaluations, float WHEELS, ResultTable& RES,
                      RowKindList& KIND);
