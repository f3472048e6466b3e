#include "profile_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "error_stop.hpp"

using namespace terl::classic;

namespace {

// The smallest of 1, 2, 2.5, 5 times a power of ten that is at least value.
double round_up(double value) {
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * decade >= value * (1 - 1e-12)) return step * decade;
    return 10 * decade;
}

}  // namespace

double profile_bottom(const PlotProblem& problem) {
    double deepest = 0.0;
    for (double z : interface_depths(problem.layers)) deepest = std::max(deepest, z);
    for (const terl::Point& p : problem.points) deepest = std::max(deepest, p.z);
    double radius = 0.0;
    for (const terl::CircularLoad& l : problem.loads) radius = std::max(radius, l.radius);
    return round_up(std::max(1.25 * deepest, 4.0 * radius));
}

std::vector<double> profile_depths(const std::vector<terl::Layer>& layers, double bottom,
                                   std::size_t count) {
    std::vector<double> faces = {0.0};
    for (double z : interface_depths(layers))
        if (z < bottom) faces.push_back(z);
    faces.push_back(bottom);
    std::vector<double> depths;
    for (std::size_t i = 0; i + 1 < faces.size(); ++i) {
        const double top = faces[i];
        const double base = faces[i + 1];
        const auto n = std::size_t(std::ceil(double(count) * (base - top) / bottom));
        const std::size_t steps = std::max<std::size_t>(n, 4);
        const double step = (base - top) / double(steps);
        for (std::size_t k = 0; k < steps; ++k) depths.push_back(top + step * double(k));
        // Beside each face between layers: a tenth and a hundredth of a step inside the layer.
        if (i > 0) depths.insert(depths.end(), {top + 0.01 * step, top + 0.1 * step});
        if (i + 2 < faces.size()) depths.insert(depths.end(), {base - 0.1 * step, base - 0.01 * step});
    }
    depths.push_back(bottom);
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
    return depths;
}

std::vector<ProfileCurve> sample_profiles(terl::Engine& engine, const PlotProblem& problem,
                                          const std::vector<double>& depths,
                                          const terl::ProgressCallback& progress) {
    std::vector<ProfileCurve> curves;
    for (const terl::Point& p : problem.points) {
        const auto same = [&](const ProfileCurve& c) { return c.x == p.x && c.y == p.y; };
        if (std::none_of(curves.begin(), curves.end(), same)) curves.push_back({p.x, p.y, {}, {}});
    }
    // The input's own points first, so that a point the engine refuses is named as the input
    // names it.
    const std::vector<terl::PointResult> marks =
        evaluate_named(engine, problem, problem.points, [&](std::size_t i) { return point_name(problem, i); });
    for (const terl::PointResult& r : marks)
        for (ProfileCurve& c : curves)
            if (c.x == r.point.x && c.y == r.point.y) c.marks.push_back(r);
    // All curves in one call, so the engine's threads share the whole job.
    std::vector<terl::Point> points;
    for (const ProfileCurve& c : curves)
        for (double z : depths) points.push_back({c.x, c.y, z});
    // A sampled depth: named by the input's first point on that curve and the depth.
    const std::vector<terl::PointResult> results = evaluate_named(
        engine, problem, points,
        [&](std::size_t k) {
            const terl::Point& at = points[k];
            std::size_t i = 0;
            while (problem.points[i].x != at.x || problem.points[i].y != at.y) ++i;
            return "--profile: the curve through " + point_name(problem, i) + " at depth " +
                   terl::number_text(at.z) + " mm";
        },
        progress);
    for (const terl::PointResult& r : results)
        for (ProfileCurve& c : curves)
            if (c.x == r.point.x && c.y == r.point.y) c.samples.push_back(r);
    return curves;
}
