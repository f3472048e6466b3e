// Properties of the engine that hold whatever the structure: interface conditions, symmetry
// and superposition, convergence under a tighter requested accuracy, thread independence,
// result order, and the input checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "terl/checks.hpp"
#include "terl/engine.hpp"

namespace {

using terl::CircularLoad;
using terl::Engine;
using terl::Interface;
using terl::Layer;
using terl::Point;
using terl::PointResult;

constexpr Interface B = Interface::bonded;
constexpr Interface F = Interface::frictionless;

struct Structure {
    const char* name;
    std::vector<Layer> layers;
};

std::vector<Layer> twenty_layers() {
    std::vector<Layer> l;
    for (int i = 0; i < 20; ++i)
        l.push_back({i % 2 == 0 ? 3000.0 / (1 + i) : 400.0 / (1 + i), 0.2 + 0.015 * i, 20.0 + 5.0 * (i % 4),
                     i % 3 == 2 ? F : B});
    return l;
}

const std::vector<Structure>& structures() {
    static const std::vector<Structure> s = {
        {"bonded five layers", {{5000, 0.35, 40, B}, {4000, 0.35, 80, B}, {500, 0.35, 200, B},
                                {150, 0.40, 300, B}, {50, 0.45, 0, B}}},
        {"frictionless between nu 0.2 and 0.45", {{3000, 0.20, 120, F}, {200, 0.45, 250, B},
                                                  {50, 0.35, 0, B}}},
        {"two frictionless", {{2500, 0.30, 100, F}, {800, 0.45, 150, F}, {200, 0.25, 200, B},
                              {40, 0.40, 0, B}}},
        {"thin stiff over soft, frictionless at the bottom", {{20000, 0.25, 15, B},
                                                              {300, 0.35, 60, F}, {30, 0.5, 0, B}}},
        {"twenty layers, every third interface frictionless", twenty_layers()},
    };
    return s;
}

// On every interface, off the axis and near the load's edge: sigma_z and w continuous; bonded:
// tau_rz and u_r continuous; frictionless: tau_rz zero on both faces.
TEST(EngineInterfaces, ConditionsHoldOnBothFaces) {
    const double a = 130.0;
    const double q = 0.8;
    for (const Structure& s : structures()) {
        Engine e(s.layers, {1e-7, 1});
        double depth = 0.0;
        for (std::size_t i = 0; i + 1 < s.layers.size(); ++i) {
            depth += s.layers[i].thickness;
            for (double r : {0.0, 60.0, 130.0, 200.0, 450.0}) {
                const auto up = e.axisymmetric(a, q, depth, r, int(i) + 1);
                const auto down = e.axisymmetric(a, q, depth, r, int(i) + 2);
                const double w_scale = std::max(1e-3, std::fabs(up.disp_z));
                const std::string at = std::string(s.name) + ", interface " + std::to_string(i + 1) +
                                       ", r=" + std::to_string(r);
                EXPECT_NEAR(up.sigma_z, down.sigma_z, 1e-6 * q) << at;
                EXPECT_NEAR(up.disp_z, down.disp_z, 1e-7 * w_scale) << at;
                if (s.layers[i].interface == B) {
                    EXPECT_NEAR(up.tau_rz, down.tau_rz, 1e-6 * q) << at;
                    EXPECT_NEAR(up.disp_r, down.disp_r, 1e-7 * w_scale) << at;
                    EXPECT_NEAR(up.eps_t, down.eps_t, 1e-6 * std::fabs(up.disp_z) / a) << at;
                } else {
                    EXPECT_NEAR(up.tau_rz, 0.0, 1e-6 * q) << at;
                    EXPECT_NEAR(down.tau_rz, 0.0, 1e-6 * q) << at;
                    if (r > 0.0) {
                        EXPECT_GT(std::fabs(up.disp_r - down.disp_r), 1e-4 * w_scale) << at;
                    }
                }
            }
        }
    }
}

// The requested accuracy is met: results at 1e-4 and 1e-6 lie within those of 1e-9 by less than
// the request (relative to the pressure for stresses, to the largest deflection for
// displacements), over points near the surface, on interfaces and deep.
TEST(EngineConvergence, TighterRequestsConverge) {
    for (const Structure* s : {&structures()[1], &structures()[4]}) {
        const std::vector<CircularLoad> loads = {{0, 0, 140, 0.9}, {330, 40, 140, 0.9}};
        std::vector<Point> points;
        for (double z : {0.0, 3.0, 120.0, 200.0, 370.0, 900.0})
            for (double x : {0.0, 139.0, 140.0, 165.0, 600.0}) points.push_back({x, 25.0, z});
        Engine fine(s->layers, {1e-9, 1});
        const auto reference = fine.evaluate(loads, points);
        double w_scale = 0.0;
        for (const auto& r : reference) w_scale = std::max(w_scale, std::fabs(r.displacement.z));
        for (double tol : {1e-4, 1e-6}) {
            Engine coarse(s->layers, {tol, 1});
            const auto got = coarse.evaluate(loads, points);
            ASSERT_EQ(got.size(), reference.size());
            double worst_stress = 0.0;
            double worst_disp = 0.0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                const auto& g = got[i].stress;
                const auto& r = reference[i].stress;
                for (double d : {g.xx - r.xx, g.yy - r.yy, g.zz - r.zz, g.xy - r.xy, g.xz - r.xz,
                                 g.yz - r.yz})
                    worst_stress = std::max(worst_stress, std::fabs(d) / 0.9);
                const auto& gu = got[i].displacement;
                const auto& ru = reference[i].displacement;
                for (double d : {gu.x - ru.x, gu.y - ru.y, gu.z - ru.z})
                    worst_disp = std::max(worst_disp, std::fabs(d) / w_scale);
            }
            EXPECT_LE(worst_stress, tol) << s->name << ", requested " << tol;
            EXPECT_LE(worst_disp, tol) << s->name << ", requested " << tol;
        }
    }
}

// Two equal loads placed symmetrically about x = 0: on the plane x = 0 the shear stresses
// xz and xy and the displacement x vanish, and mirrored points agree with mirrored signs.
TEST(EngineSymmetry, MirrorPlaneOfTwoEqualLoads) {
    Engine e(structures()[2].layers, {1e-6, 1});
    const std::vector<CircularLoad> loads = {{-160, 10, 120, 0.7}, {160, 10, 120, 0.7}};
    std::vector<Point> points;
    for (double z : {0.0, 50.0, 100.0, 400.0})
        for (double y : {10.0, 90.0, -200.0}) {
            points.push_back({0.0, y, z});
            points.push_back({75.0, y, z});
            points.push_back({-75.0, y, z});
        }
    const auto res = e.evaluate(loads, points);
    for (std::size_t i = 0; i < res.size(); ++i) {
        const PointResult& r = res[i];
        if (r.point.x == 0.0) {
            EXPECT_NEAR(r.stress.xz, 0.0, 1e-12);
            EXPECT_NEAR(r.stress.xy, 0.0, 1e-12);
            EXPECT_NEAR(r.displacement.x, 0.0, 1e-14);
        }
        if (r.point.x == 75.0) {
            const auto m = std::find_if(res.begin(), res.end(), [&](const PointResult& o) {
                return o.point.x == -75.0 && o.point.y == r.point.y && o.point.z == r.point.z &&
                       o.layer == r.layer;
            });
            ASSERT_NE(m, res.end());
            EXPECT_NEAR(r.stress.xx, m->stress.xx, 1e-12);
            EXPECT_NEAR(r.stress.zz, m->stress.zz, 1e-12);
            EXPECT_NEAR(r.stress.yz, m->stress.yz, 1e-12);
            EXPECT_NEAR(r.stress.xz, -m->stress.xz, 1e-12);
            EXPECT_NEAR(r.stress.xy, -m->stress.xy, 1e-12);
            EXPECT_NEAR(r.displacement.x, -m->displacement.x, 1e-14);
        }
    }
}

// One load seen from a point at angle alpha: the Cartesian tensor is the axisymmetric one
// rotated by alpha (radial along (cos, sin)), and the strains follow Hooke's law with tensor
// shear; principal stresses are its eigenvalues, largest first.
TEST(EngineSuperposition, CartesianTensorIsTheRotatedAxisymmetricOne) {
    Engine e(structures()[0].layers, {1e-7, 1});
    const double a = 126.0;
    const double q = 0.75;
    const double alpha = 0.6;
    const double r = 170.0;
    for (double z : {0.0, 40.0, 250.0}) {
        const int layer = e.layers_at(z).front();
        const auto ax = e.axisymmetric(a, q, z, r, layer);
        const Point p{20.0 + r * std::cos(alpha), -30.0 + r * std::sin(alpha), z};
        const PointResult c = e.evaluate_in_layer({{20.0, -30.0, a, q}}, p, layer);
        const double co = std::cos(alpha);
        const double si = std::sin(alpha);
        EXPECT_NEAR(c.stress.xx, ax.sigma_r * co * co + ax.sigma_t * si * si, 1e-12);
        EXPECT_NEAR(c.stress.yy, ax.sigma_r * si * si + ax.sigma_t * co * co, 1e-12);
        EXPECT_NEAR(c.stress.xy, (ax.sigma_r - ax.sigma_t) * co * si, 1e-12);
        EXPECT_NEAR(c.stress.xz, ax.tau_rz * co, 1e-12);
        EXPECT_NEAR(c.stress.yz, ax.tau_rz * si, 1e-12);
        EXPECT_NEAR(c.stress.zz, ax.sigma_z, 1e-12);
        EXPECT_NEAR(c.displacement.x, ax.disp_r * co, 1e-14);
        EXPECT_NEAR(c.displacement.z, ax.disp_z, 1e-14);
        const Layer& l = e.layers()[layer - 1];
        const double G = l.E / (2 * (1 + l.nu));
        EXPECT_NEAR(c.strain.xz, c.stress.xz / (2 * G), 1e-15);
        EXPECT_NEAR(c.strain.zz, (c.stress.zz - l.nu * (c.stress.xx + c.stress.yy)) / l.E, 1e-15);
        const auto& s = c.principal_stress;
        EXPECT_GE(s[0], s[1]);
        EXPECT_GE(s[1], s[2]);
        EXPECT_NEAR(s[0] + s[1] + s[2], c.stress.xx + c.stress.yy + c.stress.zz, 1e-12);
        // The axisymmetric principal values: sigma_t and the two of the r-z block.
        const double mean = 0.5 * (ax.sigma_r + ax.sigma_z);
        const double radius = std::hypot(0.5 * (ax.sigma_r - ax.sigma_z), ax.tau_rz);
        std::vector<double> expected = {ax.sigma_t, mean + radius, mean - radius};
        std::sort(expected.rbegin(), expected.rend());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], expected[i], 1e-12);
    }
}

// Results come in point order, an interface point twice (layer above first), and do not
// depend on the number of threads, bit for bit.
TEST(EngineRun, OrderAndThreadIndependence) {
    const std::vector<CircularLoad> loads = {terl::CircularLoad::from_force(0, 0, 40000, 0.8),
                                             terl::CircularLoad::from_force(310, 0, 40000, 0.8)};
    std::vector<Point> points = {{0, 0, 0}, {155, 0, 40}, {30, 70, 320}, {600, -40, 10}};
    for (int i = 0; i < 40; ++i) points.push_back({-100.0 + 17.0 * i, 13.0 * (i % 5), 7.0 * i});
    Engine one(structures()[0].layers, {1e-5, 1});
    Engine three(structures()[0].layers, {1e-5, 3});
    const auto a = one.evaluate(loads, points);
    const auto b = three.evaluate(loads, points);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), points.size() + 2);
    EXPECT_EQ(a[1].point.z, 40.0);
    EXPECT_EQ(a[1].layer, 1);
    EXPECT_EQ(a[2].point.z, 40.0);
    EXPECT_EQ(a[2].layer, 2);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].layer, b[i].layer);
        EXPECT_EQ(a[i].stress.xx, b[i].stress.xx);
        EXPECT_EQ(a[i].stress.xz, b[i].stress.xz);
        EXPECT_EQ(a[i].strain.yy, b[i].strain.yy);
        EXPECT_EQ(a[i].displacement.z, b[i].displacement.z);
    }
    // The same run again on the engine that has remembered things gives the same numbers.
    const auto again = one.evaluate(loads, points);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].stress.yz, again[i].stress.yz);
}

// A progress callback that throws stops the run with its exception, on one thread and on
// several (whose workers are joined, not left running), and the engine works on afterwards.
TEST(EngineRun, ProgressCallbackStopsTheRun) {
    struct Stop {};
    const std::vector<CircularLoad> loads = {terl::CircularLoad::from_force(0, 0, 40000, 0.8)};
    std::vector<Point> points;
    for (int i = 0; i < 3000; ++i) points.push_back({0.5 * i, 0.0, 1.0 + 0.1 * i});
    for (unsigned threads : {1u, 3u}) {
        Engine e(structures()[0].layers, {1e-6, threads});
        std::size_t calls = 0;
        std::size_t stopped_at = points.size();
        const terl::ProgressCallback stop = [&](std::size_t done, std::size_t total) {
            ++calls;
            if (done < total) {
                stopped_at = done;
                throw Stop{};
            }
        };
        EXPECT_THROW(e.evaluate(loads, points, stop), Stop) << threads << " threads";
        EXPECT_EQ(calls, 1u);
        EXPECT_LT(stopped_at, points.size());
        const auto after = e.evaluate(loads, {points[0], points[1]});
        EXPECT_EQ(after.size(), 2u);
    }
}

TEST(EngineRun, LayersAtDepth) {
    Engine e(structures()[1].layers);
    EXPECT_EQ(e.layers_at(0.0), (std::vector<int>{1}));
    EXPECT_EQ(e.layers_at(120.0), (std::vector<int>{1, 2}));
    EXPECT_EQ(e.layers_at(370.0), (std::vector<int>{2, 3}));
    EXPECT_EQ(e.layers_at(1e6), (std::vector<int>{3}));
}

struct BadInput {
    const char* expected;
    std::vector<Layer> layers;
    std::vector<CircularLoad> loads;
    std::vector<Point> points;
};

TEST(EngineInputs, BadValuesNameItemValueAndRange) {
    const std::vector<Layer> good = {{3000, 0.35, 100, B}, {50, 0.4, 0, B}};
    const std::vector<CircularLoad> load = {{0, 0, 100, 0.7}};
    const std::vector<Point> point = {{0, 0, 10}};
    const std::vector<BadInput> cases = {
        {"layers[1].nu = 0.7 is outside -1 < nu <= 0.5", {{3000, 0.35, 100, B}, {50, 0.7, 0, B}}, load, point},
        {"layers[0].nu = -1 is outside -1 < nu <= 0.5", {{3000, -1, 100, B}, {50, 0.4, 0, B}}, load, point},
        {"layers[0].E = 0 is outside E > 0", {{0, 0.35, 100, B}, {50, 0.4, 0, B}}, load, point},
        {"layers[0].thickness = -5 is outside thickness > 0", {{3000, 0.35, -5, B}, {50, 0.4, 0, B}}, load, point},
        {"layers[1].E = nan is outside E > 0", {{3000, 0.35, 100, B}, {NAN, 0.4, 0, B}}, load, point},
        {"layers is empty; at least one layer is needed", {}, load, point},
        {"loads[0].radius = 0 is outside radius > 0", good, {{0, 0, 0, 0.7}}, point},
        {"loads[1].pressure = -0.1 is outside pressure > 0", good, {{0, 0, 100, 0.7}, {1, 0, 100, -0.1}}, point},
        {"loads is empty; at least one load is needed", good, {}, point},
        {"points[1].z = -0.5 is outside z >= 0", good, load, {{0, 0, 1}, {0, 0, -0.5}}},
        {"points is empty; at least one point is needed", good, load, {}},
    };
    for (const BadInput& c : cases) {
        try {
            Engine e(c.layers);
            e.evaluate(c.loads, c.points);
            ADD_FAILURE() << "no error for " << c.expected;
        } catch (const terl::InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
    try {
        Engine e(good);
        e.axisymmetric(100, 0.7, 50, 0, 2);
        ADD_FAILURE() << "a layer that does not hold the depth was accepted";
    } catch (const terl::InputError& error) {
        EXPECT_EQ(error.item(), "layer");
    }
    EXPECT_THROW(Engine(good, {1e-12, 1}), terl::InputError);
}

// A point far from a load for its depth would need a quadrature of billions of panels: it is
// refused by name before any work (on worker threads too), while one 100 m away is evaluated.
TEST(EngineInputs, PointTooFarForItsDepth) {
    const std::vector<Layer> layers = {{3000, 0.35, 100, B}, {50, 0.4, 0, B}};
    const std::vector<CircularLoad> load = {{0, 0, 100, 0.7}};
    for (unsigned threads : {1u, 2u}) {
        Engine e(layers, {1e-6, threads});
        try {
            e.evaluate(load, {{0, 0, 10}, {1e11, 0, 200}});
            ADD_FAILURE() << "a point 1e11 mm away was accepted";
        } catch (const terl::InputError& error) {
            EXPECT_EQ(error.item(), "points[1]");
            EXPECT_EQ(std::string(error.what()).rfind(
                          "points[1] lies too far from the centre of the load (1e+11 mm) for the integration "
                          "at depth 200 mm in layer 2: at most ", 0),
                      0u)
                << error.what();
        }
        const std::vector<PointResult> far = e.evaluate(load, {{1e5, 0, 200}});
        ASSERT_EQ(far.size(), 1u);
        EXPECT_TRUE(std::isfinite(far[0].stress.zz));
        EXPECT_LT(std::fabs(far[0].stress.zz), 1e-5);  // next to nothing 100 m away
    }
    Engine e(layers);
    EXPECT_THROW(e.axisymmetric(100, 0.7, 200, 1e11, 2), terl::InputError);

    // A top layer a micrometre thick under a 100 mm load: not even its axis can be integrated.
    Engine thin({{3000, 0.35, 1e-3, B}, {50, 0.4, 0, B}});
    try {
        thin.evaluate(load, {{0, 0, 0}});
        ADD_FAILURE() << "a point under a micrometre-thin top layer was accepted";
    } catch (const terl::InputError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("points[0] cannot be integrated in the top layer, 0.001 mm thick: "
                                                  "the radius of the load (100 mm) is too large",
                                                  0),
                  0u)
            << error.what();
    }
}

// Moduli 1e300 on 1e-300 are each a fine double, but the layer system's numbers are not: the
// results come out as NaN, and are refused by the point's name (on worker threads too, and by
// the one-point calls) instead of being handed on.
TEST(EngineInputs, ResultThatIsNotFiniteIsRefused) {
    const std::vector<Layer> layers = {{1e300, 0.35, 100, B}, {1e-300, 0.35, 0, B}};
    const std::vector<CircularLoad> load = {{0, 0, 100, 0.7}};
    for (unsigned threads : {1u, 2u}) {
        Engine e(layers, {1e-6, threads});
        try {
            e.evaluate(load, {{0, 0, 10}, {0, 0, 200}});
            ADD_FAILURE() << "NaN results were returned, threads " << threads;
        } catch (const terl::NotFiniteResult& error) {
            EXPECT_EQ(error.item(), "points[0]");
            EXPECT_EQ(std::string(error.what()),
                      "points[0] cannot be evaluated in layer 1: its stress xx comes out as nan; the case's "
                      "values lie beyond what double precision can compute");
        }
    }
    Engine e(layers);
    EXPECT_THROW(e.evaluate_in_layer(load, {0, 0, 10}, 1), terl::NotFiniteResult);
    EXPECT_THROW(e.axisymmetric(100, 0.7, 10, 0, 1), terl::NotFiniteResult);
}

TEST(EngineInputs, LoadFromForce) {
    const auto l = terl::CircularLoad::from_force(5, 6, 40000, 0.8);
    EXPECT_NEAR(l.contact_radius(), 126.15662610100802, 1e-9);  // sqrt(40000 / (0.8 pi))
    EXPECT_EQ(l.x, 5);
    EXPECT_EQ(l.pressure, 0.8);
}

}  // namespace

namespace {

// The surface boundary conditions, off the axis too: sigma_zz = -q under a load, 0 outside it,
// -q/2 (the mean of the two limits) exactly on its edge; no shear anywhere on the surface.
TEST(EngineSurface, TractionsMatchTheLoad) {
    const double a = 110.0;
    const double q = 0.65;
    for (const Structure& s : structures()) {
        Engine e(s.layers, {1e-6, 1});
        for (double r : {0.0, 40.0, 109.0, 110.0, 111.0, 180.0, 700.0}) {
            const PointResult p = e.evaluate_in_layer({{-20.0, 35.0, a, q}}, {-20.0 + r * 0.6, 35.0 + r * 0.8, 0.0}, 1);
            const double expected = r < a ? -q : r == a ? -0.5 * q : 0.0;
            EXPECT_NEAR(p.stress.zz, expected, 1e-7 * q) << s.name << " r=" << r;
            EXPECT_NEAR(p.stress.xz, 0.0, 1e-7 * q) << s.name << " r=" << r;
            EXPECT_NEAR(p.stress.yz, 0.0, 1e-7 * q) << s.name << " r=" << r;
        }
    }
}

}  // namespace

namespace {

// A run whose remembered kernels keep outgrowing a small memory limit, so that they are
// forgotten between points, gives the same numbers as points evaluated one by one, each with
// nothing remembered (a 1 mm top layer needs long kernels).
TEST(EngineRun, ForgettingRememberedValuesChangesNothing) {
    const std::vector<Layer> layers = {{3000, 0.2, 1, B}, {200, 0.45, 250, B}, {50, 0.35, 0, B}};
    const std::vector<CircularLoad> loads = {{0, 0, 140, 0.9}, {330, 40, 140, 0.9}};
    std::vector<Point> points;
    for (double z : {0.0, 0.5, 1.0, 3.0, 120.0})
        for (double x : {0.0, 139.0, 165.0}) points.push_back({x, 25.0, z});
    terl::EngineOptions small_memory{1e-8, 1};
    small_memory.memory_limit = 100000;
    Engine run(layers, small_memory);
    const auto all = run.evaluate(loads, points);
    Engine single(layers, {1e-8, 1});
    for (const PointResult& r : all) {
        const PointResult s = single.evaluate_in_layer(loads, r.point, r.layer);
        EXPECT_EQ(r.displacement.z, s.displacement.z) << r.point.x << " " << r.point.z;
        EXPECT_EQ(r.stress.xx, s.stress.xx) << r.point.x << " " << r.point.z;
    }
}

}  // namespace

namespace {

// Several axisymmetric evaluations in one call are each the numbers of a call of its own, bit
// for bit, whatever they share (same depths, same distances, both layers of an interface);
// a point the call cannot take is named by its place in the list before anything is done.
TEST(EngineBehaviour, AxisymmetricPointsInOneCall) {
    const std::vector<terl::Layer> layers = {{3000, 0.35, 100, terl::Interface::bonded},
                                             {300, 0.35, 250, terl::Interface::bonded},
                                             {50, 0.4, 0, terl::Interface::bonded}};
    const std::vector<Engine::AxisymmetricPoint> points = {
        {0, 0, 1}, {0, 155, 1}, {100, 0, 1}, {100, 0, 2}, {100, 155, 2}, {350, 155, 3}, {50, 20, 1}, {800, 0, 3}};
    Engine together(layers);
    const std::vector<terl::AxisymmetricResponse> all = together.axisymmetric(126.0, 0.8, points);
    ASSERT_EQ(all.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        Engine alone(layers);
        const terl::AxisymmetricResponse one = alone.axisymmetric(126.0, 0.8, points[i].z, points[i].r, points[i].layer);
        const double a[] = {all[i].sigma_z, all[i].sigma_t, all[i].sigma_r, all[i].tau_rz, all[i].disp_z,
                            all[i].eps_z,   all[i].eps_t,   all[i].eps_r,   all[i].disp_r};
        const double b[] = {one.sigma_z, one.sigma_t, one.sigma_r, one.tau_rz, one.disp_z,
                            one.eps_z,   one.eps_t,   one.eps_r,   one.disp_r};
        for (int k = 0; k < 9; ++k) EXPECT_EQ(a[k], b[k]) << "point " << i << ", value " << k;
    }
    try {
        together.axisymmetric(126.0, 0.8, {{50, 0, 1}, {200, 0, 1}});
        ADD_FAILURE() << "a point outside its layer was accepted";
    } catch (const terl::InputError& error) {
        EXPECT_EQ(error.item(), "points[1].layer") << error.what();
    }
    try {
        together.axisymmetric(126.0, 0.8, {{50, 0, 1}, {200, -1, 2}});
        ADD_FAILURE() << "a negative distance was accepted";
    } catch (const terl::InputError& error) {
        EXPECT_EQ(error.item(), "points[1].r") << error.what();
    }
}

// The checks alone throw what the evaluation throws, word for word, and evaluate nothing; a
// looser tolerance reaches at least as far from the load (a classic run's screening of its
// rows relies on that).
TEST(EngineBehaviour, AxisymmetricChecksAlone) {
    const std::vector<terl::Layer> layers = {{3000, 0.35, 100, terl::Interface::bonded},
                                             {50, 0.4, 0, terl::Interface::bonded}};
    const std::vector<std::vector<Engine::AxisymmetricPoint>> refused = {
        {{50, 0, 1}, {200, 0, 1}}, {{50, 0, 1}, {200, -1, 2}}, {{200, 1e11, 2}}, {{-1, 0, 1}}};
    const Engine checks(layers);
    for (const auto& points : refused) {
        std::string alone;
        std::string evaluated;
        try {
            checks.check_axisymmetric(126.0, 0.8, points);
        } catch (const terl::InputError& error) {
            alone = error.what();
        }
        try {
            Engine(layers).axisymmetric(126.0, 0.8, points);
        } catch (const terl::InputError& error) {
            evaluated = error.what();
        }
        EXPECT_FALSE(alone.empty()) << evaluated;
        EXPECT_EQ(alone, evaluated);
    }
    EXPECT_THROW(checks.check_axisymmetric(-1.0, 0.8, {{0, 0, 1}}), terl::InputError);
    EXPECT_NO_THROW(checks.check_axisymmetric(126.0, 0.8, {{0, 0, 1}, {100, 0, 2}, {5000, 3000, 2}}));

    // Distances around where each tolerance stops reaching, at depths in both layers.
    const Engine fine(layers, {1e-6, 1});
    const Engine loose(layers, {1e-5, 1});
    int refused_by_fine = 0;
    for (double z : {0.0, 40.0, 100.0, 300.0}) {
        for (double r = 1000.0; r < 2e6; r *= 1.1) {
            const std::vector<Engine::AxisymmetricPoint> point = {{z, r, z <= 100.0 ? 1 : 2}};
            try {
                fine.check_axisymmetric(126.0, 0.8, point);
            } catch (const terl::InputError&) {
                ++refused_by_fine;
                continue;
            }
            EXPECT_NO_THROW(loose.check_axisymmetric(126.0, 0.8, point)) << "z " << z << ", r " << r;
        }
    }
    EXPECT_GT(refused_by_fine, 0);
}

}  // namespace

namespace {

// One load, two ways: by force, and by the radius sqrt(force / (pi pressure)) worked out here.
TEST(EngineInputs, LoadByForceIsTheLoadOfItsRadius) {
    Engine by_force({{3000, 0.35, 100}, {50, 0.40}});
    Engine by_radius({{3000, 0.35, 100}, {50, 0.40}});
    const double a = std::sqrt(40000.0 / (3.141592653589793 * 0.8));
    const std::vector<Point> points = {{0, 0, 50}, {200, 100, 300}};
    const std::vector<PointResult> f = by_force.evaluate({CircularLoad::from_force(10, 20, 40000, 0.8)}, points);
    const std::vector<PointResult> r = by_radius.evaluate({CircularLoad::from_radius(10, 20, a, 0.8)}, points);
    ASSERT_EQ(f.size(), r.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_NEAR(f[i].stress.zz, r[i].stress.zz, 1e-12) << i;
        EXPECT_NEAR(f[i].displacement.z, r[i].displacement.z, 1e-12) << i;
    }
    CircularLoad both = CircularLoad::from_force(0, 0, 40000, 0.8);
    both.radius = 120;
    try {
        by_force.evaluate({both}, points);
        ADD_FAILURE() << "a load with both force and radius accepted";
    } catch (const terl::InputError& e) {
        EXPECT_EQ(e.item(), "loads[0]");
        EXPECT_EQ(std::string(e.what()), "loads[0] has both force and radius; give exactly one of them");
    }
}

// A point on an interface gives both layers' results; with a layer, that layer's alone.
TEST(EngineInputs, PointWithALayerGivesThatLayersResult) {
    Engine e({{3000, 0.35, 100}, {50, 0.40}});
    const std::vector<CircularLoad> load = {{0, 0, 126.2, 0.8}};
    const std::vector<PointResult> both = e.evaluate(load, {{30, 0, 100}});
    ASSERT_EQ(both.size(), 2u);
    for (int layer : {1, 2}) {
        const std::vector<PointResult> one = e.evaluate(load, {{30, 0, 100, layer}});
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].layer, layer);
        EXPECT_EQ(one[0].stress.xx, both[layer - 1].stress.xx);  // the radial stress jumps here
        EXPECT_EQ(one[0].strain.zz, both[layer - 1].strain.zz);
    }
    const std::pair<Point, std::string> refused[] = {
        {{0, 0, 50, 2}, "points[0].layer = 2 is outside the layers whose extent holds z = 50"},
        {{0, 0, 50, -1}, "points[0].layer = -1 is outside layer >= 0"}};
    for (const auto& [point, message] : refused) {
        try {
            e.evaluate(load, {point});
            ADD_FAILURE() << message;
        } catch (const terl::InputError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// Every error of the library is a terl::Error that names what it refused.
TEST(EngineInputs, ErrorsShareOneBaseWithTheirItem) {
    try {
        Engine e({{3000, 0.35, 100}, {-5, 0.40}});
        ADD_FAILURE() << "a negative modulus accepted";
    } catch (const terl::Error& error) {
        EXPECT_NE(dynamic_cast<const terl::InputError*>(&error), nullptr);
        EXPECT_EQ(error.item(), "layers[1].E");
        EXPECT_EQ(error.value(), "-5");
        EXPECT_EQ(error.allowed(), "E > 0");
        EXPECT_EQ(std::string(error.what()), "layers[1].E = -5 is outside E > 0");
    }
}

}  // namespace
