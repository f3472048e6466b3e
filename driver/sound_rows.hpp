#pragma once
// The rows of a run whose single-precision evaluation cannot be trusted, and what replaces
// them.
//
// The single-precision layer system loses the constants of layers below deep interfaces, and
// the fixed quadrature cannot follow the integrands of a point many contact radii deep. Every
// point at least kCheckedDepth contact radii deep is therefore also evaluated soundly (double
// precision, constants referred to each layer's own faces, a quadrature that follows the
// depth). A row keeps its single-precision values when each of them lies within kTolerance of
// that response's largest magnitude in the run from the sound value; otherwise the row takes
// the sound values. Shallower points (the integrands there reach far in m, and the fixed
// quadrature follows them) keep theirs.

#include <vector>

#include "FINAL.hpp"
#include "driver_tables.hpp"

inline constexpr float kCheckedDepth = 0.5f;  // contact radii
inline constexpr double kTolerance = 0.009;   // of a response's largest magnitude in the run

// One evaluation of a run: a point of the deck under one wheel, in one layer.
struct Evaluation {
    int point;   // number of the point in the deck, from 1
    int wheel;   // 1, or 2 for the second wheel of a dual pair
    float Z;     // depth, mm
    float R;     // distance from the wheel evaluated, mm
    int LAY;     // layer evaluated
    int kind;    // 1, or 2 for the evaluation of an interface point in the layer below
    ResultRow row;
};

// Replaces the rows that cannot be trusted by sound values. Stops the run, naming the point,
// when a row has a value that is not finite and no sound value can take its place.
void replace_unsound_rows(std::vector<Evaluation>& evaluations, const int& NL,
                          const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                          const float& RADIUS, const float& Q);
