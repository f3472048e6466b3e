/*
 * Judges input values in two layers. Pure functions compare a value with its range and return a
 * message or nothing; the check functions call them in a fixed order, stop the run at the first
 * problem through refuse, and pass accepted oddities to the warning sink. Nothing is stored
 * between calls, so the order of the checks matters: counts have to be accepted before the tables
 * they index are walked, and load and pressure before the radius computed from them.
 */
#include "input_checks.hpp"

#include <charconv>
#include <cstdio>
#include <limits>

#include "error_stop.hpp"
#include "point_geometry.hpp"

namespace terl::classic {

std::string float_text(float value) {
    char buffer[32];
    // to_chars writes no terminating null, so the string is cut at the returned end pointer.
    // Without a precision it gives the shortest text that reads back as the same float, well
    // within 32 characters.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

constexpr float kSmallestRadius = 25.0f;   // mm; below it a load in kN is likelier than a tyre
constexpr float kLargestRadius = 400.0f;   // mm

std::string of_layer(const char* what, int layer) {
    return std::string(what) + " of layer " + std::to_string(layer);
}

std::string of_point(const char* what, int point) {
    return std::string(what) + " of point " + std::to_string(point);
}

std::string outside(const std::string& item, const std::string& value, const std::string& range) {
    return item + " = " + value + " is outside the range " + range;
}

// Refuses zero as well as negative values. A NaN is refused too, since it fails the comparison.
CheckText unless_positive(const std::string& item, float value, const char* range) {
    if (value > 0.0f) return std::nullopt;
    return outside(item, float_text(value), range);
}

}  // namespace

CheckText layer_count_problem(int NL) {
    if (NL >= 2 && NL <= kSolverLayers) return std::nullopt;
    return outside("number of layers", std::to_string(NL),
                   "2 to " + std::to_string(kSolverLayers));
}

CheckText modulus_problem(int layer, float E) {
    return unless_positive(of_layer("modulus", layer), E, "E > 0 MPa");
}

CheckText poisson_ratio_problem(int layer, float PR) {
    // The range is open at -1 and closed at 0.5, so an incompressible layer with PR = 0.5 is
    // accepted.
    if (PR > -1.0f && PR <= 0.5f) return std::nullopt;
    return outside(of_layer("Poisson's ratio", layer), float_text(PR), "-1 < PR <= 0.5");
}

CheckText thickness_problem(int layer, float H) {
    return unless_positive(of_layer("thickness", layer), H, "H > 0 mm");
}

namespace {

// Reports only values strictly between 0 and the smallest normal float. Zero and negative values
// pass here, so the caller has to run the positive check as well.
CheckText unless_normal(const std::string& item, float value) {
    const float smallest = std::numeric_limits<float>::min();
    if (!(value > 0.0f && value < smallest)) return std::nullopt;
    return item + " = " + float_text(value) + " is below the smallest normal single-precision number (" +
           float_text(smallest) + ")";
}

}  // namespace

CheckText subnormal_modulus_problem(int layer, float E) { return unless_normal(of_layer("modulus", layer), E); }

CheckText subnormal_thickness_problem(int layer, float H) {
    return unless_normal(of_layer("thickness", layer), H);
}

CheckText wheel_load_problem(float LOAD) {
    return unless_positive("wheel load", LOAD, "load > 0 N");
}

CheckText tyre_pressure_problem(float Q) {
    return unless_positive("tyre pressure", Q, "pressure > 0 MPa");
}

namespace {

// A radius beyond the single-precision range (or below its normal numbers) is of no use.
CheckText unless_usable_radius(const std::string& item, float RADIUS) {
    const float smallest = std::numeric_limits<float>::min();
    const float largest = std::numeric_limits<float>::max();
    if (RADIUS >= smallest && RADIUS <= largest) return std::nullopt;
    return outside(item, float_text(RADIUS), float_text(smallest) + " to " + float_text(largest) + " mm");
}

}  // namespace

CheckText contact_radius_problem(float LOAD, float Q) {
    float RADIUS = 0.0f;
    contact_radius(LOAD, Q, RADIUS);
    return unless_usable_radius("contact radius sqrt(load/(pi*pressure))", RADIUS);
}

CheckText given_radius_problem(float RADIUS) { return unless_usable_radius("contact radius", RADIUS); }

CheckText point_count_problem(int NP) {
    if (NP >= 0 && NP <= kPointCapacity) return std::nullopt;
    return outside("number of points", std::to_string(NP),
                   "0 to " + std::to_string(kPointCapacity));
}

CheckText distance_problem(int point, float R) {
    if (R >= 0.0f) return std::nullopt;
    return outside(of_point("distance", point), float_text(R), "distance >= 0 mm");
}

// The sign is tested first, so the layer search sees no negative depth. After the search only
// `found` decides; lying on an interface is no problem here and matters only to result_rows.
CheckText depth_problem(int point, float Z, int NL, const LayerTable& H) {
    if (Z < 0.0f) return outside(of_point("depth", point), float_text(Z), "depth >= 0 mm");
    int LAY = 0;
    bool found = false;
    bool on_interface = false;
    find_layer(Z, NL, H, LAY, found, on_interface);
    if (found) return std::nullopt;
    return of_point("depth", point) + " = " + float_text(Z) +
           " lies in no layer: it is closer to an interface than single precision resolves";
}

// The comparison is exact, which is sound because 1 and 2 are exactly representable as floats. A
// code of 1.5 is not rounded and gives 0 wheels.
int wheel_count(float WHEELS) { return WHEELS == 1.0f ? 1 : WHEELS == 2.0f ? 2 : 0; }

// Counts the rows of one wheel, then multiplies. Ten points, three of them on an interface, give 7
// + 3 x 2 = 13 rows per wheel and 26 under a dual wheel. With 0 wheels the result is 0 whatever
// the points.
int result_rows(int NP, const PointTable& ZLIST, int NL, const LayerTable& H, int wheels) {
    int rows_per_wheel = 0;
    for (int i = 1; i <= NP; ++i) {
        int LAY = 0;
        bool found = false;
        bool on_interface = false;
        find_layer(ZLIST(i), NL, H, LAY, found, on_interface);
        rows_per_wheel += on_interface ? 2 : 1;
    }
    return rows_per_wheel * wheels;
}

CheckText result_rows_problem(int rows) {
    if (rows <= kRowKinds) return std::nullopt;
    return outside("number of result rows", std::to_string(rows),
                   "0 to " + std::to_string(kRowKinds) +
                       " (a row per point and wheel, two for a point on an interface: at most " +
                       std::to_string(kRowKinds) + " points under a single wheel, " +
                       std::to_string(kRowKinds / 2) + " under a dual wheel)");
}

// The count has to be even because the reader takes count/2 pairs and mirrors them. A count of 7
// would read 3 pairs, fill nodes 1 to 3 and 5 to 7, and leave node 4 unset.
CheckText gauss_count_problem(int set, int count) {
    if (count >= 2 && count <= kGaussNodes && count % 2 == 0) return std::nullopt;
    return "node count of set " + std::to_string(set) + " = " + std::to_string(count) +
           " is outside the even counts 2 to " + std::to_string(kGaussNodes);
}

CheckText gauss_abscissa_problem(int node, int set, float x) {
    if (x > -1.0f && x < 1.0f) return std::nullopt;
    return outside("abscissa of node " + std::to_string(node) + " of set " + std::to_string(set),
                   float_text(x), "-1 < x < 1");
}

CheckText contact_radius_warning(float LOAD, float Q) {
    float RADIUS = 0.0f;
    contact_radius(LOAD, Q, RADIUS);
    if (RADIUS >= kSmallestRadius && RADIUS <= kLargestRadius) return std::nullopt;
    char radius[32];
    // Three significant digits are enough for a plausibility hint; the load and pressure are shown
    // in full so the user can recognise what was typed.
    std::snprintf(radius, sizeof radius, "%.3g", static_cast<double>(RADIUS));
    const bool below = RADIUS < kSmallestRadius;
    return "contact radius = " + std::string(radius) + " mm from the wheel load " +
           float_text(LOAD) + " N and the tyre pressure " + float_text(Q) + " MPa is " +
           (below ? "below " + float_text(kSmallestRadius) : "above " + float_text(kLargestRadius)) +
           " mm (is the load in newtons, kN x 1000, and the pressure in megapascals, kPa / 1000?)";
}

CheckText wheel_code_warning(float WHEELS) {
    if (wheel_count(WHEELS) != 0) return std::nullopt;
    return "wheel code = " + float_text(WHEELS) +
           " is neither 1 (single wheel) nor 2 (dual wheel): no point is evaluated";
}

// Each refusal in these checks ends here, so the message always has the same shape: the problem,
// then the place of its value.
void refuse(const std::string& problem, const ValuePlace& place) {
    error_stop(problem + place_text(place), StopStatus::BadInput);
}

namespace {

void refuse_if(const CheckText& problem, const ValuePlace& place) {
    if (problem) refuse(*problem, place);
}

void warn_if(const CheckText& warning, const ValuePlace& place, const WarningSink& warn) {
    if (warning) warn(*warning + place_text(place));
}

}  // namespace

void check_layer_count(const int& NL, const ValuePlace& place) {
    refuse_if(layer_count_problem(NL), place);
}

void check_point_count(const int& NP, const ValuePlace& place) {
    refuse_if(point_count_problem(NP), place);
}

void check_gauss_count(const int& s, const GaussCounts& NG, const ValuePlace& place) {
    refuse_if(gauss_count_problem(s, NG(s)), place);
}

void check_gauss_abscissa(const int& j, const int& s, const GaussTable& XG,
                          const ValuePlace& place) {
    refuse_if(gauss_abscissa_problem(j, s, XG(j, s)), place);
}

// Goes quantity by quantity, not layer by layer: a bad modulus in layer 2 is reported before a bad
// Poisson's ratio in layer 1.
void check_layers_and_load(const int& NL, const LayerTable& E, const LayerTable& PR,
                           const LayerTable& H, const float& LOAD, const float& Q,
                           const DeckPlaces& places, const WarningSink& warn) {
    for (int i = 1; i <= NL; ++i) {
        // The positive check comes first because the subnormal one lets zero and negative values
        // through.
        refuse_if(modulus_problem(i, E(i)), places.E(i));
        refuse_if(subnormal_modulus_problem(i, E(i)), places.E(i));
    }
    for (int i = 1; i <= NL; ++i) refuse_if(poisson_ratio_problem(i, PR(i)), places.PR(i));
    // Stops at NL - 1: the thickness of the last layer is not examined.
    for (int i = 1; i <= NL - 1; ++i) {
        refuse_if(thickness_problem(i, H(i)), places.H(i));
        refuse_if(subnormal_thickness_problem(i, H(i)), places.H(i));
    }
    // Load and pressure have to be positive before the radius divides one by the other and takes
    // the root. The radius depends on both, and its problem or warning is reported at the
    // pressure's place.
    refuse_if(wheel_load_problem(LOAD), places.LOAD);
    refuse_if(tyre_pressure_problem(Q), places.Q);
    refuse_if(contact_radius_problem(LOAD, Q), places.Q);
    warn_if(contact_radius_warning(LOAD, Q), places.Q, warn);
}

void check_point_table(const int& NP, const PointTable& ZLIST, const PointTable& RLIST,
                       const int& NL, const LayerTable& H, const float& WHEELS,
                       const DeckPlaces& places, const WarningSink& warn) {
    // An unknown wheel code only warns. It makes the row count 0 below, so the row limit cannot
    // refuse such a deck, but its depths and distances are still checked.
    warn_if(wheel_code_warning(WHEELS), places.WHEELS, warn);
    for (int i = 1; i <= NP; ++i) {
        refuse_if(depth_problem(i, ZLIST(i), NL, H), places.ZLIST(i));
        refuse_if(distance_problem(i, RLIST(i)), places.RLIST(i));
    }
    // Runs after the loop, so each depth counted here has already been found in a layer. Sixteen
    // points off the interfaces under a dual wheel give 32 rows and are refused, though 16 is an
    // allowed number of points.
    refuse_if(result_rows_problem(result_rows(NP, ZLIST, NL, H, wheel_count(WHEELS))), places.NP);
}

}  // namespace terl::classic
