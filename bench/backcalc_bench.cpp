// Back-calculation of one drop: four unknown layers, nine sensors, no seeds, the basin made by
// the engine from known moduli; the whole fit (starts, minimisation, intervals) per iteration,
// on one core. A second case fits the same drop at a coarser engine tolerance; then one basin
// by the engine alone, and one with its derivatives on a kept surface basin.
//   build/bench/backcalc_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "terl/backcalc.hpp"
#include "terl/surface_basin.hpp"

namespace {

terl::BackCase four_layer_drop() {
    terl::BackCase c;
    const double thickness[] = {150, 200, 300, 0};
    for (double t : thickness) {
        terl::BackLayer l;
        l.thickness = t;
        l.nu = t == 0 ? 0.40 : 0.35;
        l.unknown = true;
        l.min = 10.0;
        l.max = 100000.0;
        c.layers.push_back(l);
    }
    c.plate_radius = 150.0;
    c.sensors = {0, 200, 300, 450, 600, 900, 1200, 1500, 1800};
    terl::BackDrop drop;
    drop.id = "bench";
    drop.pressure = 0.7;
    drop.deflections = terl::surface_deflections(c, {8000, 2000, 250, 50}, drop, 1e-10);
    c.drops = {drop};
    return c;
}

void BM_BackcalculateOneDrop(benchmark::State& state) {
    const terl::BackCase c = four_layer_drop();
    terl::BackOptions options;
    options.tolerance = state.range(0) == 6 ? 1e-6 : 1e-5;
    for (auto _ : state) benchmark::DoNotOptimize(terl::backcalculate_drop(c, c.drops[0], options));
    state.SetLabel("tolerance 1e-" + std::to_string(state.range(0)));
}
BENCHMARK(BM_BackcalculateOneDrop)->Arg(6)->Arg(5)->Unit(benchmark::kMillisecond);

// One basin: the engine's surface deflections at the nine sensors for one set of moduli.
void BM_OneBasin(benchmark::State& state) {
    const terl::BackCase c = four_layer_drop();
    std::vector<double> E{8000, 2000, 250, 50};
    double step = 1.0;
    for (auto _ : state) {
        E[0] = 8000.0 * (step += 1e-6);  // a new structure each time, as in a fit
        benchmark::DoNotOptimize(terl::surface_deflections(c, E, c.drops[0], 1e-6));
    }
}
BENCHMARK(BM_OneBasin)->Unit(benchmark::kMillisecond);

// The same basin with its derivatives by every layer's log modulus, on a kept surface basin
// (nodes and Bessel values from the evaluations before): what a fit's iteration costs.
void BM_KeptBasinWithDerivatives(benchmark::State& state) {
    const terl::BackCase c = four_layer_drop();
    std::vector<terl::Layer> layers;
    for (std::size_t i = 0; i < c.layers.size(); ++i) layers.push_back({100.0, c.layers[i].nu, c.layers[i].thickness});
    terl::SurfaceBasin basin(layers, c.plate_radius, c.sensors);
    std::vector<double> E{8000, 2000, 250, 50};
    double step = 1.0;
    for (auto _ : state) {
        E[0] = 8000.0 * (step += 1e-6);
        benchmark::DoNotOptimize(basin.evaluate(E));
    }
}
BENCHMARK(BM_KeptBasinWithDerivatives)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
