// Loads off the point's vertical: every Cartesian component the engine superposes (stress,
// strain, displacement in x, y, z) against the axisymmetric response of each load turned into
// x, y here, at angles in all four quadrants and off the diagonals (where cos and sin differ,
// so that one written for the other shows). On the surface of a half-space the axisymmetric
// response is the closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "support/closed_forms.hpp"
#include "terl/engine.hpp"

namespace {

using terl::CircularLoad;
using terl::Engine;
using terl::Layer;
using terl::Point;
using terl::PointResult;

constexpr double kDegree = std::numbers::pi / 180.0;

// The nine Cartesian components of one point (tension positive, z and w downward, strains
// with tensor shear).
struct Cartesian {
    double sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    double exx = 0, eyy = 0, ezz = 0, exy = 0, exz = 0, eyz = 0;
    double ux = 0, uy = 0, uz = 0;
};

// The response of one load in its radial (r, pointing from the load's centre to the point),
// tangential and vertical directions, and its strains.
struct Radial {
    double sigma_r, sigma_t, sigma_z, tau_rz, u_r, u_z;
    double eps_r, eps_t, eps_z, eps_rz;
};

// Turns a radial response into x, y for a point seen from the load's centre at angle theta
// (measured from x towards y), and adds it to `sum`.
void add_turned(const Radial& a, double theta, Cartesian& sum) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    sum.sxx += a.sigma_r * c * c + a.sigma_t * s * s;
    sum.syy += a.sigma_r * s * s + a.sigma_t * c * c;
    sum.szz += a.sigma_z;
    sum.sxy += (a.sigma_r - a.sigma_t) * s * c;
    sum.sxz += a.tau_rz * c;
    sum.syz += a.tau_rz * s;
    sum.exx += a.eps_r * c * c + a.eps_t * s * s;
    sum.eyy += a.eps_r * s * s + a.eps_t * c * c;
    sum.ezz += a.eps_z;
    sum.exy += (a.eps_r - a.eps_t) * s * c;
    sum.exz += a.eps_rz * c;
    sum.eyz += a.eps_rz * s;
    sum.ux += a.u_r * c;
    sum.uy += a.u_r * s;
    sum.uz += a.u_z;
}

Radial from_engine(const terl::AxisymmetricResponse& a, const Layer& l) {
    return {a.sigma_r, a.sigma_t, a.sigma_z, a.tau_rz, a.disp_r,
            a.disp_z,  a.eps_r,   a.eps_t,   a.eps_z, (1.0 + l.nu) / l.E * a.tau_rz};
}

// Hooke's law for the strains of a closed-form radial response.
Radial from_closed_form(const terl_test::HalfSpaceResponse& h, const Layer& l) {
    const double k = (1.0 + l.nu) / l.E;
    const double v = l.nu / l.E;
    const double trace = h.sigma_r + h.sigma_t + h.sigma_z;
    return {h.sigma_r, h.sigma_t, h.sigma_z, h.tau_rz, h.u_r, h.u_z,
            k * h.sigma_r - v * trace, k * h.sigma_t - v * trace, k * h.sigma_z - v * trace, k * h.tau_rz};
}

// Every component against the expected one, within a part of its natural scale: stresses
// against the pressure, strains against pressure / E, displacements against pressure * radius / E.
void expect_components(const PointResult& got, const Cartesian& want, double stress_tol, double strain_tol,
                       double disp_tol, const std::string& where) {
    const struct {
        const char* name;
        double got, want, tol;
    } rows[] = {
        {"stress xx", got.stress.xx, want.sxx, stress_tol},     {"stress yy", got.stress.yy, want.syy, stress_tol},
        {"stress zz", got.stress.zz, want.szz, stress_tol},     {"stress xy", got.stress.xy, want.sxy, stress_tol},
        {"stress xz", got.stress.xz, want.sxz, stress_tol},     {"stress yz", got.stress.yz, want.syz, stress_tol},
        {"strain xx", got.strain.xx, want.exx, strain_tol},     {"strain yy", got.strain.yy, want.eyy, strain_tol},
        {"strain zz", got.strain.zz, want.ezz, strain_tol},     {"strain xy", got.strain.xy, want.exy, strain_tol},
        {"strain xz", got.strain.xz, want.exz, strain_tol},     {"strain yz", got.strain.yz, want.eyz, strain_tol},
        {"displacement x", got.displacement.x, want.ux, disp_tol},
        {"displacement y", got.displacement.y, want.uy, disp_tol},
        {"displacement z", got.displacement.z, want.uz, disp_tol},
    };
    for (const auto& row : rows) EXPECT_NEAR(row.got, row.want, row.tol) << row.name << " at " << where;
}

// Angles of the point seen from a load, degrees: both axes, every quadrant, none on a diagonal.
constexpr double kAngles[] = {0.0, 20.0, 90.0, 117.0, 180.0, 203.0, 270.0, 301.0, 340.0};

std::string where_text(double angle, double r, double z, int layer) {
    std::ostringstream s;
    s << "angle " << angle << " deg, r " << r << ", z " << z << ", layer " << layer;
    return s.str();
}

const std::vector<Layer> kLayers = {{3000, 0.35, 100}, {400, 0.40, 200}, {80, 0.45}};

// One load seen from points around it, inside and outside its circle, on the surface, in
// each layer and on both faces of an interface.
TEST(EngineOffAxis, EveryComponentIsTheTurnedAxisymmetricResponse) {
    Engine e(kLayers, {1e-8, 1});
    const CircularLoad load{30.0, -20.0, 110.0, 0.7};
    for (double z : {0.0, 40.0, 100.0, 180.0, 420.0}) {
        for (int layer : e.layers_at(z)) {
            const Layer& l = kLayers[std::size_t(layer - 1)];
            for (double r : {60.0, 260.0}) {
                const Radial radial = from_engine(e.axisymmetric(load.radius, load.pressure, z, r, layer), l);
                for (double angle : kAngles) {
                    const double theta = angle * kDegree;
                    const Point p{load.x + r * std::cos(theta), load.y + r * std::sin(theta), z};
                    Cartesian want;
                    add_turned(radial, theta, want);
                    const PointResult got = e.evaluate_in_layer({load}, p, layer);
                    const double q = load.pressure;
                    expect_components(got, want, 1e-9 * q, 1e-9 * q / l.E, 1e-9 * q * load.radius / l.E,
                                      where_text(angle, r, z, layer));
                }
            }
        }
    }
}

// Two loads of different sizes: the point sees them at different angles; the engine's result
// is the sum of both turned responses.
TEST(EngineOffAxis, TwoLoadsAddTheirTurnedResponses) {
    Engine e(kLayers, {1e-8, 1});
    const std::vector<CircularLoad> loads = {{0.0, 0.0, 110.0, 0.7}, {330.0, 40.0, 90.0, 0.9}};
    for (double z : {0.0, 60.0, 250.0}) {
        const int layer = e.layers_at(z).back();
        const Layer& l = kLayers[std::size_t(layer - 1)];
        for (const Point& p : {Point{150.0, 230.0, z}, Point{-170.0, 60.0, z}, Point{90.0, -140.0, z},
                               Point{400.0, -75.0, z}}) {
            Cartesian want;
            std::string where = "point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
            for (const CircularLoad& load : loads) {
                const double dx = p.x - load.x, dy = p.y - load.y;
                const double r = std::hypot(dx, dy);
                const double theta = std::atan2(dy, dx);
                const Radial radial = from_engine(e.axisymmetric(load.radius, load.pressure, z, r, layer), l);
                add_turned(radial, theta, want);
                where += ", " + where_text(theta / kDegree, r, z, layer);
            }
            const PointResult got = e.evaluate_in_layer(loads, p, layer);
            expect_components(got, want, 1e-9, 1e-9 / l.E, 1e-9 * 110.0 / l.E, where);
        }
    }
}

// On the surface of a half-space the radial response is a closed form: the engine's Cartesian
// components at points around the load, inside and outside its circle, are that form turned.
TEST(EngineOffAxis, HalfSpaceSurfaceIsTheTurnedClosedForm) {
    const Layer soil{150.0, 0.3};
    Engine e({soil}, {1e-8, 1});
    const CircularLoad load{-40.0, 25.0, 120.0, 0.6};
    for (double r : {45.0, 90.0, 180.0, 400.0}) {
        const Radial radial =
            from_closed_form(terl_test::half_space_surface(load.pressure, load.radius, soil.E, soil.nu, r), soil);
        for (double angle : kAngles) {
            const double theta = angle * kDegree;
            const Point p{load.x + r * std::cos(theta), load.y + r * std::sin(theta), 0.0};
            Cartesian want;
            add_turned(radial, theta, want);
            const double q = load.pressure;
            expect_components(e.evaluate_in_layer({load}, p, 1), want, 1e-6 * q, 1e-6 * q / soil.E,
                              1e-6 * q * load.radius / soil.E, where_text(angle, r, 0.0, 1));
        }
    }
}

}  // namespace
