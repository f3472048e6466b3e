#pragma once
// The evaluator of FINAL's response: it owns all the work storage of an evaluation, so
// evaluators on different threads share nothing.

#include <memory>

#include "final_integration.hpp"
#include "solver_tables.hpp"

namespace terl::classic {

// How an evaluator finds the layer constants and Bessel values: the fast path (solve-only
// elimination, break points by merging, values cached across calls and planned per call),
// or the straightforward routines anew at every quadrature point. Both give the same bits.
enum class EvaluationMethod { fast, straightforward };

class PointEvaluator {
public:
    explicit PointEvaluator(EvaluationMethod method = EvaluationMethod::fast);
    ~PointEvaluator();
    PointEvaluator(const PointEvaluator&) = delete;
    PointEvaluator& operator=(const PointEvaluator&) = delete;

    // The row FINAL stores for these arguments (FINAL's own, but IROW and RES), without
    // console lines.
    ResultRow row(const float& Z, const float& R, const int& LAY, const int& NL,
                  const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                  const float& RADIUS, const float& Q, const GaussTable& XG,
                  const GaussTable& WG, const GaussCounts& NG, const int& BOND);

    // Forgets the cached values (for measurements of the cost without them).
    void forget_cached_values();

    // Gives back the storage of the cached values for other work (the engine's check after
    // a deck's rows); the next row makes it again.
    void release_storage();

private:
    struct Work;
    EvaluationMethod method_;
    std::unique_ptr<Work> work_;
};

// The one evaluator of the program (FINAL's): fast in terlfile, straightforward in its
// reference build.
PointEvaluator& program_evaluator();

}  // namespace terl::classic
