#include "terl/surface_basin.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "bessel.hpp"
#include "disk_integrals.hpp"
#include "engine_state.hpp"
#include "kernel_values.hpp"
#include "terl/checks.hpp"

namespace terl {

struct SurfaceBasin::State {
    State(std::vector<Layer> layers, EngineOptions options) : engine(std::move(layers), options) {}

    Engine::State engine;  // the structure's quadrature, tolerances and reach
    double radius = 0.0;
    std::vector<double> distances;
    std::optional<Ladder> ladder;  // all distances' nodes and weights (no coefficients: those change)
    std::vector<std::vector<double>> b0;  // w J0(m r) at its nodes, per distance
    std::vector<detail::DiskIntegrals> half_space;  // per distance
    // Work arrays, kept to spare allocations: the kernel of Wm and its derivatives by ln E.
    std::vector<double> wm;
    std::vector<std::vector<double>> wm_by_log_modulus;
};

SurfaceBasin::SurfaceBasin(std::vector<Layer> layers, double radius, std::vector<double> distances,
                           EngineOptions options) {
    check_layers(layers);
    check_options(options);
    if (!(std::isfinite(radius) && radius > 0.0)) throw InputError("radius", number_text(radius), "radius > 0");
    for (std::size_t i = 0; i < distances.size(); ++i)
        if (!(std::isfinite(distances[i]) && distances[i] >= 0.0))
            throw InputError("distances[" + std::to_string(i) + "]", number_text(distances[i]), "a distance >= 0");
    state_ = std::make_unique<State>(std::move(layers), options);
    State& s = *state_;
    s.radius = radius;
    s.distances = std::move(distances);
    // One ladder for all distances, the finest any of them needs: one layer solve per node
    // serves every sensor (its own coarser ladder would need as many solves again).
    int level = 0;
    for (std::size_t i = 0; i < s.distances.size(); ++i) {
        const double r = s.distances[i];
        detail::check_reach(s.engine, {CircularLoad{0.0, 0.0, radius, 1.0}}, Point{r, 0.0, 0.0}, 1,
                            "distances[" + std::to_string(i) + "]");
        s.half_space.push_back(detail::disk_integrals(r, 0.0, radius, s.engine.disk_tolerance));
        level = std::max(level, detail::ladder_level(r, radius));
    }
    s.ladder.emplace(detail::make_ladder(radius, level, 0, s.engine.top.back(), std::pmr::new_delete_resource()));
    s.b0.resize(s.distances.size());
}

SurfaceBasin::~SurfaceBasin() = default;
SurfaceBasin::SurfaceBasin(SurfaceBasin&&) noexcept = default;
SurfaceBasin& SurfaceBasin::operator=(SurfaceBasin&&) noexcept = default;

SurfaceBasin::Values SurfaceBasin::evaluate(const std::vector<double>& moduli) {
    State& s = *state_;
    const std::vector<Layer>& structure = s.engine.layers;
    const std::size_t count = structure.size();
    if (moduli.size() != count)
        throw InputError("moduli", std::to_string(moduli.size()) + " values",
                         "one modulus per layer (" + std::to_string(count) + ")");
    std::vector<Layer> layers = structure;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(std::isfinite(moduli[i]) && moduli[i] > 0.0))
            throw InputError("moduli[" + std::to_string(i) + "]", number_text(moduli[i]), "E > 0");
        layers[i].E = moduli[i];
    }
    const double nu = layers[0].nu;
    const double G = layers[0].E / (2.0 * (1.0 + layers[0].nu));  // as the engine's shear_modulus
    const double a = s.radius;

    Values out;
    out.deflection.assign(s.distances.size(), 0.0);
    out.by_log_modulus.assign(s.distances.size(), std::vector<double>(count, 0.0));
    // The layered part, as the engine's kernels of the top layer at z = 0 (see engine.cpp),
    // with Wm's derivatives: Wm is linear in the top layer's coefficients c, which solve
    // A c = b, so dWm / d ln E = -l . (dA / d ln E) c with A^T l = dWm / dc.
    if (count > 1) {
        detail::LayerSystem system(layers);
        const int n = system.unknowns();
        std::vector<double> c(std::size_t(n), 0.0), l(std::size_t(n), 0.0), product(std::size_t(n), 0.0);
        const double sd = s.engine.bottom[0];
        const double depth = s.engine.decay_depth(0.0, 0);
        s.wm_by_log_modulus.resize(count);
        Ladder& nodes = *s.ladder;
        s.wm.clear();
        for (auto& d : s.wm_by_log_modulus) d.clear();
        for (std::size_t p = 0;; ++p) {
            while (nodes.panels() < p + 1) detail::add_panel_nodes(nodes, s.engine.rule);
            double envelope = 0.0;  // of this panel, as the engine's kernels
            for (std::size_t j = p == 0 ? 0 : nodes.panel_end[p - 1]; j < nodes.panel_end[p]; ++j) {
                const double m = nodes.m[j];
                system.solve(m, c.data());
                const double ey = std::exp(-(m * sd));
                const detail::KernelValues v = detail::kernel_values(c.data(), 4, true, nu, m, 0.0, m * sd, 1.0, ey);
                s.wm.push_back(v.Wm);
                envelope = detail::kernel_envelope(envelope, v, a);
                std::fill(l.begin(), l.end(), 0.0);
                for (int b = 0; b < 4; ++b) {
                    const detail::Derivatives d = detail::solution_derivatives(b, 0.0, m * sd, 1.0, ey);
                    l[std::size_t(b)] = ((1.0 - 2.0 * nu) * d.F2 - 2.0 * (1.0 - nu) * d.F0) / m;
                }
                system.solve_transposed(l.data());
                for (std::size_t k = 0; k < count; ++k) {
                    system.modulus_derivative_times(int(k), c.data(), product.data());
                    double dot = 0.0;
                    for (int i = 0; i < n; ++i) dot += l[std::size_t(i)] * product[std::size_t(i)];
                    s.wm_by_log_modulus[k].push_back(-dot);
                }
            }
            if (detail::kernel_complete(envelope, nodes.panel_top[p], depth, a, s.engine.tail_tolerance,
                                        s.engine.x_cap))
                break;
        }
        for (std::size_t i = 0; i < s.distances.size(); ++i) {
            const double r = s.distances[i];
            std::vector<double>& b0 = s.b0[i];
            for (std::size_t j = b0.size(); j < s.wm.size(); ++j)
                b0.push_back(r == 0.0 ? nodes.weight[j] : nodes.weight[j] * detail::bessel_j01(nodes.m[j] * r).j0);
            double iW = 0.0;
            for (std::size_t j = 0; j < s.wm.size(); ++j) iW += s.wm[j] * b0[j];
            out.deflection[i] = iW / (2.0 * G);
            for (std::size_t k = 0; k < count; ++k) {
                const std::vector<double>& dk = s.wm_by_log_modulus[k];
                double sum = 0.0;
                for (std::size_t j = 0; j < dk.size(); ++j) sum += dk[j] * b0[j];
                out.by_log_modulus[i][k] = sum / (2.0 * G);
            }
        }
    }
    // The half-space part in closed form; it and the layered part's 1 / (2 G) both fall as
    // the top layer's modulus grows.
    for (std::size_t i = 0; i < s.distances.size(); ++i) {
        out.deflection[i] += detail::half_space_fields(s.half_space[i], nu, G).u_z;
        out.by_log_modulus[i][0] -= out.deflection[i];
    }
    return out;
}

}  // namespace terl
