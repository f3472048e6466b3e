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
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "terl/engine.hpp"

namespace terl {

// A load as the case gave it: by force (N) or by radius (mm), with its pressure.
struct LoadInput {
    double x = 0.0;
    double y = 0.0;
    bool by_force = true;
    double force = 0.0;   // when by_force
    double radius = 0.0;  // when not by_force
    double pressure = 0.0;

    CircularLoad load() const;
};

struct Case {
    std::vector<Layer> layers;
    std::vector<LoadInput> loads;
    std::vector<Point> points;

    std::vector<CircularLoad> circular_loads() const;
};

// Text that is not JSON: line and column (1-based) of the first offending character.
class CaseSyntaxError : public std::runtime_error {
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

// The case as JSON text (loads in the form they were given).
std::string case_json(const Case& c);

// Results as JSON text, and as CSV (a header line, then one row per result).
std::string results_json(const std::vector<PointResult>& results);
std::string results_csv(const std::vector<PointResult>& results);

// Reads results written by results_json (for tools and tests).
std::vector<PointResult> parse_results(const std::string& text);

// The value with 17 significant digits, as the JSON and CSV files write it.
std::string number17(double value);

}  // namespace terl
