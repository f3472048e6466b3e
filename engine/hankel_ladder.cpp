/*
 * Lays out integration nodes in m panel by panel, upwards from 0. make_ladder only sets the
 * widths; each later panel starts at the last panel_top, so panels are appended in order. A panel
 * is either computed, with the layer system solved at its nodes, or copied from another ladder
 * with its coefficients.
 */
#include "hankel_ladder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bessel.hpp"

namespace terl::detail {

namespace {
// First panel [0, 1e-4 / (a + 2 D)], D the depth of the deepest interface: over it e^{-m z}
// changes by less than e^{-1} down to z = 1e4 (a + 2 D), which the rule integrates exactly.
constexpr double kFirstPanel = 1e-4;
constexpr double kGrowth = 0.5;  // geometric panels: width = half the start
}  // namespace

// The smallest level with 2^level a >= a + r: r = 0 gives 0, r = 3a gives 2. Needs a > 0, or the
// loop has no end for r > 0.
int ladder_level(double r, double a) {
    int level = 0;
    while (std::ldexp(1.0, level) * a < a + r) ++level;
    return level;
}

Ladder make_ladder(double radius, int level, int unknowns, double deepest_interface,
                   std::pmr::memory_resource* memory) {
    Ladder l(memory);
    l.first_panel = kFirstPanel / (radius + 2.0 * deepest_interface);
    l.radius = radius;
    l.level = level;
    l.step = std::numbers::pi / (radius * std::ldexp(1.0, level));
    l.unknowns = unknowns;
    return l;
}

PanelBounds next_panel(const Ladder& l) {
    const double lo = l.panel_top.empty() ? 0.0 : l.panel_top.back();
    // Growth gives way to the fixed width once lo reaches 2 step: from lo = step the panel ends at
    // 1.5 step, from lo = 4 step at 5 step.
    return {lo, lo == 0.0 ? l.first_panel : lo + std::min(kGrowth * lo, l.step)};
}

void add_panel_nodes(Ladder& l, const GaussLegendreRule& rule) {
    const auto [lo, hi] = next_panel(l);
    const double mid = 0.5 * (lo + hi);
    const double half = 0.5 * (hi - lo);
    for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
        const double m = mid + half * rule.nodes[i];
        l.m.push_back(m);
        l.weight.push_back(half * rule.weights[i] * l.radius * bessel_j01(m * l.radius).j1);
    }
    l.panel_top.push_back(hi);
    l.panel_end.push_back(l.m.size());
}

void add_panel(Ladder& l, LayerSystem& system, const GaussLegendreRule& rule) {
    add_panel_nodes(l, rule);
    // Starts at the first node without coefficients, so nodes left by add_panel_nodes alone are
    // solved here too.
    for (std::size_t j = l.coefficients.size() / std::size_t(l.unknowns); j < l.m.size(); ++j) {
        const std::size_t at = l.coefficients.size();
        l.coefficients.resize(at + std::size_t(l.unknowns));
        system.solve(l.m[j], l.coefficients.data() + at);
    }
}

bool copy_next_panel(Ladder& l, const Ladder& other) {
    const std::size_t p = l.panels();
    if (other.panels() <= p || other.unknowns != l.unknowns) return false;
    const PanelBounds mine = next_panel(l);
    const double other_lo = p == 0 ? 0.0 : other.panel_top[p - 1];
    // Compared exactly: the same first_panel and growth give identical bounds, until the smaller
    // step caps one ladder's width.
    if (mine.lo != other_lo || mine.hi != other.panel_top[p]) return false;
    const std::size_t begin = p == 0 ? 0 : other.panel_end[p - 1];
    const std::size_t end = other.panel_end[p];
    const std::size_t u = std::size_t(l.unknowns);
    l.m.insert(l.m.end(), other.m.begin() + std::ptrdiff_t(begin), other.m.begin() + std::ptrdiff_t(end));
    l.weight.insert(l.weight.end(), other.weight.begin() + std::ptrdiff_t(begin),
                    other.weight.begin() + std::ptrdiff_t(end));
    l.coefficients.insert(l.coefficients.end(), other.coefficients.begin() + std::ptrdiff_t(begin * u),
                          other.coefficients.begin() + std::ptrdiff_t(end * u));
    l.panel_top.push_back(mine.hi);
    l.panel_end.push_back(l.m.size());
    return true;
}

}  // namespace terl::detail
