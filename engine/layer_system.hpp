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
    // (unknowns() values). Uses this object's work storage, where the system's factors stay
    // until the next call.
    void solve(double m, double* coefficients);

    // The system of the last solve() for another right-hand side, in place (unknowns() values).
    void solve_again(double* rhs);

    // The transposed system of the last solve(), in place: what a linear function of the
    // coefficients needs for its derivatives (one solve for them all).
    void solve_transposed(double* rhs);

    // out = the derivative of the last solve()'s matrix by the log of the modulus of the
    // given layer (0-based), times x. The moduli enter only through the shear-modulus ratio
    // of the displacement rows at the layer's two interfaces.
    void modulus_derivative_times(int layer, const double* x, double* out) const;

    // Row operations span this many columns past the pivot: the most a row fills (seven for
    // any number of layers), rounded up to a whole vector.
    static constexpr int kReach = 8;

private:
    std::size_t stride() const { return std::size_t(n_) + kReach + 1; }
    bool eliminate();  // of a_ and x_; false where the system is singular
    void back_substitute();  // of x_

    std::vector<Layer> layers_;
    int n_ = 0;
    std::vector<double> a_;  // n_ rows of stride(), row-major: the factors after solve()
    std::vector<double> decay_;  // e^(-m h) of each layer
    std::vector<int> row_first_;  // the columns each row holds before elimination
    std::vector<int> row_last_;
    std::vector<int> column_last_;  // last row with an entry in each column before elimination
    std::vector<int> pivot_;      // row exchanged with each row during elimination
    std::vector<double> x_;       // right-hand side and solution, kReach zeros past the end
    // The modulus-dependent entries of each interface: the lower layer's columns of its two
    // displacement rows (the radial one zero where the interface is frictionless).
    std::vector<double> scaled_;  // per interface 2 x 4
};

}  // namespace terl::detail
