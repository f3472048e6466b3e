// Eigenvalues of a symmetric 3 x 3 tensor.
#pragma once

#include <array>

#include "terl/engine.hpp"

namespace terl::detail {

// The principal values of t, largest first (cyclic Jacobi rotations to machine precision).
std::array<double, 3> principal_values(const Tensor& t);

}  // namespace terl::detail
