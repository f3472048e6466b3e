#include "scaled_layer_constants.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kMaxOrder = 4 * kSolverLayers - 2;

// One kernel's coefficients of alpha, gamma (the part referred to the bottom face) and beta,
// delta (the part referred to the top face) at one depth of one layer.
struct KernelRow {
    double alpha, beta, gamma, delta;
};

// Where a depth lies in a layer: eg = exp(sb), ed = exp(-st).
struct LocalDepth {
    double sb, eg, st, ed;
};

// The four kernels of the conditions: vertical stress, shear stress, and the vertical and radial
// displacements (the last two before the factor (1 + nu)/E).
struct LayerKernels {
    KernelRow vertical, shear, vertical_disp, radial_disp;
};

LayerKernels layer_kernels(double m, double nu, const LocalDepth& at) {
    const double eg = at.eg, ed = at.ed, sb = at.sb, st = at.st;
    return {
        {m * eg, m * ed, (sb - 1.0 + 2.0 * nu) * eg, (st + 1.0 - 2.0 * nu) * ed},
        {m * eg, -m * ed, (sb + 2.0 * nu) * eg, -(st - 2.0 * nu) * ed},
        {m * eg, -m * ed, (sb - 2.0 + 4.0 * nu) * eg, -(st + 2.0 - 4.0 * nu) * ed},
        {m * eg, m * ed, (sb + 1.0) * eg, (st - 1.0) * ed},
    };
}

// Columns of layer j's unknowns (from 0); the bottom layer has only beta and delta.
struct Columns {
    int alpha, beta, gamma, delta;  // -1: no such unknown
};

Columns columns_of(int j, int NL) {
    if (j < NL - 1) return {4 * j, 4 * j + 1, 4 * j + 2, 4 * j + 3};
    return {-1, 4 * j, -1, 4 * j + 1};
}

void put(double (&a)[kMaxOrder][kMaxOrder], int row, const Columns& c, const KernelRow& k,
         double factor) {
    if (c.alpha >= 0) a[row][c.alpha] += factor * k.alpha;
    if (c.gamma >= 0) a[row][c.gamma] += factor * k.gamma;
    a[row][c.beta] += factor * k.beta;
    a[row][c.delta] += factor * k.delta;
}

// Layer j at its own top face and at its own bottom face.
LocalDepth at_top(double m, const LayerStack& s, int j) {
    if (j == s.NL - 1) return {0.0, 0.0, 0.0, 1.0};
    const double sb = -m * (s.bottom[j] - s.top[j]);
    return {sb, std::exp(sb), 0.0, 1.0};
}

LocalDepth at_bottom(double m, const LayerStack& s, int j) {
    const double st = m * (s.bottom[j] - s.top[j]);
    return {0.0, 1.0, st, std::exp(-st)};
}

}  // namespace

LayerStack layer_stack(const int& NL, const LayerTable& E, const LayerTable& PR,
                       const LayerTable& H, const float& RADIUS) {
    LayerStack s;
    s.NL = NL;
    double depth = 0.0;
    for (int j = 0; j < NL; ++j) {
        s.top[j] = depth / double(RADIUS);
        s.nu[j] = PR(j + 1);
        if (j < NL - 1) {
            depth += double(H(j + 1));
            s.bottom[j] = depth / double(RADIUS);
            s.ratio[j] = double(E(j + 1)) * (1.0 + double(PR(j + 2))) /
                         (double(E(j + 2)) * (1.0 + double(PR(j + 1))));
        }
    }
    return s;
}

bool scaled_layer_constants(double m, const LayerStack& s, ScaledConstants& out) {
    const int NL = s.NL;
    const int n = 4 * NL - 2;
    double a[kMaxOrder][kMaxOrder] = {};
    double rhs[kMaxOrder] = {};

    // Surface: m times the vertical stress kernel is 1, the shear kernel 0.
    const LayerKernels surface = layer_kernels(m, s.nu[0], at_top(m, s, 0));
    put(a, 0, columns_of(0, NL), surface.vertical, m);
    put(a, 1, columns_of(0, NL), surface.shear, 1.0);
    rhs[0] = 1.0;

    // Interface i between layers i and i + 1: the upper layer's kernels at its bottom face
    // minus the lower layer's at its top face, the displacements scaled by the ratio.
    for (int i = 0; i < NL - 1; ++i) {
        const LayerKernels up = layer_kernels(m, s.nu[i], at_bottom(m, s, i));
        const LayerKernels low = layer_kernels(m, s.nu[i + 1], at_top(m, s, i + 1));
        const Columns cu = columns_of(i, NL);
        const Columns cl = columns_of(i + 1, NL);
        const int r = 2 + 4 * i;
        const double ratio = s.ratio[i];
        put(a, r, cu, up.vertical, 1.0);
        put(a, r, cl, low.vertical, -1.0);
        put(a, r + 1, cu, up.shear, 1.0);
        put(a, r + 1, cl, low.shear, -1.0);
        put(a, r + 2, cu, up.vertical_disp, 1.0);
        put(a, r + 2, cl, low.vertical_disp, -ratio);
        put(a, r + 3, cu, up.radial_disp, 1.0);
        put(a, r + 3, cl, low.radial_disp, -ratio);
    }

    // Elimination with partial pivoting, then back substitution. Each row reaches at most
    // kBand columns to either side of the diagonal, so with row exchanges the multipliers stay
    // within kBand rows below it and the rows of U within 2 kBand columns to its right.
    constexpr int kBand = 5;
    for (int col = 0; col < n; ++col) {
        const int last_row = std::min(n - 1, col + kBand);
        const int last_col = std::min(n - 1, col + 2 * kBand);
        int p = col;
        for (int r = col + 1; r <= last_row; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[p][col])) p = r;
        }
        if (a[p][col] == 0.0) return false;
        if (p != col) {
            for (int c = col; c <= last_col; ++c) std::swap(a[p][c], a[col][c]);
            std::swap(rhs[p], rhs[col]);
        }
        for (int r = col + 1; r <= last_row; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c <= last_col; ++c) a[r][c] -= f * a[col][c];
            rhs[r] -= f * rhs[col];
        }
    }
    double x[kMaxOrder];
    for (int r = n - 1; r >= 0; --r) {
        double sum = rhs[r];
        const int last_col = std::min(n - 1, r + 2 * kBand);
        for (int c = r + 1; c <= last_col; ++c) sum -= a[r][c] * x[c];
        x[r] = sum / a[r][r];
        if (!std::isfinite(x[r])) return false;
    }

    for (int j = 0; j < NL; ++j) {
        const Columns c = columns_of(j, NL);
        out.alpha[j] = c.alpha >= 0 ? x[c.alpha] : 0.0;
        out.gamma[j] = c.gamma >= 0 ? x[c.gamma] : 0.0;
        out.beta[j] = x[c.beta];
        out.delta[j] = x[c.delta];
    }
    return true;
}
