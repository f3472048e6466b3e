#pragma once
// Solve-only form of MATIN's Gauss-Jordan elimination with full pivoting, for the layer
// system of fixed order N. It chooses exactly the same pivots and does exactly the same
// arithmetic on every entry that can reach the solution, so the solution is the one MATIN
// leaves in rhs, bit for bit (up to the sign of a zero). It leaves out the work that only
// builds the inverse: the columns already pivoted, the final column interchanges, and
// every update whose multiplier is exactly zero (most of this system is zero).

#include <cmath>

// a: the matrix, row-major, a[r][c] for row r and column c (0-based); b: the right-hand side.
// On return true, b holds the solution and a is scratch. Returns false, with a and b
// meaningless, when a pivot search finds no entry of non-zero magnitude (a singular matrix);
// MATIN then behaves in its own way, and the caller must use MATIN for this system.
template <int N>
bool solve_layer_system(float (&a)[N][N], float (&b)[N]) {
    int active[N];  // columns (and so rows) not yet pivoted, in ascending order
    int n_active = N;
    for (int k = 0; k < N; ++k) active[k] = k;

    for (int s = 0; s < N; ++s) {
        // Pivot search in MATIN's order: rows ascending, columns ascending within a row,
        // only a strictly larger magnitude replaces the best so far.
        float best = 0.0f;
        int p = -1;
        int q = -1;
        int q_slot = -1;
        for (int jj = 0; jj < n_active; ++jj) {
            const float* row = a[active[jj]];
            for (int kk = 0; kk < n_active; ++kk) {
                const float v = std::fabs(row[active[kk]]);
                if (v > best) {
                    best = v;
                    p = active[jj];
                    q = active[kk];
                    q_slot = kk;
                }
            }
        }
        if (p < 0) return false;

        for (int kk = q_slot; kk + 1 < n_active; ++kk) active[kk] = active[kk + 1];
        --n_active;

        if (p != q) {
            for (int kk = 0; kk < n_active; ++kk) {
                const int c = active[kk];
                const float t = a[p][c];
                a[p][c] = a[q][c];
                a[q][c] = t;
            }
            const float t = a[p][q];  // the pivot itself moves to the diagonal
            a[p][q] = a[q][q];
            a[q][q] = t;
            const float tb = b[p];
            b[p] = b[q];
            b[q] = tb;
        }

        const double pivot = a[q][q];
        float* pivot_row = a[q];
        for (int kk = 0; kk < n_active; ++kk) {
            const int c = active[kk];
            pivot_row[c] = float(double(pivot_row[c]) / pivot);
        }
        b[q] = float(double(b[q]) / pivot);

        const double bq = b[q];
        for (int r = 0; r < N; ++r) {
            if (r == q) continue;
            const double t = a[r][q];
            if (t == 0.0) continue;  // subtracting a zero product changes nothing
            float* row = a[r];
            for (int kk = 0; kk < n_active; ++kk) {
                const int c = active[kk];
                row[c] = float(double(row[c]) - double(pivot_row[c]) * t);
            }
            b[r] = float(double(b[r]) - bq * t);
        }
    }
    return true;
}
