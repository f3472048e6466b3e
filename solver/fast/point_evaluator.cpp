#include "point_evaluator.hpp"

#include <bit>
#include <cstdint>

#include "fast_ROOTS.hpp"
#include "quadrature_plan.hpp"
#include "straightforward_final.hpp"
#include "value_cache.hpp"

namespace terl::classic {

using namespace final_integration;

// The work storage of the fast path. The refined lists depend on rho alone and are kept for
// the last offset; the cache keeps layer constants and Bessel values across calls.
struct PointEvaluator::Work {
    BreakPoints bp1{"bp1"};
    BreakPoints bp2{"bp2"};
    Refined fine1{"fine1"};
    Refined fine2{"fine2"};
    PassPoints points;
    CachedPasses last_cached;
    float lists_rho = 0.0f;  // the offset the refined lists were made for
    bool lists_made = false;
    ValueCache cache;
};

PointEvaluator::PointEvaluator(EvaluationMethod method)
    // Not value-initialised: that would clear the pass points' 50 kB, pages that are mostly
    // never touched (each pass writes its points before reading them).
    : method_(method), work_(method == EvaluationMethod::fast ? std::unique_ptr<Work>(new Work) : nullptr) {}
PointEvaluator::~PointEvaluator() = default;

void PointEvaluator::forget_cached_values() {
    if (work_) work_->cache.forget();
}

void PointEvaluator::release_storage() {
    if (work_) work_->cache.release_storage();
}

ResultRow PointEvaluator::row(const float& Z, const float& R, const int& LAY, const int& NL,
                              const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                              const float& RADIUS, const float& Q, const GaussTable& XG,
                              const GaussTable& WG, const GaussCounts& NG, const int& BOND) {
    if (method_ == EvaluationMethod::straightforward) {
        return straightforward_final_row(Z, R, LAY, NL, E, PR, H, RADIUS, Q, XG, WG, NG, BOND);
    }
    check_subscripts(LAY, XG, NG);
    Work& w = *work_;
    ValueCache& cache = w.cache;

    const float rho = float(double(R) / double(RADIUS));
    const float zeta = float(double(Z) / double(RADIUS));
    const double nu = PR(LAY);

    if (!w.lists_made || std::bit_cast<std::uint32_t>(rho) != std::bit_cast<std::uint32_t>(w.lists_rho)) {
        fast_ROOTS(rho, w.bp1, 1);
        fast_ROOTS(rho, w.bp2, 2);
        refine(w.bp1, w.fine1);
        refine(w.bp2, w.fine2);
        w.lists_rho = rho;
        w.lists_made = true;
    }

    // Every layer constant and Bessel value both passes will meet, computed together first.
    cache.use_layer_table(NL, E, PR, H, RADIUS, BOND);
    cache_pass_values(w.fine1, w.fine2, zeta, rho, XG, NG, w.points, w.last_cached, cache);
    const auto node = [&](float m) {
        const LayerConstantsAtM& k = cache.layer_constants_at(m);
        return node_at(m, zeta, rho, k.A[LAY - 1], k.B[LAY - 1], k.C[LAY - 1], k.D[LAY - 1]);
    };

    float pass1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    integrate(w.fine1, zeta, XG, WG, NG, pass1, [&](float m, double (&kernel)[4]) {
        const Node n = node(m);
        const float j0r = cache.bessel_at(n.rm, 0);
        const float j1m = cache.bessel_at(m, 1);
        pass1_kernels(n, rho, nu, j0r, j1m, kernel);
    });
    float pass2[2] = {0.0f, 0.0f};
    integrate(w.fine2, zeta, XG, WG, NG, pass2, [&](float m, double (&kernel)[2]) {
        const Node n = node(m);
        const float j1m = cache.bessel_at(m, 1);
        const float j1r = cache.bessel_at(n.rm, 1);
        pass2_kernels(n, rho, nu, j1m, j1r, kernel);
    });
    return response_row(Z, R, Q, RADIUS, nu, E(LAY), pass1, pass2);
}

}  // namespace terl::classic
