// The accurate engine: one point under one load on the five-layer example structure (every
// component), with the structure's work done once (warm) or included (cold); and a 100 x 100
// vertical section under a dual wheel on one core, everything included.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "terl/engine.hpp"

namespace {

// examples/five-layer/TERLOMA.in
const std::vector<terl::Layer> kFiveLayers = {{5000, 0.35, 40}, {4000, 0.35, 80}, {500, 0.35, 200},
                                              {150, 0.40, 300}, {50, 0.45, 0}};
struct ExamplePoint {
    double z, r;
};
const ExamplePoint kExample[] = {{0, 0}, {40, 0}, {120, 0}, {120, 155}, {320, 0}, {620, 0}, {800, 0}};

// args: example point (0..6), cold (1: a new engine each time).
void BM_EnginePoint(benchmark::State& state) {
    const ExamplePoint p = kExample[state.range(0)];
    const bool cold = state.range(1) == 1;
    const terl::CircularLoad load = terl::load_from_force(0, 0, 40000, 0.8);
    const terl::EngineOptions options{1e-4, 1};
    terl::Engine warm(kFiveLayers, options);
    const int layer = warm.layers_at(p.z).front();
    warm.evaluate_in_layer({load}, {p.r, 0, p.z}, layer);  // the structure's work, once
    for (auto _ : state) {
        if (cold) {
            terl::Engine e(kFiveLayers, options);
            benchmark::DoNotOptimize(e.evaluate_in_layer({load}, {p.r, 0, p.z}, layer));
        } else {
            benchmark::DoNotOptimize(warm.evaluate_in_layer({load}, {p.r, 0, p.z}, layer));
        }
    }
    state.SetLabel("Z " + std::to_string(int(p.z)) + " mm, R " + std::to_string(int(p.r)) +
                   " mm" + (cold ? ", new engine" : ""));
}
BENCHMARK(BM_EnginePoint)
    ->ArgNames({"point", "cold"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// 100 x 100 points: x from -500 to 810 mm, z from 0 to 990 mm (y = 0), under 40 kN wheels at
// 0.8 MPa, x = 0 and x = 310; requested accuracy 1e-4; one thread; a new engine each time.
void BM_EngineGrid(benchmark::State& state) {
    std::vector<terl::Point> points;
    for (int k = 0; k < 100; ++k)
        for (int i = 0; i < 100; ++i) points.push_back({-500.0 + 1310.0 * i / 99.0, 0.0, 10.0 * k});
    const std::vector<terl::CircularLoad> loads = {terl::load_from_force(0, 0, 40000, 0.8),
                                                   terl::load_from_force(310, 0, 40000, 0.8)};
    for (auto _ : state) {
        terl::Engine e(kFiveLayers, {1e-4, 1});
        benchmark::DoNotOptimize(e.evaluate(loads, points));
    }
    state.SetItemsProcessed(std::int64_t(points.size()) * state.iterations());
    state.SetLabel("100 x 100 points, dual wheel, five layers, 1e-4, one thread");
}
BENCHMARK(BM_EngineGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
