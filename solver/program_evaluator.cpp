/*
 * Hands out one shared evaluator, its method fixed at compile time by TERL_REFERENCE_SOLVER.
 */
#include "point_evaluator.hpp"

namespace terl::classic {

PointEvaluator& program_evaluator() {
#ifdef TERL_REFERENCE_SOLVER
    static PointEvaluator evaluator(EvaluationMethod::straightforward);
#else
    // Constructed once, on the first call, even if threads race.
    static PointEvaluator evaluator(EvaluationMethod::fast);
#endif
    return evaluator;
}

}  // namespace terl::classic
