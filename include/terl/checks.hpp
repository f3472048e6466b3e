// The checks of input values, shared by every program that reads a case. Each throws
// InputError naming the first bad item (0-based JSON-path style), its value and the range.
// They read their arguments only: any thread may call them.
#pragma once

#include <vector>

#include "terl/engine.hpp"

namespace terl {

void check_layers(const std::vector<Layer>& layers);            // at least one layer
// At least one load; one given by force as check_force_and_pressure, never with a radius too.
void check_loads(const std::vector<CircularLoad>& loads);
// At least one point; layer >= 0 (whether that layer holds z is for the engine to say).
void check_points(const std::vector<Point>& points);
void check_options(const EngineOptions& options);
// A load given by force and pressure: "loads[i].force" > 0, "loads[i].pressure" > 0.
void check_force_and_pressure(int index, double force, double pressure);

}  // namespace terl
