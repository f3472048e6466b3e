// The 95 % intervals hold the true moduli about 95 % of the time: basins of known moduli with
// normal deflection noise of the stated size (fixed random seed), each modulus of each drop
// checked. With 3 x 120 checks the count of hits has a standard deviation of about 1.1 %.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "terl/backcalc.hpp"

namespace {

TEST(Intervals, HoldTheTrueModuliAboutNinetyFivePercentOfTheTime) {
    const std::vector<double> E{5000.0, 400.0, 80.0};
    terl::BackCase c;
    for (std::size_t i = 0; i < E.size(); ++i) {
        terl::BackLayer l;
        l.thickness = i == 0 ? 180.0 : 250.0;
        l.nu = i + 1 == E.size() ? 0.45 : 0.35;
        l.unknown = true;
        l.min = 10.0;
        l.max = 100000.0;
        c.layers.push_back(l);
    }
    c.plate_radius = 150.0;
    c.sensors = {0, 200, 300, 450, 600, 900, 1200, 1500, 1800};
    terl::BackDrop clean;
    clean.pressure = 0.7;
    clean.deflections = terl::surface_deflections(c, E, clean, 1e-10);

    const double noise = 2.0;
    std::mt19937_64 random(20261218);
    std::normal_distribution<double> normal(0.0, noise);
    const int drops = 120;
    for (int d = 0; d < drops; ++d) {
        terl::BackDrop drop = clean;
        drop.id = std::to_string(d);
        for (double& w : drop.deflections) w += normal(random);
        c.drops.push_back(drop);
    }
    terl::BackOptions options;
    options.noise = noise;
    options.threads = 2;
    const auto results = terl::backcalculate(c, options);
    ASSERT_EQ(results.size(), std::size_t(drops));
    int inside = 0, checks = 0;
    for (const auto& r : results) {
        for (std::size_t i = 0; i < E.size(); ++i) {
            ++checks;
            if (r.E_interval[i][0] <= E[i] && E[i] <= r.E_interval[i][1]) ++inside;
        }
    }
    const double coverage = double(inside) / double(checks);
    RecordProperty("coverage_percent", std::to_string(100.0 * coverage));
    std::printf("coverage %d / %d = %.1f %%\n", inside, checks, 100.0 * coverage);
    EXPECT_GE(coverage, 0.91);
    EXPECT_LE(coverage, 0.99);
}

}  // namespace
