// The checks of input values, shared by every program that reads a case. Each throws
// InputError naming the first bad item (0-based JSON-path style), its value and the range.
#pragma once

#include <vector>

#include "terl/engine.hpp"

namespace terl {

void check_layers(const std::vector<Layer>& layers);            // at least one layer
void check_loads(const std::vector<CircularLoad>& loads);       // at least one load
void check_points(const std::vector<Point>& points);            // at least one point
void check_options(const EngineOptions& options);
// A load given by force and pressure: "loads[i].force" > 0, "loads[i].pressure" > 0.
void check_force_and_pressure(int index, double force, double pressure);

}  // namespace terl
