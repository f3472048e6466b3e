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

constexpr int kReach = LayerSystem::kReach;

// The last row with an entry in column j of an n-unknown system before elimination: the
// last row of the interface below the column's layer.
constexpr int column_last(int j, int n) { return std::min(n - 1, 4 * (j / 4) + 5); }

// Elimination of column j (see LayerSystem::solve); false where it has no pivot.
[[gnu::always_inline]] inline bool eliminate_column(double* a, std::size_t stride, double* x, int* pivots, int j,
                                                    int last_row) {
    const auto at = [a, stride](int row, int col) -> double& { return a[std::size_t(row) * stride + col]; };
    int pivot = j;
    double largest = std::fabs(at(j, j));
    for (int i = j + 1; i <= last_row; ++i) {
        const double v = std::fabs(at(i, j));
        if (v > largest) largest = v, pivot = i;
    }
    if (largest == 0.0) return false;
    pivots[j] = pivot;
    if (pivot != j) {
        std::swap_ranges(&at(j, j), &at(j, j + kReach) + 1, &at(pivot, j));
        std::swap(x[j], x[pivot]);
    }
    // A copy of the pivot row, which the rows below cannot alias: the compiler then
    // vectorises their operations.
    double p[kReach];
    std::copy_n(&at(j, j + 1), kReach, p);
    const double inv = 1.0 / at(j, j);
    for (int i = j + 1; i <= last_row; ++i) {
        double* r = &at(i, j);
        const double f = r[0] * inv;
        r[0] = f;
        if (f == 0.0) continue;
        ++r;
        for (int c = 0; c < kReach; ++c) r[c] -= f * p[c];
        x[i] -= f * x[j];
    }
    return true;
}

// The columns from J on, each with its bounds known to the compiler, which then unrolls them.
template <int N, int J = 0>
bool eliminate_fixed(double* a, double* x, int* pivots) {
    if (!eliminate_column(a, N + kReach + 1, x, pivots, J, column_last(J, N))) return false;
    if constexpr (J + 1 < N) {
        return eliminate_fixed<N, J + 1>(a, x, pivots);
    } else {
        return true;
    }
}

}  // namespace

LayerSystem::LayerSystem(const std::vector<Layer>& layers) : layers_(layers) {
    const int count = int(layers_.size());
    n_ = 4 * (count - 1) + 2;
    decay_.assign(layers_.size(), 0.0);
    scaled_.assign(std::size_t(8 * (count - 1)), 0.0);
    pivot_.assign(n_, 0);
    x_.assign(std::size_t(n_) + kReach, 0.0);
    // Which columns each row may touch: the surface rows the top layer's, an interface's rows
    // the two layers' on either side.
    row_first_.assign(n_, 0);
    row_last_.assign(n_, 0);
    for (int row = 0; row < n_; ++row) {
        const int iface = row < 2 ? -1 : (row - 2) / 4;
        row_first_[row] = iface < 0 ? 0 : 4 * iface;
        row_last_[row] = std::min(n_ - 1, iface < 0 ? 3 : 4 * iface + 7);
    }
    column_last_.assign(n_, 0);
    for (int col = 0; col < n_; ++col) column_last_[col] = column_last(col, n_);
    // How far each row may fill during elimination: the rows that may be exchanged or combined
    // at a column may all reach as far as the farthest of them. Within kReach of the diagonal,
    // which the fixed-width row operations below rely on.
    std::vector<int> fill_last = row_last_;
    for (int col = 0; col < n_; ++col) {
        int reach = 0;
        for (int row = col; row <= column_last_[col]; ++row) reach = std::max(reach, fill_last[row]);
        for (int row = col; row <= column_last_[col]; ++row) fill_last[row] = reach;
    }
    for (int row = 0; row < n_; ++row)
        if (fill_last[row] - row >= kReach) throw InternalError("layer system wider than its elimination");
    a_.assign(std::size_t(n_) * stride(), 0.0);
}

void LayerSystem::solve(double m, double* coefficients) {
    const int count = int(layers_.size());
    double* const a = a_.data();
    const std::size_t width = stride();
    const auto at = [a, width](int row, int col) -> double& { return a[std::size_t(row) * width + col]; };
    // Only what elimination touches is cleared: each row from its first column to kReach past
    // the diagonal.
    for (int row = 0; row < n_; ++row) std::fill(&at(row, row_first_[row]), &at(row, row + kReach) + 1, 0.0);
    std::fill(scaled_.begin(), scaled_.end(), 0.0);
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
        double* scaled = scaled_.data() + 8 * i;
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
            at(row + 1, cd + b) = scaled[b] = -ratio * t.W;
            if (bonded) {
                at(row + 2, cd + b) = -t.T;
                at(row + 3, cd + b) = scaled[4 + b] = -ratio * t.U;
            } else {
                at(row + 3, cd + b) = t.T;  // no shear on the lower face either
            }
        }
    }

    // Gaussian elimination with partial pivoting, over the rows each column can reach (the
    // multipliers kept below the diagonal for solve_again). Row operations and exchanges span
    // a fixed kReach columns past the diagonal: beyond a row's last entry they meet zeros,
    // which change nothing, and so does the back substitution over them.
    double* x = x_.data();  // the right-hand side, zero past the last unknown
    std::copy(rhs, rhs + n_, x);
    if (!eliminate()) throw Error("singular layer system", "layers");
    back_substitute();
    std::copy(x, x + n_, rhs);
}

bool LayerSystem::eliminate() {
    double* a = a_.data();
    double* x = x_.data();
    int* p = pivot_.data();
    switch (n_) {  // one to seven layers
        case 2: return eliminate_fixed<2>(a, x, p);
        case 6: return eliminate_fixed<6>(a, x, p);
        case 10: return eliminate_fixed<10>(a, x, p);
        case 14: return eliminate_fixed<14>(a, x, p);
        case 18: return eliminate_fixed<18>(a, x, p);
        case 22: return eliminate_fixed<22>(a, x, p);
        case 26: return eliminate_fixed<26>(a, x, p);
        default:
            for (int j = 0; j < n_; ++j)
                if (!eliminate_column(a, stride(), x, p, j, column_last_[j])) return false;
            return true;
    }
}

void LayerSystem::back_substitute() {
    double* x = x_.data();
    for (int j = n_ - 1; j >= 0; --j) {
        const double* r = a_.data() + std::size_t(j) * stride() + j;
        // The farthest unknowns first: only the last subtraction waits for the one just solved,
        // so the rest overlaps the division before it.
        double s = x[j];
        for (int c = kReach; c >= 1; --c) s -= r[c] * x[j + c];
        x[j] = s / r[0];
    }
}

void LayerSystem::solve_again(double* rhs) {
    double* x = x_.data();
    std::copy(rhs, rhs + n_, x);
    for (int j = 0; j < n_; ++j) {
        if (pivot_[j] != j) std::swap(x[j], x[pivot_[j]]);
        for (int i = j + 1; i <= column_last_[j]; ++i) x[i] -= a_[std::size_t(i) * stride() + j] * x[j];
    }
    back_substitute();
    std::copy(x, x + n_, rhs);
}

// The factors satisfy U = M(n-1) P(n-1) ... M(0) P(0) A, each P an exchange and each M the
// multipliers of one column. A^T y = g: U^T z = g forwards (by rows of U, a fixed kReach wide:
// past a row's last entry they subtract zeros), then y = P(0) M(0)^T ... z.
void LayerSystem::solve_transposed(double* rhs) {
    double* x = x_.data();
    std::copy(rhs, rhs + n_, x);
    const std::size_t width = stride();
    for (int i = 0; i < n_; ++i) {
        const double* u = a_.data() + std::size_t(i) * width + i;
        const double z = x[i] / u[0];
        x[i] = z;
        for (int c = 1; c <= kReach; ++c) x[i + c] -= u[c] * z;
    }
    for (int j = n_ - 1; j >= 0; --j) {
        double s = x[j];
        for (int i = j + 1; i <= column_last_[j]; ++i) s -= a_[std::size_t(i) * width + j] * x[i];
        x[j] = s;
        if (pivot_[j] != j) std::swap(x[j], x[pivot_[j]]);
    }
    std::copy(x, x + n_, rhs);
}

void LayerSystem::modulus_derivative_times(int layer, const double* x, double* out) const {
    std::fill(out, out + n_, 0.0);
    const int count = int(layers_.size());
    // The ratio G(upper) / G(lower) grows with the upper layer's modulus and falls with the
    // lower's, both in proportion.
    const auto add = [&](int iface, double sign) {
        const double* scaled = scaled_.data() + 8 * iface;
        const int row = 2 + 4 * iface;
        const int cd = 4 * (iface + 1);
        const int solutions = iface + 2 == count ? 2 : 4;
        for (int b = 0; b < solutions; ++b) {
            out[row + 1] += sign * scaled[b] * x[cd + b];
            out[row + 3] += sign * scaled[4 + b] * x[cd + b];
        }
    };
    if (layer + 1 < count) add(layer, 1.0);
    if (layer > 0) add(layer - 1, -1.0);
}

}  // namespace terl::detail
