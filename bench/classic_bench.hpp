#pragma once
// What the benchmarks of the classic evaluation share: its quadrature without reading
// gauss.qua, and a main that keeps its console lines out of the results.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "solver_tables.hpp"

using namespace terl::classic;

// Sets 1 to 3 of the 10-point Gauss-Legendre rule (Newton on P_10), as the shipped gauss.qua
// holds them and the quadrature table reader stores them.
inline void fill_gauss(GaussTable& XG, GaussTable& WG, GaussCounts& NG) {
    constexpr int n = kGaussNodes;
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int set = 1; set <= 3; ++set) {
        NG(set) = n;
        for (int j = 1; j <= n / 2; ++j) {
            long double x = -std::cos(pi * (j - 0.25L) / (n + 0.5L));
            long double dp = 0.0L;
            for (int it = 0; it < 50; ++it) {
                long double p0 = 1.0L, p1 = x;
                for (int k = 2; k <= n; ++k) {
                    const long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = n * (x * p1 - p0) / (x * x - 1.0L);
                x -= p1 / dp;
            }
            const long double w = 2.0L / ((1.0L - x * x) * dp * dp);
            XG(j, set) = float(x);
            WG(j, set) = float(w);
            XG(n + 1 - j, set) = -float(x);
            WG(n + 1 - j, set) = float(w);
        }
    }
}

// The benchmarks named on the command line, results on standard error. Each call of FINAL
// writes five console lines on standard output; they would swamp the results.
inline int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
