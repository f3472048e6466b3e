#include "FINAL.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ABCD.hpp"
#include "BESS.hpp"
#include "ROOTS.hpp"
#include "fast_ROOTS.hpp"
#include "field_format.hpp"
#include "layer_constant_cache.hpp"
#include "quadrature_plan.hpp"
#include "refined_intervals.hpp"

namespace {

constexpr int kUsedGaussSets = 3;


#ifdef TERL_REFERENCE_SOLVER
// The straightforward evaluation, kept as the reference for the fast one: ABCD (a full
// inversion by MATIN) and BESS anew at every quadrature point, nothing remembered.
constexpr bool kRememberValues = false;
#else
// Layer constants by the solve-only elimination, break points by merging, and constants and
// Bessel values already computed in this run taken from memory: the same numbers, much
// sooner.
constexpr bool kRememberValues = true;
#endif

float bessel(ValueCache& cache, float x, int order) {
    if constexpr (kRememberValues) return cache.bessel_at(x, order);
    float value = 0.0f;
    BESS(x, value, order);
    return value;
}

// Beyond this x the growing exponential is not used (see exponentials()).
constexpr float kGrowingLimit = 12.0f;

// The two exponentials at x = m * zeta, as single-precision values. A and C of a layer
// above the subgrade come out of the single-precision system with an absolute error of
// about 1e-7 of the larger constants B and D, while their exact growing terms
// exp(x) [m A + ... C] are of the order of exp(x - 2 m lam) <= exp(-x) (the point lies
// above the layer's bottom face at lam). Multiplied by exp(x), that error overtakes the
// exact term from x of about 9 on and, a little further, swamps the whole kernel (stresses
// of thousands of MPa a few metres down in a thick layer). There the growing terms are
// dropped: what they should add is below exp(-12) of the kernel's scale, at quadrature
// points whose decaying terms are just as small. Nearer the surface nothing changes. The
// subgrade has A = C = 0, so points there are not affected at all.
struct Exponentials {
    float plus;
    float minus;
};

Exponentials exponentials(float x) {
    const float plus = x <= kGrowingLimit ? float(std::exp(double(x))) : 0.0f;
    const float minus = float(std::exp(-double(x)));
    return {plus, minus};
}

// Far below the surface of very thick layers with a small contact radius the decay
// factors sit at their exp(-85) floor, the layer system gets subnormal entries and its
// single-precision solution can overflow. A quadrature point whose kernels are then not
// finite contributes nothing rather than turning every result into NaN.
template <int N>
bool all_finite(const double (&kernel)[N]) {
    for (double k : kernel) {
        if (!std::isfinite(k)) return false;
    }
    return true;
}

// Adds to each integral its Gauss-Legendre sums over the intervals of one refined list,
// from m = 0 until the truncation rule holds after an interval. kernels_at(m, kernel)
// evaluates the pass's kernels at one quadrature point.
template <int N, typename KernelsAt>
void integrate(const Refined& fine, float zeta, const GaussTable& XG, const GaussTable& WG,
               const GaussCounts& NG, float (&integral)[N], KernelsAt kernels_at) {
    float m = 0.0f;  // the last quadrature point, which the truncation rule tests
    for (int k = 1; k <= kIntervals; ++k) {
        float nodes[kGaussNodes];
        float half;
        const int n = interval_nodes(fine, k, XG, NG, nodes, half);
        const int g = gauss_set(k);
        float partial[N] = {};
        for (int node = 1; node <= n; ++node) {
            m = nodes[node - 1];
            double kernel[N];
            kernels_at(m, kernel);
            if (!all_finite(kernel)) continue;
            const double w = WG(node, g);
            for (int j = 0; j < N; ++j) partial[j] = float(double(partial[j]) + w * kernel[j]);
        }
        for (int j = 0; j < N; ++j) {
            integral[j] = float(double(integral[j]) + double(half) * double(partial[j]));
        }
        if (pass_ends(zeta, m)) return;
    }
}

}  // namespace

// The work storage of one evaluator, rebuilt on every call but for what is cached.
struct PointEvaluator::Work {
    BreakPoints bp1{"bp1"};
    BreakPoints bp2{"bp2"};
    Refined fine1{"fine1"};
    Refined fine2{"fine2"};
    LayerConstants A{"A"};
    LayerConstants B{"B"};
    LayerConstants C{"C"};
    LayerConstants D{"D"};
    PassPoints points;
    RememberedPasses last_remembered;
    float lists_rho = 0.0f;  // the offset the refined lists were made for
    bool lists_made = false;
    ValueCache cache;
};

PointEvaluator::PointEvaluator() : work_(std::make_unique<Work>()) {}
PointEvaluator::~PointEvaluator() = default;

void PointEvaluator::forget_cached_values() { work_->cache.forget(); }

ResultRow PointEvaluator::row(const float& Z, const float& R, const int& LAY, const int& NL,
                              const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                              const float& RADIUS, const float& Q, const GaussTable& XG,
                              const GaussTable& WG, const GaussCounts& NG, const int& BOND) {
    Work& w = *work_;
    LayerConstants& A = w.A;
    LayerConstants& B = w.B;
    LayerConstants& C = w.C;
    LayerConstants& D = w.D;
    ValueCache& cache = w.cache;
    // Subscript limits that must stop the run before anything is written.
    if (LAY < 1 || LAY > kSolverLayers) bounds_error_stop(A.name(), LAY, 1, kSolverLayers);
    for (int g = 1; g <= kUsedGaussSets; ++g) {
        if (NG(g) > kGaussNodes) bounds_error_stop(XG.name(), NG(g), 1, kGaussNodes, 1);
    }

    const float rho = float(double(R) / double(RADIUS));
    const float zeta = float(double(Z) / double(RADIUS));
    const float mu = PR(LAY);
    const float el = E(LAY);
    const double nu = mu;

    if constexpr (kRememberValues) cache.use_layer_table(NL, E, PR, H, RADIUS, BOND);
    // The constants of layer LAY at one quadrature point.
    struct Constants {
        double a, b, c, d;
    };
    const auto constants_at = [&](float m) -> Constants {
        if constexpr (kRememberValues) {
            const LayerConstantsAtM& k = cache.layer_constants_at(m);
            return {k.A[LAY - 1], k.B[LAY - 1], k.C[LAY - 1], k.D[LAY - 1]};
        }
        ABCD(m, PR, E, NL, H, RADIUS, A, B, C, D, BOND);
        return {A(LAY), B(LAY), C(LAY), D(LAY)};
    };

    // What both passes need at one quadrature point: m, x = m zeta and the two exponentials,
    // rho m, and the constants of layer LAY.
    struct Node {
        double md, xd, a, b, c, d;
        Exponentials ex;
        float rm;
    };
    const auto node_at = [&](float m) -> Node {
        const Constants k = constants_at(m);
        const float x = float(double(m) * double(zeta));
        return {m, x, k.a, k.b, k.c, k.d, exponentials(x), rho_times(rho, m)};
    };

    // The refined lists depend on rho alone; the fast form keeps those of the last offset.
    if (!kRememberValues || !w.lists_made ||
        std::bit_cast<std::uint32_t>(rho) != std::bit_cast<std::uint32_t>(w.lists_rho)) {
        if constexpr (kRememberValues) {
            fast_ROOTS(rho, w.bp1, 1);
            fast_ROOTS(rho, w.bp2, 2);
        } else {
            ROOTS(rho, w.bp1, 1);
            ROOTS(rho, w.bp2, 2);
        }
        refine(w.bp1, w.fine1);
        refine(w.bp2, w.fine2);
        w.lists_rho = rho;
        w.lists_made = true;
    }
    const Refined& fine1 = w.fine1;
    const Refined& fine2 = w.fine2;
    for (int i = 1; i <= kSolverLayers; ++i) {
        A(i) = 0.0f;
        B(i) = 0.0f;
        C(i) = 0.0f;
        D(i) = 0.0f;
    }

    if constexpr (kRememberValues) {
        remember_passes(fine1, fine2, zeta, rho, XG, NG, w.points, w.last_remembered, cache);
    }

    // Pass 1: the kernels with J0(rho m) J1(m): I1 to I4.
    float pass1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    integrate(fine1, zeta, XG, WG, NG, pass1, [&](float m, double (&kernel)[4]) {
        const Node n = node_at(m);
        const float j0r = bessel(cache, n.rm, 0);
        const float j1m = bessel(cache, m, 1);
        const double md = n.md, xd = n.xd, a = n.a, b = n.b, c = n.c, d = n.d;
        const Exponentials ex = n.ex;
        const double k0 = rho == 0.0f ? double(j1m) : double(j0r) * double(j1m);
        kernel[0] = k0 * md *
                    (ex.plus * (md * a + (xd - 1.0 + 2.0 * nu) * c) +
                     ex.minus * (md * b + (xd + 1.0 - 2.0 * nu) * d));
        kernel[1] = k0 * md *
                    (ex.plus * (md * a + (xd + 1.0 + 2.0 * nu) * c) +
                     ex.minus * (md * b + (xd - 1.0 - 2.0 * nu) * d));
        kernel[2] = k0 * md * (ex.plus * c - ex.minus * d);
        kernel[3] = k0 * (ex.plus * (md * a + (xd - 2.0 + 4.0 * nu) * c) -
                          ex.minus * (md * b + (xd + 2.0 - 4.0 * nu) * d));
    });

    // Pass 2: the kernels with J1(rho m) J1(m): I5 and I6.
    float pass2[2] = {0.0f, 0.0f};
    integrate(fine2, zeta, XG, WG, NG, pass2, [&](float m, double (&kernel)[2]) {
        const Node n = node_at(m);
        const float j1m = bessel(cache, m, 1);
        const float j1r = bessel(cache, n.rm, 1);
        const double md = n.md, xd = n.xd, a = n.a, b = n.b, c = n.c, d = n.d;
        const Exponentials ex = n.ex;
        const float rm = n.rm;
        // J1(rho m) / (rho m) tends to 1/2 as rho m goes to 0.
        const double j1r_over = rm == 0.0f ? 0.5 : double(j1r) / double(rm);
        kernel[0] = j1r_over * double(j1m) * md *
                    (ex.plus * (md * a + (xd + 1.0) * c) + ex.minus * (md * b + (xd - 1.0) * d));
        kernel[1] = rho == 0.0f ? 0.0
                                : double(j1r) * double(j1m) * md *
                                      (ex.plus * (md * a + (xd + 2.0 * nu) * c) -
                                       ex.minus * (md * b + (xd - 2.0 * nu) * d));
    });
    const float i1 = pass1[0], i2 = pass1[1], i3 = pass1[2], i4 = pass1[3];
    const float i5 = pass2[0], i6 = pass2[1];

    const double q = Q;
    const float sigma_z = float(-q * double(i1));
    const float sigma_r = float(q * double(i2) - q * double(i5));
    const float sigma_t = float(2.0 * nu * q * double(i3) + q * double(i5));
    const float tao_rz = float(q * double(i6));
    const float disp_z = float(-(1.0 + nu) / double(el) * q * double(RADIUS) * double(i4));

    const double sz = sigma_z, st = sigma_t, sr = sigma_r, e = el;
    const float ep_z = float((sz - nu * sr - nu * st) / e);
    const float ep_t = float((st - nu * sz - nu * sr) / e);
    const float ep_r = float((sr - nu * st - nu * sz) / e);

    return {Z, R, sigma_z, sigma_t, sigma_r, tao_rz, disp_z, ep_z, ep_t, ep_r};
}


void write_final_lines(const ResultRow& row) {
    // The five console lines built in one buffer and written once: through printf they took
    // about a tenth of a cheap call.
    constexpr int kLabel = 15, kField = 15, kLine = kLabel + kField + 1;
    static constexpr char kLabels[5][kLabel + 1] = {" Sigma Z value=", " Sigma T value=",
                                                    " Sigma R value=", " Disp  Z value=",
                                                    " Tao  RZ value="};
    const float shown[5] = {row[2], row[3], row[4], row[6], row[5]};
    char console[5 * kLine];
    for (int k = 0; k < 5; ++k) {
        char* line = console + k * kLine;
        std::memcpy(line, kLabels[k], kLabel);
        write_free_real(shown[k], line + kLabel);
        line[kLine - 1] = '\n';
    }
    std::fwrite(console, 1, sizeof console, stdout);
}

PointEvaluator& program_evaluator() {
    static PointEvaluator evaluator;
    return evaluator;
}

ResultRow final_row(const float& Z, const float& R, const int& LAY, const int& NL,
                    const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                    const float& RADIUS, const float& Q, const GaussTable& XG,
                    const GaussTable& WG, const GaussCounts& NG, const int& BOND) {
    return program_evaluator().row(Z, R, LAY, NL, E, PR, H, RADIUS, Q, XG, WG, NG, BOND);
}

void FINAL(const float& Z, const float& R, const int& LAY, const int& NL, const LayerTable& E,
           const LayerTable& PR, const LayerTable& H, const float& RADIUS, const float& Q,
           const GaussTable& XG, const GaussTable& WG, const GaussCounts& NG, const int& BOND,
           const int& IROW, ResultTable& RES) {
    const ResultRow row = final_row(Z, R, LAY, NL, E, PR, H, RADIUS, Q, XG, WG, NG, BOND);
    write_final_lines(row);
    for (int k = 1; k <= kResultColumns; ++k) RES(IROW, k) = row[k - 1];
}
