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
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "terl/input_error.hpp"

namespace terl {

// How a layer's bottom face is joined to the layer below.
enum class Interface {
    bonded,        // displacements and tractions continuous
    frictionless,  // no shear on either side; normal stress and vertical displacement continuous
};

struct Layer {
    double E = 0.0;          // elastic modulus, MPa, > 0
    double nu = 0.0;         // Poisson's ratio, -1 < nu <= 0.5
    double thickness = 0.0;  // mm, > 0; ignored for the bottom layer (semi-infinite)
    Interface interface = Interface::bonded;  // bottom face; ignored for the bottom layer
};

// A uniform vertical pressure on a circle of the surface.
struct CircularLoad {
    double x = 0.0;         // centre, mm
    double y = 0.0;         // centre, mm
    double radius = 0.0;    // mm, > 0
    double pressure = 0.0;  // MPa, > 0 (downward)
};

// The load of a wheel given by its force (N) and contact pressure (MPa):
// radius = sqrt(force / (pi * pressure)).
CircularLoad load_from_force(double x, double y, double force, double pressure);

struct Point {
    double x = 0.0;  // mm
    double y = 0.0;  // mm
    double z = 0.0;  // depth, mm, >= 0
};

// Symmetric tensor; strains use tensor shear components (eps_xz = tau_xz / 2G).
struct Tensor {
    double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, xz = 0.0, yz = 0.0;
};

struct Vector3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Everything at one point, evaluated in one layer.
struct PointResult {
    Point point;
    int layer = 0;  // 1-based, from the surface down
    Tensor stress;        // MPa
    Tensor strain;        // dimensionless
    Vector3 displacement; // mm
    std::array<double, 3> principal_stress{};  // MPa, largest first
};

// The eight responses of one load at depth z and distance r from its centre, in the load's
// own radial (R) and tangential (T) directions.
struct AxisymmetricResponse {
    double sigma_z = 0.0;  // MPa
    double sigma_t = 0.0;  // MPa
    double sigma_r = 0.0;  // MPa
    double tau_rz = 0.0;   // MPa
    double disp_z = 0.0;   // mm, downward
    double eps_z = 0.0;
    double eps_t = 0.0;
    double eps_r = 0.0;
    double disp_r = 0.0;   // mm, away from the load's centre
};

struct EngineOptions {
    // Requested accuracy of every component relative to its natural scale (the load's
    // pressure for stresses, pressure * radius / E for displacements). 1e-10 .. 1e-2.
    double tolerance = 1e-6;
    // Worker threads for evaluate(); 0 means the hardware's count. Results do not depend on it.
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

    // Every point under all loads, in point order; a point on an interface gives two results,
    // the layer above first. Checks loads ("loads[i].radius") and points ("points[i].z"); at
    // least one of each. Uses options().threads worker threads; progress is optional.
    std::vector<PointResult> evaluate(const std::vector<CircularLoad>& loads,
                                      const std::vector<Point>& points,
                                      const ProgressCallback& progress = {});

    // One point in a given layer (1-based; z must lie in its closed extent).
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

    struct State;  // the structure's precomputed work; defined in the implementation

private:
    std::unique_ptr<State> state_;
};

}  // namespace terl
