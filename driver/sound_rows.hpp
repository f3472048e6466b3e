#pragma once
// The rows of a run whose single-precision evaluation cannot be trusted, and what replaces
// them.
//
// The single-precision layer system loses the constants of layers below deep interfaces, the
// fixed quadrature cannot follow the integrands of a point many contact radii deep or of a
// structure many contact radii thick, its cut-off leaves part of the integrals of a point just
// below the surface out, and on the surface under the wheel it can be far off. So every row is
// also computed by the accurate engine (accurate_deck_rows), and compared with it on the scale
// of the run: each response's largest magnitude among the engine's rows (a dual wheel's rows
// as the report shows them, the two wheels added).
// - A row below the surface keeps its classic values while each lies within kTolerance of
//   that scale from the engine's value.
// - A surface row keeps them within kSurfaceTolerance, the classic algorithm's usual accuracy
//   there; a kept surface row more than kSurfaceWarning off is named in a warning.
// - Otherwise the row shows the engine's values, and so do the other rows of the same point
//   (the other layer of an interface point, the other wheel of a dual pair), so that what the
//   bonded interface carries across stays continuous and a dual row is the engine's sum; a
//   warning names the points so replaced.

#include <vector>

#include "deck_places.hpp"
#include "solver_tables.hpp"
#include "warning_sink.hpp"

namespace terl::classic {

inline constexpr double kTolerance = 0.009;         // below the surface
inline constexpr double kSurfaceTolerance = 0.07;   // on the surface
inline constexpr double kSurfaceWarning = 0.02;     // on the surface, kept but named

// One evaluation of a run: a point under one wheel, in one layer.
struct Evaluation {
    int point;   // number of the point, from 1
    int wheel;   // 1, or 2 for the second wheel of a dual pair
    float Z;     // depth, mm
    float R;     // distance from the wheel evaluated, mm
    int LAY;     // layer evaluated
    int kind;    // 1, or 2 for the evaluation of an interface point in the layer below
    ResultRow row;            // classic values, the engine's once replaced
    bool replaced = false;
};

// Compares every row with its engine values (`engine`, a row per evaluation) and replaces the
// rows that cannot be trusted by them; warns (one line each) about replaced rows and about kept
// surface rows beyond kSurfaceWarning. dual: the second half of the evaluations is the second
// wheel of the first half, evaluation for evaluation. Stops, naming the point and its place,
// when an engine value is not finite in single precision.
void check_rows(std::vector<Evaluation>& evaluations, const std::vector<ResultRow>& engine, bool dual,
                const DeckPlaces& places, const WarningSink& warn);

// Whether check_rows would keep every row and name none whatever the engine's values, as long
// as each lies within `allowance` (a part of its response's largest magnitude among the rows)
// of `engine`: the engine values of a looser tolerance, which settle most runs for a fraction
// of the work.
bool clearly_kept(const std::vector<Evaluation>& evaluations, const std::vector<ResultRow>& engine,
                  double allowance, bool dual);

// "point 4", "points 2, 5 and 9": points named in a message.
std::string point_list(const std::vector<int>& points);

}  // namespace terl::classic
