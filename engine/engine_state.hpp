// The engine's precomputed work for one structure, shared by the engine's evaluations and
// by the surface basin (see surface_basin.cpp): quadrature, tolerances, the layered system and
// the ladders' nodes.
#pragma once

#include <cmath>
#include <limits>
#include <map>
#include <memory_resource>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "hankel_ladder.hpp"
#include "kernels/huge_page_memory.hpp"
#include "layer_system.hpp"
#include "quadrature_rules.hpp"
#include "terl/engine.hpp"

namespace terl {

using detail::Ladder;

// The most panels a ladder may take. A point much farther from a load than it lies deep
// needs panels in proportion, and would take more memory and time than any design question
// is worth: such a point is refused instead. The panels before the ladder's even step are a
// few dozen at most.
constexpr double kMostPanels = 1e5;
constexpr double kGeometricPanels = 100;

struct Engine::State {
    std::vector<Layer> layers;
    EngineOptions options;
    std::vector<double> top;     // depth of each layer's top face
    std::vector<double> bottom;  // ... and bottom face (infinity for the last)
    detail::GaussLegendreRule rule;
    double disk_tolerance = 0.0;
    double tail_tolerance = 0.0;
    double x_cap = 0.0;
    detail::LayerSystem system;
    // The ladders' nodes, kept as long as the engine (before the ladders: freed after them).
    std::pmr::monotonic_buffer_resource ladder_memory{detail::kFirstArenaBlock, detail::huge_page_memory()};
    std::map<std::pair<double, int>, Ladder> ladders;

    State(std::vector<Layer> l, EngineOptions o) : layers(std::move(l)), options(o), system(layers) {
        double depth = 0.0;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            top.push_back(depth);
            if (i + 1 < layers.size()) {
                depth += layers[i].thickness;
                bottom.push_back(depth);
            } else {
                bottom.push_back(std::numeric_limits<double>::infinity());
            }
        }
        const double tol = options.tolerance;
        rule = detail::gauss_legendre(tol >= 1e-5 ? 6 : tol >= 1e-8 ? 8 : 12);
        disk_tolerance = 0.01 * tol;
        tail_tolerance = 0.01 * tol;
        x_cap = 40.0 + 2.0 * std::log(1.0 / tol);
    }

    double shear_modulus(int layer) const {
        return layers[layer].E / (2.0 * (1.0 + layers[layer].nu));
    }

    // Depth scale on which the layered (non-half-space) part of the solution at depth z in
    // layer i dies out in m: the distance to the surface, or in the top layer, where the
    // half-space part is taken out, the distance to the image of the point in its bottom face.
    double decay_depth(double z, int layer) const {
        if (layer > 0) return z;
        if (layers.size() == 1) return std::numeric_limits<double>::infinity();
        return 2.0 * layers[0].thickness - z;
    }

    // The farthest distance from the centre of a load of radius a at which a point whose
    // layered part dies out on this depth scale can be evaluated: its ladder's panels up to
    // m = x_cap / depth, as far as any evaluation goes, stay within kMostPanels. Infinite
    // where no ladder is needed.
    double farthest_distance(double a, double depth) const {
        if (!std::isfinite(depth)) return std::numeric_limits<double>::infinity();
        const double level = std::floor(std::log2(widest_load(depth) / a));
        if (!(level >= 0.0)) return -1.0;  // not even on the axis
        return (std::ldexp(1.0, int(std::min(level, 1000.0))) - 1.0) * a;
    }

    // The widest load whose ladder on the axis stays within kMostPanels at this depth scale.
    double widest_load(double depth) const {
        return (kMostPanels - kGeometricPanels) * std::numbers::pi * depth / (1.01 * x_cap);
    }

    // Adds a ladder's next panel: copied from another ladder that has the same panel (the
    // geometric panels of one radius, whatever the level), solved otherwise.
    void add_panel(Ladder& l) {
        for (const auto& [key, other] : ladders)
            if (&other != &l && other.radius == l.radius && detail::copy_next_panel(l, other)) return;
        detail::add_panel(l, system, rule);
    }

    Ladder& ladder(double radius, int level) {
        const auto key = std::make_pair(radius, level);
        auto it = ladders.find(key);
        if (it == ladders.end())
            it = ladders.emplace(key, detail::make_ladder(radius, level, system.unknowns(), top.back(), &ladder_memory))
                     .first;
        return it->second;
    }
};

namespace detail {

// Refuses a point (named by item) too far from a load for its depth (see farthest_distance).
void check_reach(const Engine::State& s, const std::vector<CircularLoad>& loads, const Point& p, int layer,
                 const std::string& item);

}  // namespace detail

}  // namespace terl
