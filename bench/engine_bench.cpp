// The accurate engine: one point under one load on the five-layer example structure (every
// component), with the structure's work done once (warm) or included (cold), beside the classic
// fast evaluation of the same points with nothing cached; the example deck's evaluations
// as a whole run, both ways; and a 100 x 100 vertical section under a dual wheel on one core,
// everything included.
//   build/bench/engine_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "FINAL.hpp"
#include "final_console_lines.hpp"
#include "classic_bench.hpp"
#include "point_evaluator.hpp"
#include "value_cache.hpp"
#include "solver_tables.hpp"
#include "terl/engine.hpp"

using namespace terl::classic;

namespace {

// examples/five-layer/TERLOMA.in
const std::vector<terl::Layer> kFiveLayers = {{5000, 0.35, 40}, {4000, 0.35, 80}, {500, 0.35, 200},
                                              {150, 0.40, 300}, {50, 0.45, 0}};
struct ExamplePoint {
    double z, r;
};
const ExamplePoint kExample[] = {{0, 0}, {40, 0}, {120, 0}, {120, 155}, {320, 0}, {620, 0}, {800, 0}};

// The example's structure and the quadrature as the classic evaluation takes them.
struct ClassicTables {
    GaussTable XG{"XG"}, WG{"WG"};
    GaussCounts NG{"NG"};
    LayerTable E{"E"}, PR{"PR"}, H{"H"};
    ClassicTables() {
        fill_gauss(XG, WG, NG);
        for (int i = 1; i <= 5; ++i) {
            E(i) = float(kFiveLayers[i - 1].E);
            PR(i) = float(kFiveLayers[i - 1].nu);
            if (i < 5) H(i) = float(kFiveLayers[i - 1].thickness);
        }
    }
};

// args: example point (0..6), cold (1: a new engine each time).
void BM_EnginePoint(benchmark::State& state) {
    const ExamplePoint p = kExample[state.range(0)];
    const bool cold = state.range(1) == 1;
    const terl::CircularLoad load = terl::CircularLoad::from_force(0, 0, 40000, 0.8);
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

// The classic fast evaluation of the same point, with nothing cached (as at a new offset).
void BM_ClassicPoint(benchmark::State& state) {
    const ExamplePoint p = kExample[state.range(0)];
    const ClassicTables t;
    terl::Engine layers_of(kFiveLayers);
    const int lay = layers_of.layers_at(p.z).front();
    const float z = float(p.z), r = float(p.r), radius = 126.15663f, q = 0.8f;
    const int nl = 5, bond = 2, irow = 1;
    ResultTable RES("RES");
    for (auto _ : state) {
        state.PauseTiming();
        program_evaluator().forget_cached_values();
        state.ResumeTiming();
        FINAL(z, r, lay, nl, t.E, t.PR, t.H, radius, q, t.XG, t.WG, t.NG, bond, irow, RES);
        benchmark::DoNotOptimize(RES(irow, 3));
    }
    state.SetLabel("Z " + std::to_string(int(p.z)) + " mm, R " + std::to_string(int(p.r)) + " mm, classic");
}
BENCHMARK(BM_ClassicPoint)->ArgName("point")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The same twelve evaluations by the classic fast evaluation, starting with nothing cached
// as a run of the program does.
void BM_ClassicDeckRun(benchmark::State& state) {
    const ClassicTables t;
    terl::Engine layers_of(kFiveLayers);
    const float radius = 126.15663f, q = 0.8f;
    const int nl = 5, bond = 2;
    ResultTable RES("RES");
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program_evaluator().forget_cached_values();
        state.ResumeTiming();
        count = 0;
        for (const ExamplePoint& p : kExample)
            for (int layer : layers_of.layers_at(p.z)) {
                ++count;
                FINAL(float(p.z), float(p.r), layer, nl, t.E, t.PR, t.H, radius, q, t.XG, t.WG, t.NG, bond,
                      count, RES);
            }
        benchmark::DoNotOptimize(RES(1, 3));
    }
    state.SetItemsProcessed(std::int64_t(count) * state.iterations());
    state.SetLabel("example points, one wheel, " + std::to_string(count) + " evaluations, classic");
}
BENCHMARK(BM_ClassicDeckRun)->Unit(benchmark::kMicrosecond);

// The example deck's twelve evaluations (one wheel; interface points twice) as one run with a
// new engine, everything included.
void BM_EngineDeckRun(benchmark::State& state) {
    const terl::CircularLoad load = terl::CircularLoad::from_force(0, 0, 40000, 0.8);
    int count = 0;
    for (auto _ : state) {
        terl::Engine e(kFiveLayers, {1e-4, 1});
        count = 0;
        for (const ExamplePoint& p : kExample)
            for (int layer : e.layers_at(p.z)) {
                benchmark::DoNotOptimize(e.axisymmetric(load.contact_radius(), load.pressure, p.z, p.r, layer));
                ++count;
            }
    }
    state.SetItemsProcessed(std::int64_t(count) * state.iterations());
    state.SetLabel("example points, one wheel, " + std::to_string(count) + " evaluations, new engine");
}
BENCHMARK(BM_EngineDeckRun)->Unit(benchmark::kMicrosecond);

// 100 x 100 points: x from -500 to 810 mm, z from 0 to 990 mm (y = 0), under 40 kN wheels at
// 0.8 MPa, x = 0 and x = 310; requested accuracy 1e-4; one thread; a new engine each time.
void BM_EngineGrid(benchmark::State& state) {
    std::vector<terl::Point> points;
    for (int k = 0; k < 100; ++k)
        for (int i = 0; i < 100; ++i) points.push_back({-500.0 + 1310.0 * i / 99.0, 0.0, 10.0 * k});
    const std::vector<terl::CircularLoad> loads = {terl::CircularLoad::from_force(0, 0, 40000, 0.8),
                                                   terl::CircularLoad::from_force(310, 0, 40000, 0.8)};
    for (auto _ : state) {
        terl::Engine e(kFiveLayers, {1e-4, 1});
        benchmark::DoNotOptimize(e.evaluate(loads, points));
    }
    state.SetItemsProcessed(std::int64_t(points.size()) * state.iterations());
    state.SetLabel("100 x 100 points, dual wheel, five layers, 1e-4, one thread");
}
BENCHMARK(BM_EngineGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks(argc, argv); }
