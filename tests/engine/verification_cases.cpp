/*
 * Builds the verification cases by running the engine at chosen points and pairing each result
 * with a reference from a closed form or a table file. Each case builder sets up its engines at
 * the requested tolerance and collects samples of a label, the engine's values and the reference
 * values. The half-space references also serve stacks of identical bonded layers, which must
 * respond as one half-space. run_verification gathers the cases in a fixed order, and
 * CaseResult::worst later reduces the samples of one case to a relative error per component.
 */
#include "verification_cases.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <cstdlib>

#include "support/closed_forms.hpp"
#include "terl/engine.hpp"

namespace terl::verification {

namespace {

constexpr double pi = std::numbers::pi;

// The order matters to worst(), which takes the first four entries as stresses and the last two as
// displacements.
std::array<double, 6> as_array(const Axial& a) {
    return {a.sigma_z, a.sigma_r, a.sigma_t, a.tau_rz, a.u_z, a.u_r};
}

Axial from_engine(Engine& e, double a, double q, double z, double r, int layer) {
    const AxisymmetricResponse s = e.axisymmetric(a, q, z, r, layer);
    return {s.sigma_z, s.sigma_r, s.sigma_t, s.tau_rz, s.disp_z, s.disp_r};
}

Axial as_axial(const terl_test::HalfSpaceResponse& s) {
    return {s.sigma_z, s.sigma_r, s.sigma_t, s.tau_rz, s.u_z, s.u_r};
}

// Half-space under a uniform circular load (radius a, pressure q), closed forms.
Axial half_space_axis(double a, double q, double E, double nu, double z) {
    // On the axis symmetry makes the tangential stress equal to the radial one and leaves no shear
    // or radial displacement. The closed-form helpers take pressure before radius, the reverse of
    // the order used here.
    const terl_test::HalfSpaceAxis s = terl_test::half_space_axis(q, a, E, nu, z);
    return {s.sigma_z, s.sigma_r, s.sigma_r, 0.0, s.u_z, 0.0};
}

// On the surface; at r = a the normal stresses are the mean of the two one-sided limits.
Axial half_space_surface(double a, double q, double E, double nu, double r) {
    return as_axial(terl_test::half_space_surface(q, a, E, nu, r));
}

// Boussinesq's point load P on a half-space.
Axial point_load(double P, double E, double nu, double r, double z) {
    return as_axial(terl_test::point_load(P, E, nu, r, z));
}

// Blank lines and lines starting with # are dropped. A file that cannot be opened throws, so a
// wrong references path cannot pass for an empty table.
std::vector<std::string> data_lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// Reads the next number token; strtod also takes the denormals the tables may hold.
double next_number(std::istringstream& in) {
    std::string token;
    in >> token;
    return std::strtod(token.c_str(), nullptr);
}

// Layer 0 means the label names no layer; layers count from 1.
std::string where(double r, double z, int layer = 0) {
    std::ostringstream s;
    s << "r=" << r << " z=" << z;
    if (layer > 0) s << " layer " << layer;
    return s.str();
}

constexpr double kA = 150.0;  // load radius of the half-space cases, mm
constexpr double kQ = 0.7;
constexpr double kE = 100.0;

std::vector<Layer> identical_layers(int count, double E, double nu, double h) {
    // Replaces the caller's thickness: 24 layers of 0.15 a put the deepest interface at 23 * 0.15
    // a = 3.45 a, while 6 layers of 0.4 a put it at 2 a.
    if (count > 8) h = 0.15 * kA;  // many layers: 0.15 a each
    std::vector<Layer> l(count, Layer{E, nu, h, Interface::bonded});
    return l;
}

// At an interface depth more than one layer is listed and the last is taken. In the identical
// bonded stacks the choice does not alter the expected values, as every component is continuous
// there.
int layer_below(Engine& e, double z) { return e.layers_at(z).back(); }

CaseResult axis_case(double tolerance, int layers, const std::string& name) {
    CaseResult c{name, "closed form on the axis", {}};
    for (double nu : {0.35, 0.5, -0.2}) {
        Engine e(identical_layers(layers, kE, nu, 0.4 * kA), {tolerance, 1});
        // The depths run from the surface to 50 radii. In the 6-layer stack 0.4 a and 1.2 a are
        // interface depths, so those points test the coupling between layers directly.
        for (double z : {0.0, 0.01 * kA, 0.1 * kA, 0.4 * kA, 1.2 * kA, 3.0 * kA, 50.0 * kA}) {
            c.samples.push_back({where(0, z) + " nu=" + std::to_string(nu),
                                 from_engine(e, kA, kQ, z, 0.0, layer_below(e, z)),
                                 half_space_axis(kA, kQ, kE, nu, z)});
        }
    }
    return c;
}

CaseResult surface_case(double tolerance, int layers, const std::string& name) {
    CaseResult c{name, "closed forms on the surface (elliptic integrals for u_z)", {}};
    for (double nu : {0.35, 0.5}) {
        Engine e(identical_layers(layers, kE, nu, 0.4 * kA), {tolerance, 1});
        // The radii crowd around the load's edge, where the surface stresses jump: 0.999, 1 and
        // 1.001 give r = 149.85, 150 and 150.15 mm.
        for (double ra : {0.0, 0.3, 0.9, 0.999, 1.0, 1.001, 1.1, 2.0, 5.0}) {
            const double r = ra * kA;
            c.samples.push_back({where(r, 0) + " nu=" + std::to_string(nu),
                                 from_engine(e, kA, kQ, 0.0, r, 1),
                                 half_space_surface(kA, kQ, kE, nu, r)});
        }
    }
    return c;
}

CaseResult interior_case(double tolerance, int layers, const std::string& name,
                         const std::string& references) {
    CaseResult c{name, "30-digit quadrature of the half-space integrals (references/)", {}};
    // One engine per Poisson's ratio, built when a row first needs it and reused for later rows.
    // The exact double works as a key because the same text always parses to the same value.
    std::map<double, Engine> engines;
    for (const std::string& line : data_lines(references + "/half_space_references.txt")) {
        std::istringstream in(line);
        const double ra = next_number(in);
        const double za = next_number(in);
        const double nu = next_number(in);
        double v[6];
        for (double& x : v) x = next_number(in);
        if (!engines.count(nu))
            engines.emplace(nu, Engine(identical_layers(layers, kE, nu, 0.4 * kA), {tolerance, 1}));
        Engine& e = engines.at(nu);
        const double r = ra * kA;
        const double z = za * kA;
        // Table: q = 1, a = 1, E = 1; displacements scale with q a / E.
        const double u = kQ * kA / kE;
        // Stresses scale with the pressure alone. Displacements take u = 0.7 * 150 / 100 = 1.05,
        // so a tabulated 2 becomes 2.1 mm.
        const Axial ref{kQ * v[0], kQ * v[1], kQ * v[2], kQ * v[3], u * v[4], u * v[5]};
        c.samples.push_back({where(r, z) + " nu=" + std::to_string(nu),
                             from_engine(e, kA, kQ, z, r, layer_below(e, z)), ref});
    }
    return c;
}

CaseResult point_load_case(double tolerance, int layers, const std::string& name) {
    CaseResult c{name, "Boussinesq point load (a/R <= 1/3000)", {}};
    const double a = 0.2;
    const double q = 50.0;
    // The point load equals the disk's total force, 50 * pi * 0.04 = 6.28. The nearest point,
    // (600, 300), is about 671 from the load, so a/R is about 1/3354 and the disk's finite size
    // changes the response only by the order of (a/R)^2, near 1e-7.
    const double P = q * pi * a * a;
    const double E = 80.0;
    const double nu = 0.3;
    Engine e(identical_layers(layers, E, nu, 250.0), {tolerance, 1});
    for (const auto& [r, z] : std::vector<std::pair<double, double>>{
             {600, 300}, {300, 700}, {900, 900}, {1, 800}, {1500, 600}, {700, 2000}}) {
        c.samples.push_back({where(r, z), from_engine(e, a, q, z, r, layer_below(e, z)),
                             point_load(P, E, nu, r, z)});
    }
    return c;
}

// All layered cases share one table. The name must equal the first word of its rows, so it can
// hold no spaces, and the layers and radius must be those the rows were computed for.
CaseResult layered_case(double tolerance, const std::string& name, const std::vector<Layer>& layers,
                        double a, const std::string& references) {
    CaseResult c{name, "high-precision full-system solution (references/)", {}};
    Engine e(layers, {tolerance, 1});
    const double q = 0.8;
    for (const std::string& line : data_lines(references + "/layered_references.txt")) {
        std::istringstream in(line);
        std::string case_name;
        in >> case_name;
        const double r = next_number(in);
        const double z = next_number(in);
        const int layer = int(next_number(in));
        double v[6];
        for (double& x : v) x = next_number(in);
        if (case_name != name) continue;
        // The rows are per unit pressure for this structure's own moduli and radius, so
        // displacements too are multiplied by q alone.
        const Axial ref{q * v[0], q * v[1], q * v[2], q * v[3], q * v[4], q * v[5]};
        // The layer comes from the row, not from the depth, so a point on an interface is compared
        // on the face the reference was taken for.
        c.samples.push_back({where(r, z, layer), from_engine(e, a, q, z, r, layer), ref});
    }
    // Without samples worst() would return all zeros and the case would count as a perfect match,
    // so a misspelt name has to stop the run.
    if (c.samples.empty()) throw std::runtime_error("no reference rows for " + name);
    return c;
}

}  // namespace

// Works in two passes, because the errors can only be scaled once the largest reference of each
// component over all samples is known. Dividing by that peak, not by the local value, keeps points
// where a component crosses zero from showing huge relative errors.
std::array<double, 6> CaseResult::worst() const {
    std::array<double, 6> scale{};
    for (const Sample& s : samples) {
        const auto r = as_array(s.reference);
        for (int i = 0; i < 6; ++i) scale[i] = std::max(scale[i], std::fabs(r[i]));
    }
    const double stress = std::max({scale[0], scale[1], scale[2], scale[3]});
    const double disp = std::max(scale[4], scale[5]);
    // A component that is zero throughout (the references may hold it as a denormal, such as
    // the surface shear) is measured against the case's largest stress or displacement.
    for (int i = 0; i < 6; ++i) {
        const double natural = i < 4 ? stress : disp;
        // With a largest stress of 0.7, a component whose peak is at most 7e-13 counts as zero and
        // is measured against 0.7.
        if (scale[i] <= 1e-12 * natural) scale[i] = natural;
    }
    std::array<double, 6> worst{};
    for (const Sample& s : samples) {
        const auto e = as_array(s.engine);
        const auto r = as_array(s.reference);
        for (int i = 0; i < 6; ++i) {
            const double err = std::fabs(e[i] - r[i]) / scale[i];
            // std::max(worst[i], NaN) would return worst[i] and hide the failure. Infinity instead
            // stays the maximum through the remaining samples and exceeds any finite bound.
            worst[i] = std::isnan(err) ? INFINITY : std::max(worst[i], err);
        }
    }
    return worst;
}

// The references argument is the directory holding both table files. Exceptions from a missing
// file or missing rows pass through to the caller, so no partial list is returned.
std::vector<CaseResult> run_verification(double tolerance, const std::string& references) {
    std::vector<CaseResult> cases;
    cases.push_back(axis_case(tolerance, 1, "half-space, axis"));
    cases.push_back(surface_case(tolerance, 1, "half-space, surface"));
    cases.push_back(interior_case(tolerance, 1, "half-space, interior", references));
    cases.push_back(axis_case(tolerance, 6, "6 identical bonded layers, axis"));
    cases.push_back(surface_case(tolerance, 6, "6 identical bonded layers, surface"));
    cases.push_back(interior_case(tolerance, 6, "6 identical bonded layers, interior", references));
    cases.push_back(axis_case(tolerance, 24, "24 identical bonded layers, axis"));
    cases.push_back(interior_case(tolerance, 24, "24 identical bonded layers, interior", references));
    cases.push_back(point_load_case(tolerance, 1, "point-load limit, half-space"));
    cases.push_back(point_load_case(tolerance, 4, "point-load limit, 4 identical layers"));
    // Short names for the interface condition in the table below. The last layer of each structure
    // has thickness 0 and is the half-space underneath.
    const Interface F = Interface::frictionless;
    const Interface B = Interface::bonded;
    const struct {
        const char* name;
        std::vector<Layer> layers;
        double radius;
    } layered[] = {
        {"three-layer", {{4000, 0.35, 150, B}, {250, 0.35, 300, B}, {60, 0.45, 0, B}}, 150.0},
        {"five-layer",
         {{5000, 0.35, 40, B}, {4000, 0.35, 80, B}, {500, 0.35, 200, B}, {150, 0.40, 300, B}, {50, 0.45, 0, B}},
         126.19146889603865},
        {"frictionless-nu", {{3000, 0.20, 120, F}, {200, 0.45, 250, B}, {50, 0.35, 0, B}}, 150.0},
        {"two-frictionless",
         {{2500, 0.30, 100, F}, {800, 0.45, 150, F}, {200, 0.25, 200, B}, {40, 0.40, 0, B}}, 120.0},
        {"contrast", {{30000, 0.20, 12, B}, {100, 0.50, 60, F}, {20000, 0.25, 150, B}, {30, 0.45, 0, B}},
         150.0},
    };
    for (const auto& l : layered) cases.push_back(layered_case(tolerance, l.name, l.layers, l.radius, references));
    // Off-axis surface points, where the classic algorithm is weakest.
    for (const auto& l : layered) {
        // The surface points are stored under their own name, so they form a separate case with
        // its own scales. Every name that gets past the skip needs rows in the table, or
        // layered_case throws.
        const std::string name = std::string(l.name) + "/surface";
        if (name == "three-layer/surface" || name == "two-frictionless/surface") continue;
        cases.push_back(layered_case(tolerance, name, l.layers, l.radius, references));
    }
    return cases;
}

}  // namespace terl::verification
