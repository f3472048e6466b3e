#pragma once
// The plan view: filled contours of one response on a horizontal plane, with the loads.

#include <cstddef>
#include <string>
#include <vector>

#include "plot_problem.hpp"
#include "responses.hpp"
#include "terl/engine.hpp"

// The plane's window and grid: x from x0 to x1 in nx columns, y from y0 to y1 in ny rows.
struct PlanGrid {
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    std::size_t nx = 0, ny = 0;
};

// A window over every load circle with a margin of the larger of two radii and the depth on
// each side, and a grid of about `cells` points along its longer side, square cells.
PlanGrid plan_grid(const std::vector<terl::CircularLoad>& loads, double depth, std::size_t cells);

// The response at every grid node (index i * ny + j for column i, row j) at depth z in the
// given layer (1-based, holding z). progress as for terl::Engine::evaluate.
std::vector<double> sample_plan(terl::Engine& engine, const PlotProblem& problem,
                                const PlanGrid& grid, double z, int layer,
                                const Response& response,
                                const terl::ProgressCallback& progress);

// Draws the contours, a colour bar and the load circles into `file` (.svg, .png or .pdf).
void draw_plan_picture(const std::string& file, const PlotProblem& problem, const PlanGrid& grid,
                       const std::vector<double>& values, double z, int layer,
                       const Response& response);
