#pragma once
// The checks of input values, used by the analysis program and the input screen alike.
//
// Per value: each function returns the problem in the user's words (the item as the README
// names it, the value and the allowed range, for example "Poisson's ratio of layer 2 = 0.6 is
// outside the range -1 < PR <= 0.5"), or nothing when the value is accepted. The warning
// functions likewise return the text of a likely mistake that is still accepted.
//
// Per deck: the analysis program's refusals. Each stops the run with the first problem and
// the place of its value (line, unit, file), status 3, and hands warnings to a sink.

#include <optional>
#include <string>

#include "deck_places.hpp"
#include "driver_tables.hpp"
#include "value_place.hpp"
#include "warning_sink.hpp"

namespace terl::classic {

// A problem's or a warning's text; nothing when there is none.
using CheckText = std::optional<std::string>;

// Shortest text that reads back as the same single-precision value ("0.35", "1e-30"), as
// messages show values.
std::string float_text(float value);

CheckText layer_count_problem(int NL);                // 2 to 5
CheckText modulus_problem(int layer, float E);         // E > 0 MPa
CheckText poisson_ratio_problem(int layer, float PR);  // -1 < PR <= 0.5
CheckText thickness_problem(int layer, float H);       // H > 0 mm
// A modulus or thickness above 0 but below the smallest normal single-precision number has
// lost its digits and gives infinite responses: the analysis refuses it (the input screen
// keeps what was typed, and the run names the problem).
CheckText subnormal_modulus_problem(int layer, float E);
CheckText subnormal_thickness_problem(int layer, float H);
CheckText wheel_load_problem(float LOAD);              // load > 0 N
CheckText tyre_pressure_problem(float Q);              // pressure > 0 MPa

// Contact radius sqrt(LOAD/(pi Q)) (mm) a positive normal single-precision value; asked only
// once the load and the pressure are each accepted.
CheckText contact_radius_problem(float LOAD, float Q);
// A contact radius given as it is (the library's loads by radius).
CheckText given_radius_problem(float RADIUS);

CheckText point_count_problem(int NP);            // 0 to 50
CheckText distance_problem(int point, float R);   // distance >= 0 mm

// Depth Z (mm) of point `point` >= 0 and inside a layer of the structure (NL, H) as the layer
// search finds it (not between two layers by rounding).
CheckText depth_problem(int point, float Z, int NL, const LayerTable& H);

// Wheels evaluated for a wheel code: 1 (code 1.0), 2 (code 2.0), 0 for any other code.
int wheel_count(float WHEELS);

// Result rows of a run: one per point and wheel, one more per wheel for each point on an
// interface. Points whose depth has a problem count once.
int result_rows(int NP, const PointTable& ZLIST, int NL, const LayerTable& H, int wheels);
CheckText result_rows_problem(int rows);  // at most 30

CheckText gauss_count_problem(int set, int count);          // even, 2 to 10
CheckText gauss_abscissa_problem(int node, int set, float x);  // -1 < x < 1

// A contact radius below 25 mm or above 400 mm: load or pressure probably in other units.
CheckText contact_radius_warning(float LOAD, float Q);
// A wheel code other than 1 or 2: no point is evaluated.
CheckText wheel_code_warning(float WHEELS);

// Stops the run (status 3) with `problem` and the place of the value.
[[noreturn]] void refuse(const std::string& problem, const ValuePlace& place);

// NL, NP, NG(s), XG(j, s), each checked as soon as it is read.
void check_layer_count(const int& NL, const ValuePlace& place);
void check_point_count(const int& NP, const ValuePlace& place);
void check_gauss_count(const int& s, const GaussCounts& NG, const ValuePlace& place);
void check_gauss_abscissa(const int& j, const int& s, const GaussTable& XG,
                          const ValuePlace& place);

// The first stage of the deck: moduli, Poisson's ratios, thicknesses, load, pressure and the
// contact radius they give; then the contact radius warning.
void check_layers_and_load(const int& NL, const LayerTable& E, const LayerTable& PR,
                           const LayerTable& H, const float& LOAD, const float& Q,
                           const DeckPlaces& places, const WarningSink& warn);

// The second stage: the wheel code warning, each point's depth and distance, and the result
// rows of the run (the limit is counted at the line of the number of points).
void check_point_table(const int& NP, const PointTable& ZLIST, const PointTable& RLIST,
                       const int& NL, const LayerTable& H, const float& WHEELS,
                       const DeckPlaces& places, const WarningSink& warn);

}  // namespace terl::classic
