// Cost of one FINAL evaluation: 2 and 5 layers, at the surface, at mid-depth and deep, on
// the axis and off it; with nothing cached (a point at a new radial offset) and with the
// values of an earlier point at the same offset cached. solver_bench_reference is the
// same program on the straightforward FINAL (the cached flag has no effect there).
//   build/bench/solver_bench [--benchmark_filter=...]
//   build/bench/solver_bench_reference

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "ABCD.hpp"
#include "FINAL.hpp"
#include "final_console_lines.hpp"
#include "classic_bench.hpp"
#include "point_evaluator.hpp"
#include "driver_tables.hpp"
#include "value_cache.hpp"
#include "abcd_system.hpp"
#include "point_geometry.hpp"
#include "kernels/solve_layer_batch.hpp"
#include "kernels/solve_layer_system.hpp"

using namespace terl::classic;

namespace {

struct Structure {
    int nl;
    float e[5], pr[5], h[4];
};

void fill_layers(const Structure& s, LayerTable& E, LayerTable& PR, LayerTable& H) {
    for (int i = 1; i <= s.nl; ++i) {
        E(i) = s.e[i - 1];
        PR(i) = s.pr[i - 1];
        if (i < s.nl) H(i) = s.h[i - 1];
    }
}

const Structure kTwoLayers{2, {3000, 100}, {0.35f, 0.40f}, {200}};
const Structure kFiveLayers{5, {5000, 2000, 500, 200, 50}, {0.35f, 0.35f, 0.40f, 0.40f, 0.45f}, {100, 150, 200, 300}};

// args: layers (2 or 5), depth (0 surface, 1 mid-depth, 2 deep), R in mm.
void BM_Final(benchmark::State& state) {
    const Structure& s = state.range(0) == 2 ? kTwoLayers : kFiveLayers;
    GaussTable XG("XG"), WG("WG");
    GaussCounts NG("NG");
    fill_gauss(XG, WG, NG);
    LayerTable E("E"), PR("PR"), H("H");
    fill_layers(s, E, PR, H);
    float total = 0.0f;
    for (int i = 1; i < s.nl; ++i) total += H(i);
    // Surface; half-way down the layered part (inside layer 1 of the two-layer structure,
    // layer 3 of the five-layer one); two metres down in the subgrade.
    const float depths[] = {0.0f, 0.5f * total, 2000.0f};
    const int layers[] = {1, s.nl == 2 ? 1 : 3, s.nl};
    const float z = depths[state.range(1)];
    const int lay = layers[state.range(1)];
    const float r = float(state.range(2));
    const float radius = 126.15663f, q = 0.8f;
    const int nl = s.nl, bond = 2, irow = 1;
    ResultTable RES("RES");
    const bool cached = state.range(3) == 1;
    program_evaluator().forget_cached_values();
    for (auto _ : state) {
        if (!cached) {  // every call starts with nothing cached, as a new offset does
            state.PauseTiming();
            program_evaluator().forget_cached_values();
            state.ResumeTiming();
        }
        FINAL(z, r, lay, nl, E, PR, H, radius, q, XG, WG, NG, bond, irow, RES);
        benchmark::DoNotOptimize(RES(irow, 3));
    }
    state.SetLabel(std::string(s.nl == 2 ? "2 layers" : "5 layers") + ", Z " + std::to_string(int(z)) +
                   " mm, R " + std::to_string(int(r)) + " mm" +
                   (cached ? ", values cached" : ""));
}

BENCHMARK(BM_Final)
    ->ArgNames({"layers", "depth", "R", "cached"})
    ->ArgsProduct({{2, 5}, {0, 1, 2}, {0, 300}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The evaluations of a whole run, in the program's order, starting with nothing cached;
// the time per evaluation is what a user of the program gets. The five-layer example deck's
// structure and load with: its seven points under one wheel (0); the same under a dual pair
// (1); the usual design points (bottom of the bound layers and top of the subgrade, under a
// wheel and midway between the two) under a dual pair (2).
void BM_DeckRun(benchmark::State& state) {
    struct Point {
        float z, r;
    };
    static const Point kExample[] = {{0, 0}, {40, 0}, {120, 0}, {120, 155}, {320, 0}, {620, 0}, {800, 0}};
    static const Point kDesign[] = {{120, 0}, {120, 155}, {620, 0}, {620, 155}};
    const int deck = int(state.range(0));
    const Point* points = deck == 2 ? kDesign : kExample;
    const int np = deck == 2 ? 4 : 7;
    const bool dual = deck != 0;
    const Structure s{5, {5000, 4000, 500, 150, 50}, {0.35f, 0.35f, 0.35f, 0.40f, 0.45f}, {40, 80, 200, 300}};
    GaussTable XG("XG"), WG("WG");
    GaussCounts NG("NG");
    fill_gauss(XG, WG, NG);
    LayerTable E("E"), PR("PR"), H("H");
    fill_layers(s, E, PR, H);
    const float load = 40000.0f, q = 0.8f;
    float radius = 0.0f;
    contact_radius(load, q, radius);
    // (Z, R, layer) of every evaluation, as the program orders them: each point under the
    // first wheel, then under the second; a point on an interface once more in the layer
    // below.
    struct Evaluation {
        float z, r;
        int layer;
    };
    Evaluation evaluations[64];
    int count = 0;
    for (int wheel = 0; wheel < (dual ? 2 : 1); ++wheel) {
        for (int i = 0; i < np; ++i) {
            const float z = points[i].z;
            const float r = wheel == 0 ? points[i].r : std::fabs(points[i].r - kWheelSpacing);
            int layer = 0;
            bool found = false;
            bool interface = false;
            find_layer(z, s.nl, H, layer, found, interface);
            evaluations[count++] = {z, r, layer};
            if (interface) evaluations[count++] = {z, r, layer + 1};
        }
    }
    ResultTable RES("RES");
    for (auto _ : state) {
        state.PauseTiming();
        program_evaluator().forget_cached_values();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            const Evaluation& e = evaluations[i];
            FINAL(e.z, e.r, e.layer, s.nl, E, PR, H, radius, q, XG, WG, NG, 2, i + 1, RES);
        }
        benchmark::DoNotOptimize(RES(1, 3));
    }
    state.SetItemsProcessed(count * state.iterations());
    static const char* const kNames[] = {"example points, one wheel", "example points, dual pair",
                                         "design points, dual pair"};
    state.SetLabel(std::string(kNames[deck]) + ", " + std::to_string(count) + " evaluations");
}

BENCHMARK(BM_DeckRun)->ArgName("deck")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// One solve of the five-layer system (order 18), by instruction set, over 64 values of m from
// 0.05 to 150 in turn, one system at a time or two side by side (the time is per system);
// set 4 is the portable kernel, set 5 ABCD itself (full inversion by MATIN), for comparison.
void BM_LayerSystemSolve(benchmark::State& state) {
    const Structure& s = kFiveLayers;
    LayerTable E("E"), PR("PR"), H("H");
    fill_layers(s, E, PR, H);
    const float radius = 126.15663f;
    constexpr int kValues = 64;
    static LayerSystemColumns<18> systems[kValues];
    float ms[kValues];
    for (int k = 0; k < kValues; ++k) {
        ms[k] = float(0.05 * std::pow(3000.0, k / double(kValues - 1)));
        InterfaceTerms terms;
        interface_terms(ms[k], PR, E, s.nl, H, radius, terms);
        systems[k] = LayerSystemColumns<18>{};
        systems[k].columns[18][0] = 1.0f;
        assemble_layer_system(ms[k], PR, s.nl, terms,
                              [k](int r, int c, float v) { systems[k].columns[c - 1][r - 1] = v; });
    }
    const int set = int(state.range(0));
    const bool two = state.range(1) == 2;
    if (set < kInstructionSets && !has_instruction_set(InstructionSet(set))) {
        state.SkipWithError("this processor lacks this instruction set");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        if (set == kInstructionSets) {
            LayerConstants A("A"), B("B"), C("C"), D("D");
            ABCD(ms[k], PR, E, s.nl, H, radius, A, B, C, D, 2);
            benchmark::DoNotOptimize(A(1));
        } else if (two) {
            // The solve uses its systems up.
            LayerSystemColumns<18> first = systems[k];
            LayerSystemColumns<18> second = systems[(k + 1) % kValues];
            float b0[18], b1[18];
            bool solved[2];
            solve_two_layer_systems(first, second, b0, b1, solved, InstructionSet(set));
            benchmark::DoNotOptimize(b0[0]);
            benchmark::DoNotOptimize(b1[0]);
        } else {
            LayerSystemColumns<18> system = systems[k];
            float b[18];
            benchmark::DoNotOptimize(solve_layer_system(system, b, InstructionSet(set)));
            benchmark::DoNotOptimize(b[0]);
        }
        k = (k + (two ? 2 : 1)) % kValues;
    }
    if (two) state.SetItemsProcessed(2 * state.iterations());
    static const char* const kNames[] = {"SSE2", "AVX2", "AVX-512", "AVX-512 on eight rows", "portable",
                                         "ABCD with MATIN"};
    state.SetLabel(std::string(kNames[set]) + (two ? ", two side by side" : ""));
}

BENCHMARK(BM_LayerSystemSolve)
    ->ArgNames({"set", "together"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})
    ->Args({5, 1})
    ->Unit(benchmark::kNanosecond);

// Eight neighbouring quadrature points (the first eight Gauss nodes of an interval of width
// pi/2, as at the surface) at eight places from m = 10 to 150, solved as batches of eight
// or two side by side, with AVX2 (set 1) or AVX-512 (the preferred kind; set 2); the time
// is per system.
void BM_LayerSystemBatch(benchmark::State& state) {
    const Structure& s = kFiveLayers;
    LayerTable E("E"), PR("PR"), H("H");
    fill_layers(s, E, PR, H);
    const float radius = 126.15663f;
    const double nodes[kBatchSystems] = {-0.9739065285, -0.8650633667, -0.6794095683, -0.4333953941,
                                         -0.1488743390, 0.1488743390,  0.4333953941,  0.6794095683};
    constexpr int kPlaces = 8;
    static LayerSystemBatch<18> batches[kPlaces];
    static LayerSystemColumns<18> alone[kPlaces][kBatchSystems];
    for (int b = 0; b < kPlaces; ++b) {
        batches[b] = LayerSystemBatch<18>{};
        const double low = 10.0 + 140.0 * b / kPlaces, half = 3.14159265 / 4;
        for (int k = 0; k < kBatchSystems; ++k) {
            const float m = float(low + half + half * nodes[k]);
            InterfaceTerms terms;
            interface_terms(m, PR, E, s.nl, H, radius, terms);
            LayerSystemColumns<18>& one = alone[b][k];
            one = LayerSystemColumns<18>{};
            one.columns[18][0] = batches[b].entries[18][0][k] = 1.0f;
            assemble_layer_system(m, PR, s.nl, terms, [&](int r, int c, float v) {
                one.columns[c - 1][r - 1] = batches[b].entries[c - 1][r - 1][k] = v;
            });
        }
    }
    const bool batch = state.range(0) == 1;
    const bool avx512 = state.range(1) == 2;
    if (!has_instruction_set(avx512 ? InstructionSet::kAvx512 : InstructionSet::kAvx2)) {
        state.SkipWithError("this processor lacks this instruction set");
        return;
    }
    const InstructionSet set = avx512 ? preferred_instruction_set() : InstructionSet::kAvx2;
    int b = 0;
    for (auto _ : state) {
        if (batch) {
            LayerSystemBatch<18> eight = batches[b];  // the solve uses its systems up
            float x[kBatchSystems][18];
            benchmark::DoNotOptimize(solve_layer_batch(eight, x, set));
            benchmark::DoNotOptimize(x[0][0]);
        } else {
            for (int k = 0; k < kBatchSystems; k += 2) {
                LayerSystemColumns<18> first = alone[b][k];
                LayerSystemColumns<18> second = alone[b][k + 1];
                float x0[18], x1[18];
                bool solved[2];
                solve_two_layer_systems(first, second, x0, x1, solved, set);
                benchmark::DoNotOptimize(x0[0]);
            }
        }
        b = (b + 1) % kPlaces;
    }
    state.SetItemsProcessed(kBatchSystems * state.iterations());
    state.SetLabel(std::string(batch ? "eight as one batch" : "two side by side") + (avx512 ? ", AVX-512" : ", AVX2"));
}

BENCHMARK(BM_LayerSystemBatch)
    ->ArgNames({"batch", "set"})
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks(argc, argv); }
