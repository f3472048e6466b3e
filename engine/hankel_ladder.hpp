// The quadrature nodes in the transform variable m that points share, and the layered
// solution at each of them.
//
// A ladder belongs to one load radius a and one level k: panels start at a tiny m, grow
// geometrically (each half as wide as its start, which follows any exponential e^{-m d}) up to
// width pi / (a 2^k), and then keep that width, so each panel holds at most half
// an oscillation of J1(m a) J(m r) for r <= a (2^k - 1). Each panel has the same Gauss-Legendre
// rule. Panels are added on demand and never change, so a result does not depend on how far a
// ladder had been built before.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

#include "layer_system.hpp"
#include "quadrature_rules.hpp"

namespace terl::detail {

struct Ladder {
    // The node arrays from memory (they grow as panels are added).
    explicit Ladder(std::pmr::memory_resource* memory)
        : m(memory), weight(memory), coefficients(memory), panel_top(memory), panel_end(memory) {}

    double radius = 0.0;  // load radius a, mm
    int level = 0;
    double step = 0.0;    // widest panel, 1/mm
    double first_panel = 0.0;  // end of the first panel [0, first_panel], 1/mm
    int unknowns = 0;     // coefficients per node
    std::pmr::vector<double> m;             // nodes
    std::pmr::vector<double> weight;        // quadrature weight * a * J1(m a)
    std::pmr::vector<double> coefficients;  // unknowns per node
    std::pmr::vector<double> panel_top;     // upper end of each panel
    std::pmr::vector<std::size_t> panel_end;  // one past each panel's last node

    std::size_t panels() const { return panel_top.size(); }
};

// Level for a point at distance r from the centre of a load of radius a.
int ladder_level(double r, double a);

// deepest_interface: depth of the structure's deepest interface, mm (0 for a half-space).
// memory: where its nodes go.
Ladder make_ladder(double radius, int level, int unknowns, double deepest_interface,
                   std::pmr::memory_resource* memory);

struct PanelBounds {
    double lo, hi;
};

// Where the next panel lies.
PanelBounds next_panel(const Ladder& ladder);

// Adds the next panel's nodes and weights, without the layered solution (for a caller that
// solves at them itself).
void add_panel_nodes(Ladder& ladder, const GaussLegendreRule& rule);

// Adds the next panel.
void add_panel(Ladder& ladder, LayerSystem& system, const GaussLegendreRule& rule);

// Adds the next panel as a copy of the same panel of another ladder of the same structure,
// where that one has it (ladders of one radius share their geometric panels up to the
// narrower one's widest); false where it has not.
bool copy_next_panel(Ladder& ladder, const Ladder& other);

}  // namespace terl::detail
