#pragma once
// Solve-only form of MATIN's Gauss-Jordan elimination with full pivoting, for the layer
// system of fixed order N. It chooses exactly the same pivots and does exactly the same
// arithmetic on every entry that can reach the solution, so the solution is the one MATIN
// leaves in rhs, bit for bit (up to the sign of a zero). It leaves out the work that only
// builds the inverse: the columns already pivoted, the final column interchanges, the row
// interchanges themselves (a renumbering does), and every update of a column whose
// pivot-row entry is exactly zero (most of this system is zero).
//
// The system is held by columns, so that a step updates a whole column, every row, with a
// few vector operations and no test per row. They run on two or four doubles at once, as
// the processor allows; the arithmetic per entry is the same in both cases, and so is the
// solution.

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "column_updates.hpp"

// Vector units of the processor that the elimination can use.
enum class VectorUnits { kSse2, kAvx2 };

// The widest units this processor has (looked up once).
VectorUnits widest_vector_units();

// Whether this processor has the units.
bool has_vector_units(VectorUnits units);

// The layer system of order N by columns: column c of the matrix (from 0) at columns[c], the
// right-hand side at columns[N]. Rows are padded with zeros to whole vectors of four.
template <int N>
struct LayerSystemColumns {
    static constexpr int kChunks = (N + 3) / 4;  // vectors of four rows in a column
    static constexpr int kRows = 4 * kChunks;
    static constexpr int kGroups = (N + 4) / 4;  // vectors of four columns in a row
    alignas(16) float columns[N + 1][kRows];
};

namespace layer_system_detail {

inline float largest_lane(__m128 m) {
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

// max(x, so_far) returns so_far when x is NaN, so NaN never enters a running maximum, as
// NaN never passes MATIN's comparison.
inline __m128 max_skipping_nan(__m128 x, __m128 so_far) { return _mm_max_ps(x, so_far); }

// Rows 4k .. 4k+3 as lanes.
inline __m128i row_numbers(int k) { return _mm_setr_epi32(4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3); }

// The elimination by columns. The rows stay where they are in memory: MATIN's row
// interchanges become a renumbering (row_at, position_of), and its search order is followed
// through the renumbering. A step changes only the columns where the pivot row holds a
// non-zero, and changes them over all rows at once; a row whose multiplier is zero gets
// exactly what it had. A step is split in two, choosing the pivot and updating, so that
// two systems can be solved side by side, the processor working on one while the other
// waits on its search.
template <int N, typename Units>
class ColumnElimination {
public:
    static constexpr int kChunks = LayerSystemColumns<N>::kChunks;
    static constexpr int kRows = LayerSystemColumns<N>::kRows;
    static_assert(N < 32, "the columns are kept as bits of one word");

    explicit ColumnElimination(LayerSystemColumns<N>& s) : x_(s.columns) {
        for (int r = 0; r < kRows; ++r) position_of_[r] = r;
        for (int r = 0; r < N; ++r) row_at_[r] = r;
        for (int k = 0; k < kChunks; ++k) {
            const __m128i in_system = _mm_cmplt_epi32(row_numbers(k), _mm_set1_epi32(N));
            active_rows_[k] = _mm_castsi128_ps(_mm_and_si128(in_system, _mm_set1_epi32(0x7fffffff)));
        }
        for (int c = 0; c < kRows; ++c) column_best_[c] = 0.0f;
        for (int c = 0; c < N; ++c) {
            __m128 big = _mm_setzero_ps();
#pragma GCC unroll 8
            for (int k = 0; k < kChunks; ++k) {
                big = max_skipping_nan(_mm_and_ps(_mm_load_ps(x_[c] + 4 * k), active_rows_[k]), big);
            }
            column_best_[c] = largest_lane(big);
        }
    }

    // The first half of a step: finds the pivot, interchanges the rows, takes the pivot
    // column as multipliers and normalises the pivot row. Returns false when MATIN must
    // take over (see solve_layer_system).
    bool choose_pivot() {
        int p;
        int q;
        if (!find_pivot(p, q)) return false;

        // Interchange rows p and q; the pivot row leaves the active rows, its column the
        // active columns.
        const int pivot_row = row_at_[p];
        const int other_row = row_at_[q];
        row_at_[p] = other_row;
        row_at_[q] = pivot_row;
        position_of_[other_row] = p;
        position_of_[pivot_row] = q;
        pivot_row_ = pivot_row;
        const __m128i leaving = _mm_set1_epi32(pivot_row);
#pragma GCC unroll 8
        for (int k = 0; k < kChunks; ++k) {
            const __m128 is_pivot_row = _mm_castsi128_ps(_mm_cmpeq_epi32(row_numbers(k), leaving));
            active_rows_[k] = _mm_andnot_ps(is_pivot_row, active_rows_[k]);
        }
        active_columns_ &= ~(std::uint32_t{1} << q);
        column_best_[q] = 0.0f;

        // The multipliers are the pivot column. Leaving out a column whose pivot-row entry
        // is zero is exact only while they are finite (0 times an infinity is NaN).
        int non_finite = 0;
#pragma GCC unroll 8
        for (int k = 0; k < kChunks; ++k) {
            const __m128 v = _mm_load_ps(x_[q] + 4 * k);
            non_finite |= non_finite_lanes(v);
            t_[k] = Units::widen(v);
        }
        if (non_finite != 0) return false;

        // The pivot row, normalised. Only its non-zero entries in the active columns and the
        // right-hand side change anything.
        double pivot = x_[q][pivot_row];
        // The division must stay double: rounded to float it equals a float division, but
        // that one is slow on a subnormal.
        asm("" : "+x"(pivot));
        const PivotRowLanes lanes =
            Units::template normalise_row<N + 1, kRows>(x_[0], pivot_row, pivot, normalised_, multiple_);
        changing_ = lanes.non_zero & (active_columns_ | kRightHandSide);
        return (lanes.non_finite & changing_) == 0;
    }

    // The second half: updates the changing columns, right-hand side last, and their largest
    // magnitudes; the pivot row takes its normalised entry instead.
    void update() {
        const int pivot_row = pivot_row_;
        for (std::uint32_t columns = changing_ & active_columns_; columns != 0; columns &= columns - 1) {
            const int c = std::countr_zero(columns);
            float* const column = x_[c];
            const double m = multiple_[c];
            __m128 big = _mm_setzero_ps();
#pragma GCC unroll 8
            for (int k = 0; k < kChunks; ++k) {
                const __m128 y = Units::subtract_multiple(column + 4 * k, t_[k], m);
                _mm_store_ps(column + 4 * k, y);
                big = max_skipping_nan(_mm_and_ps(y, active_rows_[k]), big);
            }
            column[pivot_row] = normalised_[c];
            column_best_[c] = largest_lane(big);
        }
        if ((changing_ & kRightHandSide) != 0) {
            float* const column = x_[N];
            const double m = multiple_[N];
#pragma GCC unroll 8
            for (int k = 0; k < kChunks; ++k) {
                _mm_store_ps(column + 4 * k, Units::subtract_multiple(column + 4 * k, t_[k], m));
            }
            column[pivot_row] = normalised_[N];
        }
    }

    void solution(float (&b)[N]) const {
        for (int r = 0; r < N; ++r) b[r] = x_[N][row_at_[r]];
    }

private:
    using Multipliers = typename Units::Multipliers;
    static constexpr int kRowSlots = (N + 8) / 8 * 8;  // the pivot row by column, in vectors of eight
    static constexpr std::uint32_t kRightHandSide = std::uint32_t{1} << N;

    // The pivot: the largest magnitude over the active rows and columns, in the first row
    // position holding it, in the first column of that row holding it (MATIN's search
    // order: rows ascending, columns ascending within a row, a strictly larger magnitude
    // replaces the best so far). Returns false when no magnitude is above zero or the
    // largest is infinite.
    bool find_pivot(int& p, int& q) const {
        __m128 top = _mm_load_ps(column_best_);
#pragma GCC unroll 8
        for (int k = 1; k < kChunks; ++k) top = _mm_max_ps(_mm_load_ps(column_best_ + 4 * k), top);
        const float best = largest_lane(top);
        if (!(best > 0.0f) || std::isinf(best)) return false;
        const __m128 target = _mm_set1_ps(best);
        std::uint32_t candidates = 0;
#pragma GCC unroll 8
        for (int k = 0; k < kChunks; ++k) {
            const int hits = _mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(column_best_ + 4 * k), target));
            candidates |= static_cast<std::uint32_t>(hits) << (4 * k);
        }
        p = N;
        q = 0;
        for (; candidates != 0; candidates &= candidates - 1) {
            const int c = std::countr_zero(candidates);
            std::uint32_t rows = 0;
#pragma GCC unroll 8
            for (int k = 0; k < kChunks; ++k) {
                const __m128 v = _mm_and_ps(_mm_load_ps(x_[c] + 4 * k), active_rows_[k]);
                rows |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpeq_ps(v, target))) << (4 * k);
            }
            for (; rows != 0; rows &= rows - 1) {
                const int position = position_of_[std::countr_zero(rows)];
                if (position < p) {
                    p = position;
                    q = c;
                }
            }
        }
        return true;
    }

    float (*x_)[kRows];
    // Largest magnitude over the active rows of each active column, zero for the others.
    alignas(16) float column_best_[kRows];
    int row_at_[N];             // row in memory at each of MATIN's row positions
    int position_of_[kRows];    // and the other way round
    __m128 active_rows_[kChunks];  // magnitude mask: all bits but the sign in an active row
    std::uint32_t active_columns_ = kRightHandSide - 1;

    // The step under way.
    int pivot_row_ = 0;
    Multipliers t_[kChunks];
    std::uint32_t changing_ = 0;  // columns whose pivot-row entry is not zero, active or the last
    alignas(32) float normalised_[kRowSlots];
    alignas(32) double multiple_[kRowSlots];
};

template <int N, typename Units>
inline bool solve_by_columns(LayerSystemColumns<N>& s, float (&solution)[N]) {
    ColumnElimination<N, Units> e(s);
    for (int step = 0; step < N; ++step) {
        if (!e.choose_pivot()) return false;
        e.update();
    }
    e.solution(solution);
    return true;
}

// Two systems side by side; sets solved[i] to what solving system i alone returns.
template <int N, typename Units>
inline void solve_two_by_columns(LayerSystemColumns<N>& s0, LayerSystemColumns<N>& s1,
                                 float (&solution0)[N], float (&solution1)[N], bool (&solved)[2]) {
    ColumnElimination<N, Units> e0(s0);
    ColumnElimination<N, Units> e1(s1);
    bool going0 = true;
    bool going1 = true;
    for (int step = 0; step < N; ++step) {
        going0 = going0 && e0.choose_pivot();
        going1 = going1 && e1.choose_pivot();
        if (going0) e0.update();
        if (going1) e1.update();
    }
    if (going0) e0.solution(solution0);
    if (going1) e1.solution(solution1);
    solved[0] = going0;
    solved[1] = going1;
}

// The elimination compiled for each kind of units: everything it calls is inlined (flatten),
// so the column operations get the entry point's units.
template <int N>
[[gnu::flatten]] bool solve_with_sse2(LayerSystemColumns<N>& s, float (&solution)[N]) {
    return solve_by_columns<N, Sse2Columns>(s, solution);
}

template <int N>
[[gnu::target("avx2,fma"), gnu::flatten]] bool solve_with_avx2(LayerSystemColumns<N>& s,
                                                           float (&solution)[N]) {
    return solve_by_columns<N, Avx2Columns>(s, solution);
}

template <int N>
[[gnu::flatten]] void solve_two_with_sse2(LayerSystemColumns<N>& s0, LayerSystemColumns<N>& s1,
                                          float (&solution0)[N], float (&solution1)[N],
                                          bool (&solved)[2]) {
    solve_two_by_columns<N, Sse2Columns>(s0, s1, solution0, solution1, solved);
}

template <int N>
[[gnu::target("avx2,fma"), gnu::flatten]] void solve_two_with_avx2(
    LayerSystemColumns<N>& s0, LayerSystemColumns<N>& s1, float (&solution0)[N],
    float (&solution1)[N], bool (&solved)[2]) {
    solve_two_by_columns<N, Avx2Columns>(s0, s1, solution0, solution1, solved);
}

}  // namespace layer_system_detail

// s: the system by columns, used up. On return true, solution holds the solution. Returns
// false when a pivot search finds no entry of non-zero magnitude (a singular matrix), or a
// pivot, a normalised pivot row or a pivot column holds an infinity or NaN; MATIN then
// behaves in its own way, and the caller must use MATIN for this system. units must be
// units this processor has.
template <int N>
bool solve_layer_system(LayerSystemColumns<N>& s, float (&solution)[N],
                        VectorUnits units = widest_vector_units()) {
    using namespace layer_system_detail;
    switch (units) {
        case VectorUnits::kAvx2: return solve_with_avx2(s, solution);
        case VectorUnits::kSse2: break;
    }
    return solve_with_sse2(s, solution);
}

// The same for a row-major matrix, a[r][c] for row r and column c (from 0), not changed;
// b: the right-hand side, replaced by the solution on return true and unchanged otherwise.
template <int N>
bool solve_layer_system(const float (&a)[N][N], float (&b)[N],
                        VectorUnits units = widest_vector_units()) {
    LayerSystemColumns<N> s{};
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) s.columns[c][r] = a[r][c];
        s.columns[N][r] = b[r];
    }
    float solution[N];
    if (!solve_layer_system(s, solution, units)) return false;
    for (int r = 0; r < N; ++r) b[r] = solution[r];
    return true;
}

// Two systems at once, each as solve_layer_system does it; sooner than one after the other.
// solved[i] is what solve_layer_system returns for system i.
template <int N>
void solve_two_layer_systems(LayerSystemColumns<N>& s0, LayerSystemColumns<N>& s1,
                             float (&solution0)[N], float (&solution1)[N], bool (&solved)[2],
                             VectorUnits units = widest_vector_units()) {
    using namespace layer_system_detail;
    switch (units) {
        case VectorUnits::kAvx2: solve_two_with_avx2(s0, s1, solution0, solution1, solved); return;
        case VectorUnits::kSse2: break;
    }
    solve_two_with_sse2(s0, s1, solution0, solution1, solved);
}
