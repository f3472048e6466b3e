// The surface basin: the engine's deflections at z = 0 whatever moduli came before, the
// derivatives by ln E against differences of the engine's values, the scaling law and the
// half-space's closed form, and its input checks. Also the layer system's transposed solve,
// on which the derivatives rest.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "layer_system.hpp"
#include "terl/engine.hpp"
#include "terl/surface_basin.hpp"

namespace {

using terl::Engine;
using terl::EngineOptions;
using terl::Interface;
using terl::Layer;
using terl::SurfaceBasin;

constexpr Interface B = Interface::bonded;
constexpr Interface F = Interface::frictionless;
constexpr double kRadius = 150.0;
const std::vector<double> kSensors = {0, 100, 150, 200, 300, 450, 900, 1500, 1800};

struct Structure {
    const char* name;
    std::vector<Layer> layers;
};

std::vector<Layer> eight_layers() {  // past the sizes the elimination is unrolled for
    std::vector<Layer> l;
    for (int i = 0; i < 8; ++i) l.push_back({4000.0 / (1 + i), 0.25 + 0.02 * i, i == 7 ? 0.0 : 60.0 + 10 * i, i == 3 ? F : B});
    return l;
}

const std::vector<Structure> kStructures = {
    {"half-space", {{300, 0.4, 0}}},
    {"two layers", {{3000, 0.35, 200}, {80, 0.4, 0}}},
    {"four layers", {{8000, 0.35, 150}, {2000, 0.35, 200}, {250, 0.35, 300}, {50, 0.4, 0}}},
    {"five, one frictionless", {{5000, 0.35, 40}, {4000, 0.35, 80, F}, {500, 0.35, 200}, {150, 0.4, 300}, {50, 0.45, 0}}},
    {"eight layers", eight_layers()},
};

std::vector<double> moduli_of(const std::vector<Layer>& layers, double factor = 1.0) {
    std::vector<double> E;
    for (const Layer& l : layers) E.push_back(l.E * factor);
    return E;
}

// The engine's disp_z at the sensors for these moduli, per unit pressure.
std::vector<double> engine_deflections(std::vector<Layer> layers, const std::vector<double>& E, double tolerance) {
    for (std::size_t i = 0; i < layers.size(); ++i) layers[i].E = E[i];
    EngineOptions options;
    options.tolerance = tolerance;
    Engine engine(layers, options);
    std::vector<Engine::AxisymmetricPoint> points;
    for (double r : kSensors) points.push_back({0.0, r, 1});
    std::vector<double> w;
    for (const auto& response : engine.axisymmetric(kRadius, 1.0, points)) w.push_back(response.disp_z);
    return w;
}

// Within the requested accuracy of the engine's own deflections (at a far tighter one), and
// the same bits for the same moduli whatever was evaluated in between.
TEST(SurfaceBasin, EnginesDeflectionsWhateverCameBefore) {
    for (const Structure& s : kStructures) {
        SCOPED_TRACE(s.name);
        SurfaceBasin basin(s.layers, kRadius, kSensors);
        const std::vector<double> E = moduli_of(s.layers);
        const auto first = basin.evaluate(E);
        // Softer moduli build the ladder further than the first ones needed.
        for (double factor : {0.1, 7.0}) {
            const std::vector<double> other = moduli_of(s.layers, factor);
            const auto values = basin.evaluate(other);
            const auto expected = engine_deflections(s.layers, other, 1e-10);
            for (std::size_t i = 0; i < kSensors.size(); ++i)
                EXPECT_NEAR(values.deflection[i], expected[i], 1e-6 * expected[0])
                    << "r = " << kSensors[i] << ", E1 = " << other[0];
        }
        const auto again = basin.evaluate(E);
        EXPECT_EQ(again.deflection, first.deflection);
        EXPECT_EQ(again.by_log_modulus, first.by_log_modulus);
    }
}

TEST(SurfaceBasin, DerivativesAgreeWithDifferencesOfTheEngine) {
    EngineOptions tight;
    tight.tolerance = 1e-10;
    for (const Structure& s : kStructures) {
        SCOPED_TRACE(s.name);
        SurfaceBasin basin(s.layers, kRadius, kSensors, tight);
        const std::vector<double> E = moduli_of(s.layers);
        const auto values = basin.evaluate(E);
        double scale = 0.0;
        for (double w : values.deflection) scale = std::max(scale, std::fabs(w));
        const double h = 1e-3;
        for (std::size_t k = 0; k < E.size(); ++k) {
            std::vector<double> up = E, down = E;
            up[k] *= std::exp(h);
            down[k] *= std::exp(-h);
            const auto wu = engine_deflections(s.layers, up, 1e-10);
            const auto wd = engine_deflections(s.layers, down, 1e-10);
            for (std::size_t i = 0; i < kSensors.size(); ++i) {
                const double difference = (wu[i] - wd[i]) / (2.0 * h);
                EXPECT_NEAR(values.by_log_modulus[i][k], difference, 1e-6 * scale)
                    << "layer " << k << ", r = " << kSensors[i];
            }
        }
    }
}

TEST(SurfaceBasin, ScalingLawAndTheHalfSpaceClosedForm) {
    // Every modulus times t: every deflection over t, so the derivatives by ln E add up to
    // minus the deflection.
    for (const Structure& s : kStructures) {
        SCOPED_TRACE(s.name);
        SurfaceBasin basin(s.layers, kRadius, kSensors);
        const auto values = basin.evaluate(moduli_of(s.layers, 1.3));
        for (std::size_t i = 0; i < kSensors.size(); ++i) {
            double sum = 0.0;
            for (double d : values.by_log_modulus[i]) sum += d;
            EXPECT_NEAR(sum, -values.deflection[i], 1e-9 * std::fabs(values.deflection[i])) << "r = " << kSensors[i];
        }
    }
    // Centre of a uniformly loaded disk on a half-space: 2 (1 - nu^2) q a / E.
    SurfaceBasin half_space({{300, 0.4, 0}}, kRadius, {0.0});
    const auto v = half_space.evaluate({120.0});
    const double closed = 2.0 * (1.0 - 0.4 * 0.4) * kRadius / 120.0;
    EXPECT_NEAR(v.deflection[0], closed, 1e-9 * closed);
    EXPECT_NEAR(v.by_log_modulus[0][0], -closed, 1e-9 * closed);
}

TEST(SurfaceBasin, RefusesWhatTheEngineRefusesByName) {
    const std::vector<Layer> layers = kStructures[2].layers;
    const auto item_of = [](auto&& make) {
        try {
            make();
        } catch (const terl::InputError& e) {
            return e.item();
        }
        return std::string("nothing refused");
    };
    EXPECT_EQ(item_of([&] { SurfaceBasin(layers, 0.0, kSensors); }), "radius");
    EXPECT_EQ(item_of([&] { SurfaceBasin(layers, kRadius, {0.0, -1.0}); }), "distances[1]");
    EXPECT_EQ(item_of([&] { SurfaceBasin(layers, kRadius, {0.0, 1e9}); }), "distances[1]");
    EXPECT_EQ(item_of([&] { SurfaceBasin({{0.0, 0.35, 0}}, kRadius, kSensors); }), "layers[0].E");
    SurfaceBasin basin(layers, kRadius, kSensors);
    EXPECT_EQ(item_of([&] { basin.evaluate({100, 100}); }), "moduli");
    EXPECT_EQ(item_of([&] { basin.evaluate({100, 100, std::nan(""), 100}); }), "moduli[2]");
    EXPECT_EQ(item_of([&] { basin.evaluate({100, 100, 100, -5}); }), "moduli[3]");
    // A refused evaluation leaves the basin as it was.
    const auto before = SurfaceBasin(layers, kRadius, kSensors).evaluate(moduli_of(layers));
    EXPECT_EQ(basin.evaluate(moduli_of(layers)).deflection, before.deflection);
}

// A^T solved through the factors of A: g . (A^-1 b) = (A^-T g) . b for any b and g.
TEST(LayerSystem, TransposedSolveMatchesTheSystemsOwn) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const Structure& s : kStructures) {
        SCOPED_TRACE(s.name);
        terl::detail::LayerSystem system(s.layers);
        const int n = system.unknowns();
        std::vector<double> c(n);
        for (double m : {1e-5, 3e-3, 0.05, 0.8}) {
            system.solve(m, c.data());
            std::vector<double> b(n), g(n);
            for (int i = 0; i < n; ++i) b[i] = value(random), g[i] = value(random);
            std::vector<double> x = b, y = g;
            system.solve_again(x.data());
            system.solve_transposed(y.data());
            double gx = 0.0, yb = 0.0, size = 0.0;
            for (int i = 0; i < n; ++i) {
                gx += g[i] * x[i];
                yb += y[i] * b[i];
                size += std::fabs(g[i] * x[i]) + std::fabs(y[i] * b[i]);
            }
            EXPECT_NEAR(gx, yb, 1e-12 * size) << "m = " << m;
        }
    }
}

}  // namespace
