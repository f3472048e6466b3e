// Accurate layered-elastic analysis: stresses, strains and displacements in a stack of
// linear-elastic layers on a semi-infinite bottom layer under uniform circular vertical loads.
//
// Conventions: x, y horizontal, z depth below the surface (positive downward); tension is
// positive; the vertical displacement is positive downward. Units N, mm, MPa.
//
// The solution is the axisymmetric one for each load (Hankel transform in the radial
// distance), written with decaying exponentials only, so no depth or thickness overflows or
// loses precision; the loads are superposed in x, y, z after rotating each load's radial and
// tangential axes. On the surface exactly at a load's edge the normal stresses jump; there the
// engine returns the mean of the two one-sided limits.
//
// Errors: InputError for a refused value (named "layers[i].E", "loads[i].radius", "points[i].z"
// etc., 0-based), NotFiniteResult for a point whose results are not finite, terl::Error for a
// layered system that cannot be solved, InternalError for a fault of the engine itself (see
// error.hpp).
//
// Threads: an Engine keeps what it has computed for later points, so it is used by one thread
// at a time (one Engine per thread; Engines never share anything). evaluate() runs its own
// options().threads worker threads for the points of one call and joins them before it
// returns; the other calls run on the calling thread. Layers, loads, points and results are
// plain values that may be shared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "terl/error.hpp"
#include "terl/input_error.hpp"
#include "terl/vocabulary.hpp"

namespace terl {

struct EngineOptions {
    // Requested accuracy of every component relative to its natural scale (the load's
    // pressure for stresses, pressure * radius / E for displacements). 1e-10 .. 1e-2.
    double tolerance = 1e-6;
    // Worker threads for evaluate(), started and joined within each call; 0 means the
    // hardware's count. Results do not depend on it.
    unsigned threads = 1;
    // Bytes of kernels and Bessel values each thread may remember between points (what is
    // forgotten is computed again; results do not depend on it).
    std::size_t memory_limit = std::size_t(32) << 20;
};

// Called now and then from the calling thread during evaluate(): points done, points in all.
// It may throw to stop the run: the worker threads end after the points they hold, and
// evaluate() throws that exception.
using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

class Engine {
public:
    // Checks the structure (InputError naming "layers[i].E" etc., 0-based) and the options.
    explicit Engine(std::vector<Layer> layers, EngineOptions options = {});
    ~Engine();
    Engine(Engine&&) noexcept;
    Engine& operator=(Engine&&) noexcept;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::vector<Layer>& layers() const noexcept;
    const EngineOptions& options() const noexcept;

    // Layers (1-based) whose closed extent holds depth z: one, or two on an interface
    // (the layer above first).
    std::vector<int> layers_at(double z) const;

    // Every point under all loads, in point order. A point with layer 0 gives one result in
    // each layer that holds it: two on an interface, the layer above first; a point with a
    // layer gives that layer's result alone. Loads may be given by force or by radius. Checks
    // loads ("loads[i].radius") and points ("points[i].z", "points[i].layer"); at least one of
    // each. Uses options().threads worker threads; progress is optional.
    std::vector<PointResult> evaluate(const std::vector<CircularLoad>& loads,
                                      const std::vector<Point>& points,
                                      const ProgressCallback& progress = {});

    // One point in a given layer (1-based; z must lie in its closed extent; point.layer is
    // not used).
    PointResult evaluate_in_layer(const std::vector<CircularLoad>& loads, const Point& point,
                                  int layer);

    // One load of the given radius and pressure centred on the axis; the responses at depth z
    // and distance r >= 0, in the given layer (1-based; z must lie in its closed extent).
    AxisymmetricResponse axisymmetric(double radius, double pressure, double z, double r,
                                      int layer);

    // Several of those for one load, each the same numbers axisymmetric() gives it alone;
    // points at the same depth or distance share their kernels and Bessel values. Every
    // point is checked before any is evaluated (InputError naming "points[i]").
    struct AxisymmetricPoint {
        double z = 0.0;  // depth, mm
        double r = 0.0;  // distance from the load's centre, mm, >= 0
        int layer = 1;   // 1-based; z must lie in its closed extent
    };
    std::vector<AxisymmetricResponse> axisymmetric(double radius, double pressure,
                                                   const std::vector<AxisymmetricPoint>& points);

    // The checks of that call alone, evaluating nothing: throws what it would throw before
    // evaluating any point. (How far from the load a point may lie depends on the tolerance.)
    void check_axisymmetric(double radius, double pressure, const std::vector<AxisymmetricPoint>& points) const;

    struct State;  // the structure's precomputed work; defined in the implementation

private:
    std::unique_ptr<State> state_;
};

}  // namespace terl
