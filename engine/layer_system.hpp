// The layered solution in the Hankel-transform domain for one value of the transform
// variable m.
//
// In layer i (top face at depth d, bottom face at d + h), with x = m (z - d), y = m (d + h - z),
// the Love function is m^-3 J0(m r) [c0 e^-x + c1 x e^-x + c2 e^-y + c3 y e^-y]; the bottom
// layer has c0, c1 only. Every exponential refers to the layer's own faces and decays into
// it, so no term grows with depth or thickness. The coefficients satisfy: unit downward
// pressure transform and no shear on the surface; at each interface continuity of the normal
// stress and vertical displacement, and either continuity of shear stress and radial
// displacement (bonded) or zero shear on both faces (frictionless).
#pragma once

#include <vector>

#include "terl/engine.hpp"

namespace terl::detail {

// Derivative values of a combination of the four solutions at one depth:
// F[k] = m^-k d^k f / dz^k (times m^3 / coefficient scale).
struct Derivatives {
    double F0, F1, F2, F3;
};

// The derivative values of solution b (0..3) at local coordinates x, y, with ex = e^-x, ey = e^-y.
Derivatives solution_derivatives(int b, double x, double y, double ex, double ey);

class LayerSystem {
public:
    explicit LayerSystem(const std::vector<Layer>& layers);

    int unknowns() const { return n_; }
    // First coefficient of layer i (0-based); the bottom layer has two, the others four.
    static int offset(int layer) { return 4 * layer; }

    // The coefficients of all layers for transform variable m > 0. Out: coefficients
    // (unknowns() values). Uses this object's work storage.
    void solve(double m, double* coefficients);

private:
    std::vector<Layer> layers_;
    int n_ = 0;
    int lower_ = 0;  // band widths of the system
    int upper_ = 0;
    std::vector<double> a_;  // n_ x n_, row-major
    std::vector<double> decay_;  // e^(-m h) of each layer
    std::vector<int> row_first_;
    std::vector<int> row_last_;
};

}  // namespace terl::detail
