// Reading and writing the general problem ("case") as JSON, and the results as JSON or CSV.
//
// Case: {"layers": [{"E", "nu", "thickness", "interface"}, ...],
//        "loads":  [{"x", "y", "force" or "radius", "pressure"}, ...],
//        "points": [{"x", "y", "z"}, ...]}
// "interface" (the layer's bottom face) is "bonded" (the default) or "frictionless"; the bottom
// layer has neither thickness nor interface. Every other key is required; unknown keys are
// errors. Results: {"results": [{"x", "y", "z", "layer", "stress": {...}, "strain": {...},
// "displacement": {"x", "y", "z"}, "principal_stress": [s1, s2, s3]}, ...]}, numbers with 17
// significant digits.
//
// Errors: CaseSyntaxError and InputError as said below (both terl::Error). Every function here
// works on its arguments alone and may be called from any number of threads at once.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "terl/engine.hpp"
#include "terl/error.hpp"

namespace terl {

struct Case {
    std::vector<Layer> layers;
    std::vector<CircularLoad> loads;  // in the form the case gave them (by force or by radius)
    std::vector<Point> points;        // layer 0: a case's points have no layer
};

// Text that is not JSON: line and column (1-based) of the first offending character; item,
// value and allowed are empty.
class CaseSyntaxError : public Error {
public:
    CaseSyntaxError(int line, int column, const std::string& detail);
    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    int line_;
    int column_;
    std::string detail_;
};

// Parses and checks a case. Throws CaseSyntaxError for malformed JSON and InputError for a
// missing, unknown, repeated, mistyped or out-of-range item (checks as check_layers etc.), for
// any number that is not 0 or a finite double of normal size (named as written), and for
// nesting deeper than 64 levels. Messages quote at most 40 characters of a value or key.
Case parse_case(const std::string& text);

// The case as JSON text (loads in the form they were given; a point's layer is not written).
std::string case_json(const Case& c);

// Results as JSON text, and as CSV (a header line, then one row per result).
std::string results_json(const std::vector<PointResult>& results);
std::string results_csv(const std::vector<PointResult>& results);

// Reads results written by results_json (for tools and tests); terl::Error ("results could not
// be read: " and the reason) for anything else.
std::vector<PointResult> parse_results(const std::string& text);

// The value with 17 significant digits, as the JSON and CSV files write it.
std::string number17(double value);

}  // namespace terl
