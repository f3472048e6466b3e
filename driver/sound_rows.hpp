#pragma once
// The rows of a run whose single-precision evaluation cannot be trusted, and what replaces
// them.
//
// The single-precision layer system loses the constants of layers below deep interfaces, the
// fixed quadrature cannot follow the integrands of a point many contact radii deep or of a
// structure many contact radii thick, and its cut-off leaves part of the integrals of a point
// just below the surface. Every point below the surface is therefore also evaluated soundly
// (double precision, constants referred to each layer's own faces, a quadrature that follows
// the depth and the structure, and the half-space part of the top layer in closed form). A
// row keeps its single-precision values when each of them lies within kTolerance of that
// response's largest magnitude in the run from the sound value; otherwise it takes the sound
// values, and so does the other row of an interface point. Points on the surface keep theirs.

#include <vector>

#include "point_evaluator.hpp"
#include "deck_places.hpp"
#include "driver_tables.hpp"

inline constexpr double kTolerance = 0.009;  // of a response's largest magnitude in the run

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

// Replaces the rows that cannot be trusted by sound values. Stops the run, naming the point
// and its place in the deck, when a row has a value that is not finite and no sound value can
// take its place, or when the sound evaluation cannot be made.
void replace_unsound_rows(std::vector<Evaluation>& evaluations, const int& NL,
                          const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                          const float& RADIUS, const float& Q, const DeckPlaces& places);
