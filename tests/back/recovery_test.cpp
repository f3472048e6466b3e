// Known moduli recovered from noise-free basins, all of them unknown and without seeds: one
// layer against the half-space closed form, two to five layers against the engine's basins.

#include <gtest/gtest.h>

#include <cmath>

#include "support/closed_forms.hpp"
#include "terl/backcalc.hpp"

namespace {

const std::vector<double> kSensors{0, 200, 300, 450, 600, 900, 1200, 1500, 1800};

terl::BackLayer unknown_layer(double thickness, double nu) {
    terl::BackLayer l;
    l.thickness = thickness;
    l.nu = nu;
    l.unknown = true;
    l.min = 10.0;
    l.max = 100000.0;
    return l;
}

// Every modulus given: nothing to fit, the basin of the moduli given (it crashed once).
TEST(Recovery, EveryModulusFixedGivesTheirBasin) {
    const double E = 180.0, nu = 0.4, a = 150.0, p = 0.7;
    terl::BackCase c;
    terl::BackLayer fixed;
    fixed.nu = nu;
    fixed.E = E;
    c.layers = {fixed};
    c.plate_radius = a;
    c.sensors = kSensors;
    terl::BackDrop drop;
    drop.pressure = p;
    drop.deflections.assign(kSensors.size(), 100.0);
    c.drops = {drop};
    const auto results = terl::backcalculate(c);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].computed_um.size(), kSensors.size());
    for (std::size_t s = 0; s < kSensors.size(); ++s) {
        const double exact = 1000.0 * terl_test::half_space_surface(p, a, E, nu, kSensors[s]).u_z;
        EXPECT_NEAR(results[0].computed_um[s], exact, 1e-6 * exact) << "sensor " << s;
        EXPECT_NEAR(results[0].residuals_um[s], 100.0 - exact, 1e-6 * exact);
    }
    EXPECT_EQ(results[0].E, std::vector<double>{E});
    EXPECT_EQ(results[0].iterations, 0);
}

TEST(Recovery, HalfSpaceFromClosedForm) {
    const double E = 180.0, nu = 0.4, a = 150.0, p = 0.7;
    terl::BackCase c;
    c.layers = {unknown_layer(0.0, nu)};
    c.plate_radius = a;
    c.sensors = kSensors;
    terl::BackDrop drop;
    drop.id = "half-space";
    drop.pressure = p;
    for (double r : kSensors) drop.deflections.push_back(1000.0 * terl_test::half_space_surface(p, a, E, nu, r).u_z);
    c.drops = {drop};
    const auto results = terl::backcalculate(c);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].E[0] / E, 1.0, 1e-3);
    EXPECT_TRUE(results[0].converged);
    EXPECT_LT(results[0].rms_percent, 0.01);
}

struct Structure {
    const char* name;
    std::vector<double> E, thickness, nu;
};

class LayeredRecovery : public ::testing::TestWithParam<Structure> {};

TEST_P(LayeredRecovery, EveryModulusWithinATenthOfAPercent) {
    const Structure& s = GetParam();
    terl::BackCase c;
    for (std::size_t i = 0; i < s.E.size(); ++i)
        c.layers.push_back(unknown_layer(i < s.thickness.size() ? s.thickness[i] : 0.0, s.nu[i]));
    c.plate_radius = 150.0;
    c.sensors = kSensors;
    terl::BackDrop drop;
    drop.id = s.name;
    drop.force = 50000.0;
    // The basin of the true moduli at a much finer accuracy than the fit's.
    drop.deflections = terl::surface_deflections(c, s.E, drop, 1e-10);
    c.drops = {drop};
    const auto r = terl::backcalculate(c).at(0);
    for (std::size_t i = 0; i < s.E.size(); ++i)
        EXPECT_NEAR(r.E[i] / s.E[i], 1.0, 1e-3) << "layer " << i + 1 << " found " << r.E[i];
    EXPECT_TRUE(r.converged);
    EXPECT_LT(r.rms_percent, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    PavementStructures, LayeredRecovery,
    ::testing::Values(
        Structure{"asphalt_on_subgrade", {4000, 80}, {200}, {0.35, 0.45}},
        Structure{"thin_stiff_asphalt", {15000, 300}, {50}, {0.35, 0.40}},
        Structure{"three_layers", {3000, 300, 60}, {150, 250}, {0.35, 0.35, 0.40}},
        Structure{"three_layers_stiff", {12000, 800, 200}, {100, 400}, {0.35, 0.35, 0.45}},
        Structure{"four_layers", {8000, 2000, 250, 50}, {120, 150, 300}, {0.35, 0.35, 0.35, 0.40}},
        Structure{"five_layers", {10000, 4000, 600, 150, 40}, {60, 150, 200, 400}, {0.35, 0.35, 0.35, 0.40, 0.45}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

// Seeds far from the answer, on either side, end where the automatic start ends.
TEST(Recovery, TheSeedDoesNotDecide) {
    const std::vector<double> E{9000.0, 500.0, 120.0};
    terl::BackCase c;
    for (std::size_t i = 0; i < E.size(); ++i) c.layers.push_back(unknown_layer(i == 0 ? 120.0 : 300.0, 0.35));
    c.plate_radius = 150.0;
    c.sensors = kSensors;
    terl::BackDrop drop;
    drop.pressure = 0.7;
    drop.deflections = terl::surface_deflections(c, E, drop, 1e-10);
    drop.deflections[0] += 3.0;  // off the exact basin, so that the minimum is not a zero fit
    c.drops = {drop};
    const auto automatic = terl::backcalculate(c).at(0);
    for (const std::vector<double>& seeds : {std::vector<double>{30000, 30, 20}, std::vector<double>{600, 5000, 1000}}) {
        for (std::size_t i = 0; i < E.size(); ++i) c.layers[i].seed = seeds[i];
        const auto seeded = terl::backcalculate(c).at(0);
        for (std::size_t i = 0; i < E.size(); ++i)
            EXPECT_NEAR(seeded.E[i] / automatic.E[i], 1.0, 1e-6) << "layer " << i + 1;
    }
}

}  // namespace

namespace {

// A fitter keeps the engine's work between drops: each drop's result is the one it gets
// alone, whatever was fitted before; a drop that does not fit the case is refused by name.
TEST(BackFitter, EachDropAsAloneWhateverCameBefore) {
    terl::BackCase c;
    for (double t : {150.0, 250.0, 0.0}) c.layers.push_back(unknown_layer(t, 0.35));
    c.plate_radius = 150.0;
    c.sensors = kSensors;
    const std::vector<std::vector<double>> moduli = {{3000, 300, 60}, {9000, 150, 120}, {1500, 900, 40}};
    for (const auto& E : moduli) {
        terl::BackDrop drop;
        drop.pressure = 0.7;
        drop.deflections = terl::surface_deflections(c, E, drop, 1e-10);
        c.drops.push_back(drop);
    }
    terl::BackFitter fitter(c);
    for (std::size_t d : {2u, 0u, 1u, 2u}) {
        const terl::BackResult kept = fitter.fit(c.drops[d]);
        const terl::BackResult alone = terl::backcalculate_drop(c, c.drops[d]);
        EXPECT_EQ(kept.E, alone.E) << "drop " << d;
        EXPECT_EQ(kept.computed_um, alone.computed_um) << "drop " << d;
        EXPECT_EQ(kept.iterations, alone.iterations) << "drop " << d;
    }
    terl::BackDrop short_drop = c.drops[0];
    short_drop.deflections.pop_back();
    try {
        fitter.fit(short_drop);
        ADD_FAILURE() << "a drop with a deflection missing was fitted";
    } catch (const terl::InputError& e) {
        EXPECT_EQ(e.item(), "drop.deflections");
    }
}

}  // namespace
