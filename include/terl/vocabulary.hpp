// The words shared by the accurate engine (engine.hpp), the case files (case_io.hpp) and the
// classic evaluation (classic.hpp): layers, circular loads, points and their results.
//
// Conventions: x, y horizontal, z depth below the surface (positive downward); tension is
// positive; the vertical displacement is positive downward. Units N, mm, MPa. All plain
// values: copy and share them freely between threads.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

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

// A uniform vertical pressure on a circle of the surface, given by its radius or by its force
// (exactly one of them; the other stays 0). Given by force, the radius is
// sqrt(force / (pi * pressure)).
struct CircularLoad {
    double x = 0.0;         // centre, mm
    double y = 0.0;         // centre, mm
    double radius = 0.0;    // mm, > 0, when given by radius
    double pressure = 0.0;  // MPa, > 0 (downward)
    double force = 0.0;     // N, > 0, when given by force

    static CircularLoad from_radius(double x, double y, double radius, double pressure) {
        return {x, y, radius, pressure, 0.0};
    }
    static CircularLoad from_force(double x, double y, double force, double pressure) {
        return {x, y, 0.0, pressure, force};
    }
    bool given_by_force() const noexcept { return force != 0.0; }
    // The radius, or for a load given by force the radius its force and pressure give.
    double contact_radius() const noexcept {
        return given_by_force() ? std::sqrt(force / (std::numbers::pi * pressure)) : radius;
    }
};

struct Point {
    double x = 0.0;  // mm
    double y = 0.0;  // mm
    double z = 0.0;  // depth, mm, >= 0
    // The layer to evaluate in, 1 for the top one, which must hold z in its closed extent; 0
    // for every layer that holds it (see Engine::evaluate and classic::Evaluator::evaluate for
    // a point exactly on an interface).
    int layer = 0;
};

// Symmetric tensor; strains use tensor shear components (eps_xz = tau_xz / 2G).
struct Tensor {
    double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, xz = 0.0, yz = 0.0;
};

struct Vector3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Everything at one point under all loads, evaluated in one layer.
struct PointResult {
    Point point;
    int layer = 0;  // 1-based, from the surface down
    Tensor stress;        // MPa
    Tensor strain;        // dimensionless
    Vector3 displacement; // mm
    std::array<double, 3> principal_stress{};  // MPa, largest first
};

// The responses of one load at depth z and distance r from its centre, in the load's own
// radial (R) and tangential (T) directions: the eight of the classic report and the radial
// displacement.
struct AxisymmetricResponse {
    double sigma_z = 0.0;  // vertical normal stress, MPa
    double sigma_t = 0.0;  // tangential normal stress, MPa
    double sigma_r = 0.0;  // radial normal stress, MPa
    double tau_rz = 0.0;   // shear stress in the vertical-radial plane, MPa
    double disp_z = 0.0;   // vertical displacement, mm, downward
    double eps_z = 0.0;    // vertical strain
    double eps_t = 0.0;    // tangential strain
    double eps_r = 0.0;    // radial strain
    double disp_r = 0.0;   // mm, away from the load's centre
};

}  // namespace terl
