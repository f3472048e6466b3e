#pragma once
// What terlplot draws: a structure, its loads and the input's own points, read from a classic
// deck or a JSON case with the same readers and checks as terlfile.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terl/engine.hpp"
#include "terl/input_error.hpp"
#include "warning_sink.hpp"

struct PlotProblem {
    std::vector<terl::Layer> layers;
    std::vector<terl::CircularLoad> loads;  // each given by its radius
    std::vector<terl::Point> points;  // the input's points (a deck's: x = R, y = 0, z = Z)
    bool classic = false;             // from a deck: the classic responses, not the tensors
    std::string title;                // names the structure and the load
    std::string source;               // the input file, as given
};

// The deck at `path`, read and checked as terlfile reads it (stops with ErrorStopped, and
// hands warnings to `warn`). A single wheel at the origin, or a dual pair at x = 0 and 310.
// A wheel code other than 1 or 2 is refused here: there would be nothing to draw.
PlotProblem read_deck_problem(const std::string& path, const terl::classic::WarningSink& warn);

// The JSON case at `path` (stops with ErrorStopped: status 2 for an unreadable or malformed
// file, 3 for a bad value, as terlfile --case).
PlotProblem read_case_problem(const std::string& path);

// The input's point i (from 0) as the input names it: "points[2] (x = 100, y = 0 mm)" in a
// case, "point 3 (depth 100 mm, distance 0 mm)" in a deck.
std::string point_name(const PlotProblem& problem, std::size_t i);

// The index k of the engine's item "points[k]" or "points[k].z"; nothing for other items.
std::optional<std::size_t> point_index(const terl::InputError& error);

// The engine's message about `error`'s item, with `name` in the item's place.
std::string with_item_named(const terl::InputError& error, const std::string& name);

// The engine's results at `points` under the problem's loads. A point the engine refuses stops
// the run (status 3) with the engine's message, the point named by name_of(its index).
std::vector<terl::PointResult> evaluate_named(terl::Engine& engine, const PlotProblem& problem,
                                              const std::vector<terl::Point>& points,
                                              const std::function<std::string(std::size_t)>& name_of,
                                              const terl::ProgressCallback& progress = {});

// Depth of each interface, top first (mm).
std::vector<double> interface_depths(const std::vector<terl::Layer>& layers);
