// The fit of one drop: bounded Levenberg-Marquardt on log moduli (Eigen's), the basin and its
// Jacobian from the engine's surface basin (derivatives of the layered solution itself), a
// start from the basin's half-space moduli, intervals from the Jacobian at the solution.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>

#include <Eigen/Dense>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "back_checks.hpp"
#include "terl/backcalc.hpp"
#include "terl/engine.hpp"
#include "terl/surface_basin.hpp"

namespace terl {
namespace {

double drop_pressure(const BackCase& c, const BackDrop& drop) {
    return drop.pressure > 0.0 ? drop.pressure
                               : drop.force / (std::numbers::pi * c.plate_radius * c.plate_radius);
}

// Surface deflections per unit pressure, mm / MPa, at every sensor.
std::vector<double> unit_basin(const BackCase& c, const std::vector<double>& E, double tolerance) {
    std::vector<Layer> layers;
    for (std::size_t i = 0; i < c.layers.size(); ++i) {
        const BackLayer& l = c.layers[i];
        layers.push_back({E[i], l.nu, i + 1 < c.layers.size() ? l.thickness : 0.0, l.interface});
    }
    EngineOptions options;
    options.tolerance = tolerance;
    options.threads = 1;
    Engine engine(std::move(layers), options);
    std::vector<Engine::AxisymmetricPoint> points;
    for (double r : c.sensors) points.push_back({0.0, r, 1});
    const auto responses = engine.axisymmetric(c.plate_radius, 1.0, points);
    std::vector<double> w;
    for (const auto& response : responses) w.push_back(response.disp_z);
    return w;
}

// The structure a drop's basins are computed on: the case's layers (any moduli; each
// evaluation gives its own), plate and sensors.
SurfaceBasin basin_of(const BackCase& c, double tolerance) {
    std::vector<Layer> layers;
    for (std::size_t i = 0; i < c.layers.size(); ++i) {
        const BackLayer& l = c.layers[i];
        layers.push_back({l.unknown ? l.min : l.E, l.nu, i + 1 < c.layers.size() ? l.thickness : 0.0, l.interface});
    }
    EngineOptions options;
    options.tolerance = tolerance;
    options.threads = 1;
    try {
        return SurfaceBasin(std::move(layers), c.plate_radius, c.sensors, options);
    } catch (const InputError& e) {
        // The basin's distances are the case's sensors: named as the case names them.
        const std::string from = "distances[";
        if (e.item().rfind(from, 0) != 0) throw;
        const auto renamed = [&](std::string text) {
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
                text.replace(at, from.size(), "sensors[");
            return text;
        };
        throw InputError(renamed(e.item()), e.value(), e.allowed(), renamed(e.what()));
    }
}

// The problem as Eigen's minimiser sees it: residuals (computed - measured, micrometres) of
// the free log moduli; the others stay where `log_E` holds them. Each evaluation brings its
// Jacobian with it, kept for the minimiser's next request.
struct Basin : Eigen::DenseFunctor<double> {
    SurfaceBasin* surface;
    const BackCase* c;
    std::vector<double> measured;
    double scale;  // micrometres per (mm / MPa): 1000 * pressure
    std::vector<int> free;        // layer index of each parameter
    std::vector<double> log_E;    // every layer
    std::vector<double> low, high;  // bounds of each parameter (log)

    Basin(SurfaceBasin& sb, const BackCase& cs, const BackDrop& drop, std::vector<int> free_layers,
          std::vector<double> log_moduli, std::vector<double> lo, std::vector<double> hi)
        : Eigen::DenseFunctor<double>(int(free_layers.size()), int(cs.sensors.size())), surface(&sb), c(&cs),
          measured(drop.deflections), scale(1000.0 * drop_pressure(cs, drop)), free(std::move(free_layers)),
          log_E(std::move(log_moduli)), low(std::move(lo)), high(std::move(hi)) {}

    std::vector<double> moduli(const InputType& x) const {
        std::vector<double> E(log_E.size());
        for (std::size_t i = 0; i < E.size(); ++i) E[i] = c->layers[i].unknown ? std::exp(log_E[i]) : c->layers[i].E;
        for (std::size_t k = 0; k < free.size(); ++k)
            E[std::size_t(free[k])] = std::exp(std::clamp(x[Eigen::Index(k)], low[k], high[k]));
        return E;
    }

    // The last evaluation: where, its residuals, the basin there (micrometres) and the
    // basin's derivatives by every layer's log modulus (micrometres).
    mutable InputType last_x;
    mutable ValueType last_f;
    mutable std::vector<double> last_computed;
    mutable std::vector<std::vector<double>> last_by_log_modulus;

    int operator()(const InputType& x, ValueType& f) const {
        const SurfaceBasin::Values v = surface->evaluate(moduli(x));
        last_computed.resize(v.deflection.size());
        last_by_log_modulus.assign(v.deflection.size(), std::vector<double>(c->layers.size()));
        for (std::size_t s = 0; s < v.deflection.size(); ++s) {
            last_computed[s] = scale * v.deflection[s];
            f[Eigen::Index(s)] = last_computed[s] - measured[s];
            for (std::size_t k = 0; k < c->layers.size(); ++k) last_by_log_modulus[s][k] = scale * v.by_log_modulus[s][k];
        }
        last_x = x;
        last_f = f;
        return 0;
    }

    // The residuals at x, from the last evaluation when it was there.
    void residuals_at(const InputType& x, ValueType& f) const {
        if (last_f.size() == values() && last_x.size() == x.size() && last_x == x) {
            f = last_f;
        } else {
            (*this)(x, f);
        }
    }

    // A parameter past its bound does not move the basin (moduli() holds it on the bound).
    int df(const InputType& x, JacobianType& J) const {
        ValueType f(values());
        residuals_at(x, f);
        for (Eigen::Index k = 0; k < x.size(); ++k) {
            const bool held = x[k] < low[std::size_t(k)] || x[k] > high[std::size_t(k)];
            for (Eigen::Index s = 0; s < values(); ++s)
                J(s, k) = held ? 0.0 : last_by_log_modulus[std::size_t(s)][std::size_t(free[std::size_t(k)])];
        }
        return 0;
    }
};

struct Fit {
    std::vector<double> log_E;
    std::vector<double> computed;  // the fitted basin, micrometres
    Eigen::VectorXd residuals;     // computed - measured there
    std::vector<std::vector<double>> by_log_modulus;  // the basin's derivatives there, per sensor and layer
    double cost = std::numeric_limits<double>::infinity();
    bool converged = false;
    int iterations = 0;
};

// Minimises from a start; a modulus that leaves its bounds is put on the bound and the others
// fitted again (each such layer at most once).
Fit minimise(SurfaceBasin& surface, const BackCase& c, const BackDrop& drop, std::vector<double> log_E) {
    std::vector<bool> pinned(c.layers.size(), false);
    Fit fit;
    for (;;) {
        std::vector<int> free;
        std::vector<double> lo, hi;
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            if (!c.layers[i].unknown || pinned[i]) continue;
            free.push_back(int(i));
            lo.push_back(std::log(c.layers[i].min));
            hi.push_back(std::log(c.layers[i].max));
        }
        Basin basin(surface, c, drop, free, log_E, lo, hi);
        Eigen::VectorXd x(Eigen::Index(free.size()));
        for (std::size_t k = 0; k < free.size(); ++k) x[Eigen::Index(k)] = log_E[std::size_t(free[k])];
        bool ok = true;
        if (!free.empty()) {
            Eigen::LevenbergMarquardt<Basin> lm(basin);
            // Steps in log E of 1e-5 move a modulus by 0.001 %, far below what the basin's
            // accuracy tells apart.
            lm.setXtol(1e-5);
            lm.setFtol(1e-10);
            lm.setGtol(0.0);
            lm.setMaxfev(400);
            const auto status = lm.minimize(x);
            fit.iterations += int(lm.iterations());
            ok = status == Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall ||
                 status == Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall ||
                 status == Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall ||
                 status == Eigen::LevenbergMarquardtSpace::CosinusTooSmall ||
                 status == Eigen::LevenbergMarquardtSpace::XtolTooSmall ||
                 status == Eigen::LevenbergMarquardtSpace::FtolTooSmall;
        }
        bool moved = false;
        for (std::size_t k = 0; k < free.size(); ++k) {
            const std::size_t i = std::size_t(free[k]);
            const double v = x[Eigen::Index(k)];
            log_E[i] = std::clamp(v, lo[k], hi[k]);
            if (v < lo[k] || v > hi[k]) {
                pinned[i] = true;
                moved = true;
            }
        }
        if (moved) continue;
        Eigen::VectorXd f(Eigen::Index(c.sensors.size()));
        basin.log_E = log_E;
        basin.residuals_at(x, f);
        fit.log_E = log_E;
        fit.computed = basin.last_computed;
        fit.by_log_modulus = basin.last_by_log_modulus;
        fit.residuals = f;
        fit.cost = f.squaredNorm();
        fit.converged = ok;
        return fit;
    }
}

// A start from the basin: each sensor's half-space modulus, the centre's for the top layer,
// the farthest sensors' for the bottom one and for the layers between the sensor whose
// offset matches the layer's depth.
std::vector<double> automatic_start(const BackCase& c, const BackDrop& drop) {
    const double p = drop_pressure(c, drop);
    const double a = c.plate_radius;
    const double nu = c.layers.back().nu;
    std::vector<std::pair<double, double>> surface;  // offset, modulus
    for (std::size_t s = 0; s < c.sensors.size(); ++s) {
        const double r = c.sensors[s];
        const double d = drop.deflections[s] / 1000.0;
        const double E0 = r <= a ? 2.0 * (1.0 - nu * nu) * p * a / d
                                 : (1.0 - nu * nu) * p * a * a / (r * d);
        surface.emplace_back(r, E0);
    }
    std::sort(surface.begin(), surface.end());
    auto at = [&](double offset) {
        double best = surface.front().second, gap = std::numeric_limits<double>::infinity();
        for (const auto& [r, E0] : surface)
            if (std::fabs(r - offset) < gap) gap = std::fabs(r - offset), best = E0;
        return best;
    };
    std::vector<double> E(c.layers.size());
    double top = 0.0;
    for (std::size_t i = 0; i < c.layers.size(); ++i) {
        const BackLayer& l = c.layers[i];
        if (i + 1 == c.layers.size()) {
            E[i] = surface.back().second;
        } else {
            const double mid = top + 0.5 * l.thickness;
            E[i] = at(2.0 * mid);
            top += l.thickness;
        }
        if (i == 0) E[i] = surface.front().second;
    }
    // Layers above are usually much stiffer than what the surface shows of them (bound layers
    // over granular ones over the subgrade): starting them higher saves iterations.
    for (std::size_t i = 0; i + 1 < c.layers.size(); ++i) E[i] *= 6.0;
    return E;
}

}  // namespace

std::vector<double> surface_deflections(const BackCase& c, const std::vector<double>& E,
                                        const BackDrop& drop, double tolerance) {
    const auto w = unit_basin(c, E, tolerance);
    const double scale = 1000.0 * drop_pressure(c, drop);
    std::vector<double> d;
    for (double x : w) d.push_back(scale * x);
    return d;
}

namespace {

BackResult fit_drop(SurfaceBasin& surface, const BackCase& c, const BackDrop& drop, const BackOptions& options) {
    const std::size_t n = c.layers.size();
    const auto automatic = automatic_start(c, drop);

    // Starts: the automatic one, the seeds given, and the automatic one with the layers above
    // the bottom much stiffer and much softer, so that a poor start does not decide.
    std::vector<std::vector<double>> starts;
    auto add_start = [&](std::vector<double> E, bool use_seeds, double factor) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) {
            const BackLayer& l = c.layers[i];
            double v = !l.unknown ? l.E : use_seeds && l.seed > 0.0 ? l.seed : E[i];
            if (l.unknown && i + 1 < n) v *= factor;
            if (l.unknown) v = std::clamp(v, l.min, l.max);
            x[i] = std::log(v);
        }
        starts.push_back(x);
    };
    add_start(automatic, false, 1.0);
    bool seeded = false;
    for (const auto& l : c.layers) seeded = seeded || (l.unknown && l.seed > 0.0);
    if (seeded) add_start(automatic, true, 1.0);

    Fit best;
    int iterations = 0;
    auto try_start = [&](const std::vector<double>& x) {
        Fit fit = minimise(surface, c, drop, x);
        iterations += fit.iterations;
        if (best.log_E.empty() || fit.cost < best.cost) best = fit;
    };
    for (const auto& x : starts) try_start(x);
    // A fit that leaves more than the noise gets more starts.
    const double noise_cost = double(c.sensors.size()) * options.noise * options.noise;
    if (!(best.cost <= 4.0 * noise_cost)) {
        starts.clear();
        add_start(automatic, false, 8.0);
        add_start(automatic, false, 0.125);
        for (const auto& x : starts) try_start(x);
    }

    BackResult result;
    result.id = drop.id;
    result.iterations = iterations;
    result.converged = best.converged;
    // A fixed modulus is the one given, not its logarithm's exponential.
    for (std::size_t i = 0; i < n; ++i) result.E.push_back(c.layers[i].unknown ? std::exp(best.log_E[i]) : c.layers[i].E);
    result.computed_um = best.computed;
    double sum = 0.0;
    for (std::size_t s = 0; s < c.sensors.size(); ++s) {
        const double m = drop.deflections[s];
        result.residuals_um.push_back(m - result.computed_um[s]);
        const double rel = (result.computed_um[s] - m) / m;
        sum += rel * rel;
    }
    result.rms_percent = 100.0 * std::sqrt(sum / double(c.sensors.size()));

    // Intervals: covariance of the log moduli sigma^2 (J^T J)^-1 at the solution, all unknowns
    // free (a modulus on its bound included, so that its interval shows how well it is known).
    std::vector<int> unknown;
    for (std::size_t i = 0; i < n; ++i)
        if (c.layers[i].unknown) unknown.push_back(int(i));
    result.E_interval.assign(n, {0.0, 0.0});
    result.at_bound.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        result.E_interval[i] = {result.E[i], result.E[i]};
        const BackLayer& l = c.layers[i];
        result.at_bound[i] = l.unknown && (result.E[i] <= l.min * (1 + 1e-12) || result.E[i] >= l.max * (1 - 1e-12));
    }
    if (!unknown.empty()) {
        Eigen::MatrixXd J(Eigen::Index(c.sensors.size()), Eigen::Index(unknown.size()));
        for (std::size_t s = 0; s < c.sensors.size(); ++s)
            for (std::size_t k = 0; k < unknown.size(); ++k)
                J(Eigen::Index(s), Eigen::Index(k)) = best.by_log_modulus[s][std::size_t(unknown[k])];
        const Eigen::MatrixXd normal = J.transpose() * J;
        Eigen::FullPivLU<Eigen::MatrixXd> lu(normal);
        const double infinity = std::numeric_limits<double>::infinity();
        Eigen::MatrixXd covariance;
        const bool invertible = lu.isInvertible();
        if (invertible) covariance = lu.inverse() * (options.noise * options.noise);
        for (std::size_t k = 0; k < unknown.size(); ++k) {
            const std::size_t i = std::size_t(unknown[k]);
            const double var = invertible ? covariance(Eigen::Index(k), Eigen::Index(k)) : infinity;
            const double half = 1.959963984540054 * std::sqrt(std::max(var, 0.0));
            if (!std::isfinite(half) || half > 700.0) {
                result.E_interval[i] = {0.0, infinity};
            } else {
                result.E_interval[i] = {result.E[i] * std::exp(-half), result.E[i] * std::exp(half)};
            }
        }
    }
    return result;
}

// The case without its drops, checked.
BackCase structure_of(const BackCase& c) {
    detail::check_back_structure(c);
    BackCase s;
    s.layers = c.layers;
    s.plate_radius = c.plate_radius;
    s.sensors = c.sensors;
    return s;
}

}  // namespace

struct BackFitter::State {
    State(const BackCase& c, const BackOptions& o)
        : structure(structure_of(c)), options(o),
          surface(basin_of(structure, o.tolerance)) {}
    BackCase structure;
    BackOptions options;
    SurfaceBasin surface;
};

BackFitter::BackFitter(const BackCase& c, const BackOptions& options)
    : state_(std::make_unique<State>(c, options)) {}
BackFitter::~BackFitter() = default;
BackFitter::BackFitter(BackFitter&&) noexcept = default;
BackFitter& BackFitter::operator=(BackFitter&&) noexcept = default;

BackResult BackFitter::fit(const BackDrop& drop) {
    detail::check_back_drop(state_->structure, drop, "drop");
    return fit_drop(state_->surface, state_->structure, drop, state_->options);
}

BackResult backcalculate_drop(const BackCase& c, const BackDrop& drop, const BackOptions& options) {
    return BackFitter(c, options).fit(drop);
}

std::vector<BackResult> backcalculate(const BackCase& c, const BackOptions& options,
                                      const BackProgress& progress) {
    check_back_case(c);
    std::vector<BackResult> results(c.drops.size());
    unsigned threads = options.threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : options.threads;
    threads = unsigned(std::min<std::size_t>(threads, std::max<std::size_t>(c.drops.size(), 1)));
    std::atomic<std::size_t> next{0}, done{0};
    std::mutex failure_lock;
    std::exception_ptr failure;
    // Each thread keeps one fitter for all its drops (the nodes and Bessel values serve them
    // all; the numbers do not depend on what it fitted before).
    auto work = [&] {
        std::optional<BackFitter> fitter;
        for (;;) {
            const std::size_t d = next.fetch_add(1);
            if (d >= c.drops.size()) return;
            try {
                if (!fitter) fitter.emplace(c, options);
                results[d] = fitter->fit(c.drops[d]);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failure_lock);
                if (!failure) failure = std::current_exception();
                next = c.drops.size();
            }
            ++done;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    if (progress && threads > 1) {
        // The calling thread reports while the workers fit.
        std::thread last(work);
        std::size_t shown = 0;
        auto failed = [&] {
            std::lock_guard<std::mutex> lock(failure_lock);
            return bool(failure);
        };
        while (done < c.drops.size() && !failed()) {
            const std::size_t now = done;
            if (now != shown) progress(shown = now, c.drops.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        last.join();
    } else if (progress) {
        std::optional<BackFitter> fitter;
        for (;;) {
            const std::size_t d = next.fetch_add(1);
            if (d >= c.drops.size()) break;
            if (!fitter) fitter.emplace(c, options);
            results[d] = fitter->fit(c.drops[d]);
            progress(d + 1, c.drops.size());
        }
    } else {
        work();
    }
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    if (progress) progress(c.drops.size(), c.drops.size());
    return results;
}

}  // namespace terl
