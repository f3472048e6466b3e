// Surface deflections under one circular load at several distances from its centre, for one
// structure's thicknesses, Poisson's ratios and interfaces and any layer moduli: what fitting
// moduli to a measured deflection basin evaluates again and again.
//
// The quadrature nodes, Bessel values and the half-space part's integrals are kept from one
// evaluation to the next, and all distances share one quadrature (the finest any of them
// needs). Each deflection is the disp_z that Engine::axisymmetric gives at z = 0 for the same
// moduli, to the requested accuracy; with it comes its derivative by the natural logarithm of
// each layer's modulus, from the derivative of the layered solution itself (no differencing).
// The same moduli give the same bits whatever was evaluated before.
//
// Threads: like an Engine, one thread at a time; nothing is shared between two of them.
#pragma once

#include <memory>
#include <vector>

#include "terl/engine.hpp"

namespace terl {

class SurfaceBasin {
public:
    // layers: the structure (their moduli are checked as an Engine checks them; each
    // evaluation gives its own). radius: the load's, mm (InputError naming "radius").
    // distances: from the load's centre, mm, each >= 0 and within the integration's reach
    // as Engine::axisymmetric checks it (InputError naming "distances[i]").
    SurfaceBasin(std::vector<Layer> layers, double radius, std::vector<double> distances,
                 EngineOptions options = {});
    ~SurfaceBasin();
    SurfaceBasin(SurfaceBasin&&) noexcept;
    SurfaceBasin& operator=(SurfaceBasin&&) noexcept;
    SurfaceBasin(const SurfaceBasin&) = delete;
    SurfaceBasin& operator=(const SurfaceBasin&) = delete;

    struct Values {
        std::vector<double> deflection;  // per distance, mm per MPa of pressure (downward +)
        // [distance][layer]: d deflection / d ln E of that layer, mm per MPa
        std::vector<std::vector<double>> by_log_modulus;
    };

    // moduli: one per layer, MPa, each finite and > 0 (InputError naming "moduli[i]"). terl::Error
    // where the layered system cannot be solved.
    Values evaluate(const std::vector<double>& moduli);

    struct State;  // defined in the implementation

private:
    std::unique_ptr<State> state_;
};

}  // namespace terl
