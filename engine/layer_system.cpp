#include "layer_system.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "terl/error.hpp"

namespace terl::detail {

Derivatives solution_derivatives(int b, double x, double y, double ex, double ey) {
    switch (b) {
        case 0: return {ex, -ex, ex, -ex};
        case 1: return {x * ex, (1.0 - x) * ex, (x - 2.0) * ex, (3.0 - x) * ex};
        case 2: return {ey, ey, ey, ey};
        default: return {y * ey, -(1.0 - y) * ey, (y - 2.0) * ey, -(3.0 - y) * ey};
    }
}

namespace {

// The four transformed responses of one solution (see engine.cpp for their use):
// normal stress S, shear T, and 2G m times the vertical (W) and radial (U) displacements.
struct Traction {
    double S, T, W, U;
};

Traction responses(const Derivatives& d, double nu) {
    return {(1.0 - nu) * d.F3 - (2.0 - nu) * d.F1, nu * d.F2 + (1.0 - nu) * d.F0,
            (1.0 - 2.0 * nu) * d.F2 - 2.0 * (1.0 - nu) * d.F0, d.F1};
}

}  // namespace

LayerSystem::LayerSystem(const std::vector<Layer>& layers) : layers_(layers) {
    const int count = int(layers_.size());
    n_ = 4 * (count - 1) + 2;
    a_.assign(std::size_t(n_) * n_, 0.0);
    decay_.assign(layers_.size(), 0.0);
    // Which columns each row may touch: the surface rows the top layer's, an interface's rows
    // the two layers' on either side.
    row_first_.assign(n_, 0);
    row_last_.assign(n_, 0);
    for (int row = 0; row < n_; ++row) {
        const int iface = row < 2 ? -1 : (row - 2) / 4;
        row_first_[row] = iface < 0 ? 0 : 4 * iface;
        row_last_[row] = std::min(n_ - 1, iface < 0 ? 3 : 4 * iface + 7);
        lower_ = std::max(lower_, row - row_first_[row]);
        upper_ = std::max(upper_, row_last_[row] - row);
    }
}

void LayerSystem::solve(double m, double* coefficients) {
    const int count = int(layers_.size());
    std::fill(a_.begin(), a_.end(), 0.0);
    std::vector<double>& a = a_;
    const auto at = [&](int row, int col) -> double& { return a[std::size_t(row) * n_ + col]; };
    double* rhs = coefficients;
    std::fill(rhs, rhs + n_, 0.0);
    // e^(-m h) of each layer above the bottom one, which meets it at its top and at its bottom
    // face: once each (the exponential is a good part of the whole).
    for (int i = 0; i + 1 < count; ++i) decay_[i] = std::exp(-(m * layers_[i].thickness));

    // Surface: no shear, unit downward pressure (S = -1).
    {
        const double nu = layers_[0].nu;
        const int solutions = count == 1 ? 2 : 4;
        const double y = count == 1 ? 0.0 : m * layers_[0].thickness;
        const double ey = count == 1 ? 0.0 : decay_[0];
        for (int b = 0; b < solutions; ++b) {
            const Traction t = responses(solution_derivatives(b, 0.0, y, 1.0, ey), nu);
            at(0, b) = t.T;
            at(1, b) = t.S;
        }
        rhs[1] = -1.0;
    }
    for (int i = 0; i + 1 < count; ++i) {
        const Layer& up = layers_[i];
        const Layer& down = layers_[i + 1];
        const double Gu = up.E / (2.0 * (1.0 + up.nu));
        const double Gd = down.E / (2.0 * (1.0 + down.nu));
        const int row = 2 + 4 * i;
        const int cu = 4 * i;
        const int cd = 4 * (i + 1);
        const double xu = m * up.thickness;
        const double exu = decay_[i];
        const bool last = i + 2 == count;
        const double yd = last ? 0.0 : m * down.thickness;
        const double eyd = last ? 0.0 : decay_[i + 1];
        const bool bonded = up.interface == Interface::bonded;
        for (int b = 0; b < 4; ++b) {
            // Bottom face of the upper layer.
            const Traction t = responses(solution_derivatives(b, xu, 0.0, exu, 1.0), up.nu);
            at(row + 0, cu + b) = t.S;
            at(row + 1, cu + b) = t.W;  // displacement rows scaled by 2 G of the upper layer
            at(row + 2, cu + b) = t.T;
            if (bonded) at(row + 3, cu + b) = t.U;
        }
        for (int b = 0; b < (last ? 2 : 4); ++b) {
            // Top face of the lower layer.
            const Traction t = responses(solution_derivatives(b, 0.0, yd, 1.0, eyd), down.nu);
            const double ratio = Gu / Gd;
            at(row + 0, cd + b) = -t.S;
            at(row + 1, cd + b) = -ratio * t.W;
            if (bonded) {
                at(row + 2, cd + b) = -t.T;
                at(row + 3, cd + b) = -ratio * t.U;
            } else {
                at(row + 3, cd + b) = t.T;  // no shear on the lower face either
            }
        }
    }

    // Gaussian elimination with partial pivoting inside the band (fill reaches lower + upper).
    const int reach = lower_ + upper_;
    for (int j = 0; j < n_; ++j) {
        const int last_row = std::min(n_ - 1, j + lower_);
        const int last_col = std::min(n_ - 1, j + reach);
        int pivot = j;
        for (int i = j + 1; i <= last_row; ++i)
            if (std::fabs(at(i, j)) > std::fabs(at(pivot, j))) pivot = i;
        if (at(pivot, j) == 0.0) throw Error("singular layer system", "layers");
        if (pivot != j) {
            for (int c = j; c <= last_col; ++c) std::swap(at(j, c), at(pivot, c));
            std::swap(rhs[j], rhs[pivot]);
        }
        const double inv = 1.0 / at(j, j);
        for (int i = j + 1; i <= last_row; ++i) {
            const double f = at(i, j) * inv;
            if (f == 0.0) continue;
            at(i, j) = 0.0;
            for (int c = j + 1; c <= last_col; ++c) at(i, c) -= f * at(j, c);
            rhs[i] -= f * rhs[j];
        }
    }
    for (int j = n_ - 1; j >= 0; --j) {
        double s = rhs[j];
        const int last_col = std::min(n_ - 1, j + reach);
        for (int c = j + 1; c <= last_col; ++c) s -= at(j, c) * rhs[c];
        rhs[j] = s / at(j, j);
    }
}

}  // namespace terl::detail
