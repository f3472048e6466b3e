#pragma once
#include <array>
#include <memory>

#include "solver_tables.hpp"

// One row of the result table: Z, R, SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR.
using ResultRow = std::array<float, kResultColumns>;

// Response at one point (depth Z, radial offset R, mm) in layer LAY of an NL-layer structure
// (moduli E in MPa, Poisson's ratios PR, thicknesses H in mm) to a uniform pressure Q (MPa) over
// a circle of radius RADIUS (mm) centred at offset 0. Integrates with the Gauss sets 1 to 3 of
// XG, WG, NG. BOND is the interface code (2: fully bonded).
// Out: row IROW of RES = Z, R, SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR (tension
// positive, displacement positive downward); five lines on standard output. Nothing else changes.
void FINAL(const float& Z, const float& R, const int& LAY, const int& NL, const LayerTable& E,
           const LayerTable& PR, const LayerTable& H, const float& RADIUS, const float& Q,
           const GaussTable& XG, const GaussTable& WG, const GaussCounts& NG, const int& BOND,
           const int& IROW, ResultTable& RES);

// The evaluation of FINAL with work storage of its own: the break-point lists, the layer
// constants and the cache of layer constants and Bessel values. Evaluators on different
// threads share nothing (in the straightforward build ABCD and MATIN keep their single work
// storage, so only one thread evaluates there).
class PointEvaluator {
public:
    PointEvaluator();
    ~PointEvaluator();
    PointEvaluator(const PointEvaluator&) = delete;
    PointEvaluator& operator=(const PointEvaluator&) = delete;

    // What FINAL stores in its row (arguments as FINAL's), without console lines.
    ResultRow row(const float& Z, const float& R, const int& LAY, const int& NL,
                  const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                  const float& RADIUS, const float& Q, const GaussTable& XG,
                  const GaussTable& WG, const GaussCounts& NG, const int& BOND);

    // Forgets the cached values (for measurements of the cost without them).
    void forget_cached_values();

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

// The one evaluator FINAL and final_row use: the program's work storage.
PointEvaluator& program_evaluator();

// What FINAL stores in its row, without the console lines and without touching RES.
ResultRow final_row(const float& Z, const float& R, const int& LAY, const int& NL,
                    const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                    const float& RADIUS, const float& Q, const GaussTable& XG,
                    const GaussTable& WG, const GaussCounts& NG, const int& BOND);

// FINAL's five console lines for a row: SigmaZ, SigmaT, SigmaR, DispZ, TaoRZ.
void write_final_lines(const ResultRow& row);
