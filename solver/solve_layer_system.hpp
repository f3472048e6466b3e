#pragma once
// Solve-only form of MATIN's Gauss-Jordan elimination with full pivoting, for the layer
// system of fixed order N. It chooses exactly the same pivots and does exactly the same
// arithmetic on every entry that can reach the solution, so the solution is the one MATIN
// leaves in rhs, bit for bit (up to the sign of a zero). It leaves out the work that only
// builds the inverse: the columns already pivoted, the final column interchanges, and
// every update whose multiplier is exactly zero (most of this system is zero).
//
// The row operations run on two or four doubles at once, as the processor allows; the
// arithmetic per entry is the same in both cases, and so is the solution.

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "row_updates.hpp"

// Vector units of the processor that the elimination can use.
enum class VectorUnits { kSse2, kAvx2 };

// The widest units this processor has (looked up once).
VectorUnits widest_vector_units();

// Whether this processor has the units.
bool has_vector_units(VectorUnits units);

namespace layer_system_detail {

// Working copy of the system. Each row holds its right-hand side at place 0 and, with n
// columns not yet pivoted, those columns packed at places 1 .. n, so that one vector update
// covers both. A pivoted column's place is taken by the last active one: one element moves
// per row and step. Rows are padded to whole vectors of four floats; the places after n
// hold leftovers, computed on but masked out or never used.
template <int N, typename Rows>
struct Elimination {
    static constexpr int kWidth = (N + 4) / 4 * 4;
    static_assert(N < 32, "the active rows are kept as bits of one word");
    static constexpr std::uint32_t kAllRows = (std::uint32_t{1} << N) - 1;

    alignas(16) float storage[N][kWidth];
    float slack[Rows::kOverRead + 1];  // read, never used, by the last row's last update
    alignas(32) double pivot_row[kWidth];  // normalised pivot row, by place
    // Largest magnitude in each of four lanes of each active row (NaN skipped); zero once
    // the row is pivoted.
    __m128 biggest[N];
    float* row[N];  // row interchanges swap these pointers
    int column[N + 1];  // matrix column at each place; the search breaks ties by it
    std::uint32_t active;  // bit r set: row r (and column r) not yet pivoted
};

inline float largest_lane(__m128 m) {
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

// One elimination step with n active columns (and rows); top holds the largest magnitude
// in each lane over the active rows, before and after. Returns false when no active entry
// has a non-zero magnitude, or when the normalised pivot row holds an infinity or NaN.
template <int N, typename Rows, int n>
inline bool eliminate_one(Elimination<N, Rows>& e, __m128& top) {
    constexpr std::uint32_t kAllRows = Elimination<N, Rows>::kAllRows;
    // Pivot search in MATIN's order: rows ascending, columns ascending within a row, only
    // a strictly larger magnitude replaces the best so far. So the pivot is the largest
    // magnitude, in the first row holding it, in the first column of that row holding it.
    const float best = largest_lane(top);
    if (!(best > 0.0f)) return false;
    const __m128 target = _mm_set1_ps(best);
    int p = 0;
    while (_mm_movemask_ps(_mm_cmpeq_ps(e.biggest[p], target)) == 0) ++p;
    int q = N;
    int place = -1;
    for (int c = 0; c < (n + 4) / 4; ++c) {
        const __m128 v = magnitude<1, n + 1>(_mm_load_ps(e.row[p] + 4 * c), c);
        for (int hits = _mm_movemask_ps(_mm_cmpeq_ps(v, target)); hits != 0; hits &= hits - 1) {
            const int k = 4 * c + std::countr_zero(static_cast<unsigned>(hits));
            if (e.column[k] < q) {
                q = e.column[k];
                place = k;
            }
        }
    }

    if (p != q) {
        std::swap(e.row[p], e.row[q]);
        e.biggest[p] = e.biggest[q];
    }
    e.biggest[q] = _mm_setzero_ps();
    const std::uint32_t active = e.active & ~(std::uint32_t{1} << q);
    e.active = active;
    e.column[place] = e.column[n];

    // Normalise the pivot row, right-hand side included, and keep it in double for the
    // updates. Skipping a zero multiplier is exact only while the pivot row is finite (0
    // times an infinity is NaN); otherwise MATIN must do the work. The pivoted column is
    // compacted away only after the updates: a vector read just after a scalar write to the
    // same place would stall.
    float* const pivot_row = e.row[q];
    if (!Rows::template normalise<n + 1>(pivot_row, e.pivot_row, pivot_row[place])) return false;
    pivot_row[place] = pivot_row[n];

    // The rows are independent of one another here; the active ones (the pivot row is no
    // longer among them) also bring their largest magnitudes up to date. The pivot column
    // holds 1 in the pivot row (NaN for an infinite pivot), so an updated row holds t - t = 0
    // there (NaN for an infinite t), which cannot change a largest magnitude.
    __m128 next_top = _mm_setzero_ps();
    for (std::uint32_t rows = active; rows != 0; rows &= rows - 1) {
        const int r = std::countr_zero(rows);
        float* const x = e.row[r];
        const float t = x[place];
        if (t == 0.0f) {
            // Subtracting a zero product changes nothing, and the column that leaves holds a
            // zero, so the row's largest magnitudes stand.
            x[place] = x[n];
            next_top = _mm_max_ps(e.biggest[r], next_top);
            continue;
        }
        const __m128 big = Rows::template subtract_multiple<n + 1, n>(x, e.pivot_row, t);
        x[place] = x[n];
        e.biggest[r] = big;
        next_top = _mm_max_ps(big, next_top);
    }
    const std::uint32_t pivoted_before = ~active & ~(std::uint32_t{1} << q) & kAllRows;
    for (std::uint32_t rows = pivoted_before; rows != 0; rows &= rows - 1) {
        float* const x = e.row[std::countr_zero(rows)];
        const float t = x[place];
        if (t != 0.0f) Rows::template subtract_multiple<n + 1, 0>(x, e.pivot_row, t);
        x[place] = x[n];
    }
    top = next_top;
    return true;
}

template <int N, typename Rows, int... S>
inline bool eliminate_all(Elimination<N, Rows>& e, __m128& top, std::integer_sequence<int, S...>) {
    return (eliminate_one<N, Rows, N - S>(e, top) && ...);
}

// The elimination on packed, padded rows (see Elimination).
template <int N, typename Rows>
inline bool solve_by_vector_elimination(const float (&a)[N][N], float (&b)[N]) {
    constexpr int kWidth = Elimination<N, Rows>::kWidth;
    Elimination<N, Rows> e;
    e.active = Elimination<N, Rows>::kAllRows;
    __m128 top = _mm_setzero_ps();
    for (int r = 0; r < N; ++r) {
        float* const x = e.storage[r];
        x[0] = b[r];
        for (int c = 0; c < N; ++c) x[c + 1] = a[r][c];
        for (int c = N + 1; c < kWidth; ++c) x[c] = 0.0f;
        e.row[r] = x;
        __m128 big = _mm_setzero_ps();
        for (int c = 0; c < kWidth / 4; ++c) {
            big = max_skipping_nan(magnitude<1, N + 1>(_mm_load_ps(x + 4 * c), c), big);
        }
        e.biggest[r] = big;
        top = _mm_max_ps(big, top);
        e.column[r + 1] = r;
    }
    if (!eliminate_all(e, top, std::make_integer_sequence<int, N>{})) return false;
    for (int r = 0; r < N; ++r) b[r] = e.row[r][0];
    return true;
}

// The elimination element by element, for small orders: there the vector form's fixed cost
// per step (a longer chain from the search to the updates) outweighs its savings. a is the
// working copy, in the matrix's own column order.
template <int N>
bool solve_by_scalar_elimination(float (&a)[N][N], float (&b)[N]) {
    int active[N];  // columns (and so rows) not yet pivoted, in ascending order
    int n_active = N;
    for (int k = 0; k < N; ++k) active[k] = k;

    for (int s = 0; s < N; ++s) {
        float best = 0.0f;
        int p = -1;
        int q = -1;
        int q_slot = -1;
        for (int jj = 0; jj < n_active; ++jj) {
            const float* row = a[active[jj]];
            for (int kk = 0; kk < n_active; ++kk) {
                const float v = std::fabs(row[active[kk]]);
                if (v > best) {  // false for NaN, as MATIN's comparison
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
                std::swap(a[p][c], a[q][c]);
            }
            std::swap(a[p][q], a[q][q]);  // the pivot itself moves to the diagonal
            std::swap(b[p], b[q]);
        }

        const double pivot = a[q][q];
        float* pivot_row = a[q];
        float non_finite = a[q][q] * 0.0f;  // NaN once an infinity or NaN was seen
        for (int kk = 0; kk < n_active; ++kk) {
            const int c = active[kk];
            pivot_row[c] = float(double(pivot_row[c]) / pivot);
            non_finite += pivot_row[c] * 0.0f;
        }
        b[q] = float(double(b[q]) / pivot);
        non_finite += b[q] * 0.0f;
        if (std::isnan(non_finite)) return false;  // see eliminate_one

        const double bq = b[q];
        for (int r = 0; r < N; ++r) {
            if (r == q) continue;
            const double t = a[r][q];
            if (t == 0.0) continue;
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

// The vector elimination compiled for each kind of units: everything it calls is inlined
// (flatten), so the row operations get the entry point's units.
template <int N>
[[gnu::flatten]] bool solve_with_sse2(const float (&a)[N][N], float (&b)[N]) {
    return solve_by_vector_elimination<N, Sse2Rows>(a, b);
}

template <int N>
[[gnu::target("avx2"), gnu::flatten]] bool solve_with_avx2(const float (&a)[N][N], float (&b)[N]) {
    return solve_by_vector_elimination<N, Avx2Rows>(a, b);
}

}  // namespace layer_system_detail

// a: the matrix, row-major, a[r][c] for row r and column c (0-based), not changed; b: the
// right-hand side. On return true, b holds the solution. Returns false, with b unchanged,
// when a pivot search finds no entry of non-zero magnitude (a singular matrix) or a pivot
// row holds an infinity or NaN; MATIN then behaves in its own way, and the caller must use
// MATIN for this system. units must be units this processor has.
template <int N>
bool solve_layer_system(const float (&a)[N][N], float (&b)[N],
                        VectorUnits units = widest_vector_units()) {
    using namespace layer_system_detail;
    if constexpr (N <= 6) {
        float work[N][N];
        float x[N];
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) work[r][c] = a[r][c];
            x[r] = b[r];
        }
        if (!solve_by_scalar_elimination(work, x)) return false;
        for (int r = 0; r < N; ++r) b[r] = x[r];
        return true;
    } else {
        switch (units) {
            case VectorUnits::kAvx2: return solve_with_avx2(a, b);
            case VectorUnits::kSse2: break;
        }
        return solve_with_sse2(a, b);
    }
}
