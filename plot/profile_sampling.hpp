#pragma once
// The depths a profile is sampled at and the results along each curve.

#include <cstddef>
#include <vector>

#include "plot_problem.hpp"
#include "terl/engine.hpp"

// Deepest depth a profile shows (mm): below the last interface and the deepest point, by a
// margin, rounded up to a round number.
double profile_bottom(const PlotProblem& problem);

// At least `count` depths from 0 to bottom, spread over each layer in proportion to its
// share, every interface depth once (the engine evaluates it in both layers) and, on both
// sides of each interface, depths closer to it than the spacing so that the curve leaves the
// interface with its own slope.
std::vector<double> profile_depths(const std::vector<terl::Layer>& layers, double bottom,
                                   std::size_t count);

// One curve: the horizontal position and the results down it (two at an interface depth,
// the layer above first), and the input's points on it.
struct ProfileCurve {
    double x = 0.0;
    double y = 0.0;
    std::vector<terl::PointResult> samples;
    std::vector<terl::PointResult> marks;
};

// One curve per distinct (x, y) of the input's points, in order of first appearance.
// progress(done, total) is called from this thread as the engine goes.
std::vector<ProfileCurve> sample_profiles(terl::Engine& engine, const PlotProblem& problem,
                                          const std::vector<double>& depths,
                                          const terl::ProgressCallback& progress);
