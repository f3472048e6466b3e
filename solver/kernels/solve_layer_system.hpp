#pragma once
// Solve-only form of MATIN's Gauss-Jordan elimination with full pivoting, for the layer
// system of fixed order N. It chooses exactly the same pivots and does exactly the same
// arithmetic on every entry that can reach the solution, so the solution is the one MATIN
// leaves in rhs, bit for bit (up to the sign of a zero). It leaves out the work that only
// builds the inverse: the columns already pivoted, the final column interchanges, the row
// interchanges themselves (a renumbering does), and the updates of the columns whose
// pivot-row entry is zero (most of this system is zero). Which entries can be non-zero is
// followed through the fill-in, without looking at the entries: a column left in whose
// pivot-row entry has become zero by cancellation gets x - 0 t = x, as in MATIN.
//
// The system is held by columns, so that a step updates a whole column, every row, with a
// few vector operations and no test per row. The elimination is written once; the
// operations and their width come from the instruction set (column_updates.hpp), and the
// arithmetic per entry is the same with each, and so is the solution.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "column_updates.hpp"
#include "dispatch.hpp"
#include "instruction_set.hpp"
#include "quotient.hpp"
#include "pivot_order.hpp"

namespace terl::classic {

// The layer system of order N by columns: column c of the matrix (from 0) at columns[c], the
// right-hand side at columns[N]. Rows are padded with zeros to a whole vector of eight.
template <int N>
struct LayerSystemColumns {
    static constexpr int kRows = (N + 7) / 8 * 8;
    alignas(32) float columns[N + 1][kRows];
};

namespace layer_system_detail {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // see dispatch.hpp

// The elimination by columns. The rows stay where they are in memory: MATIN's row
// interchanges become a renumbering (row_at, position_of), and its search order is followed
// through the renumbering. A step changes only the columns where the pivot row may hold a
// non-zero, and changes them over all rows at once; a row whose multiplier is zero gets
// exactly what it had. A step is split in two, choosing the pivot and updating, so that
// two systems can be solved side by side, the processor working on one while the other
// waits on its search.
template <int N, typename Ops>
class ColumnElimination {
public:
    static_assert(N < 32, "rows and columns are kept as bits of one word");

    explicit ColumnElimination(LayerSystemColumns<N>& s) : x_(s.columns) {
#pragma GCC unroll 8
        for (int k = 0; k < kChunks; ++k) active_[k] = Ops::row_mask(kRightHandSide - 1, k);
        for (int c = 0; c < N; ++c) {
            Floats big = Ops::zero();
#pragma GCC unroll 8
            for (int k = 0; k < kChunks; ++k) big = Ops::track(Ops::load(chunk(c, k)), active_[k], big);
            column_big_[c] = big;
        }
        Ops::template non_zero_pattern<N + 1, kRows>(x_, row_columns_);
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
        const int pivot_row = rows_.interchange(p, q);
        pivot_row_ = pivot_row;
        active_rows_ &= ~(std::uint32_t{1} << pivot_row);
        Ops::remove_row(active_, pivot_row);
        active_columns_ &= ~(std::uint32_t{1} << q);

        // The multipliers are the pivot column. Leaving out a column whose pivot-row entry
        // is zero is exact only while they are finite (0 times an infinity is NaN).
        Floats non_finite = Ops::zero();
#pragma GCC unroll 8
        for (int k = 0; k < kChunks; ++k) {
            const Floats v = Ops::load(chunk(q, k));
            non_finite = Ops::either(non_finite, Ops::times_zero(v));
            t_[k] = Ops::widen(v);
        }
        if (Ops::any_nan(non_finite)) return false;

        // Only the pivot row's non-zero entries in the active columns and the right-hand
        // side change anything; the rows with a multiplier may become non-zero there.
        pivot_ = x_[q][pivot_row];
        reciprocal_ = 1.0 / pivot_;
        changing_ = row_columns_[pivot_row] & (active_columns_ | kRightHandSide);
        Ops::template fill_in<kRows>(row_columns_, q, changing_);
        return true;
    }

    // The second half: normalises the pivot row's changing entries and updates their
    // columns, right-hand side last, and their largest magnitudes; the pivot row takes its
    // normalised entry. Returns false, as choose_pivot does, when a normalised entry is
    // infinite or NaN.
    bool update() {
        const int pivot_row = pivot_row_;
        // Local copies: the stores into the columns could alias the members, for all the
        // compiler knows.
        RowMask active[kChunks];
        Multipliers t[kChunks];
#pragma GCC unroll 8
        for (int k = 0; k < kChunks; ++k) {
            active[k] = active_[k];
            t[k] = t_[k];
        }
        Floats top = Ops::zero();
        updated_ = changing_ & active_columns_;
        for (std::uint32_t columns = updated_; columns != 0; columns &= columns - 1) {
            const int c = std::countr_zero(columns);
            float* const column = x_[c];
            float normalised;
            if (!normalise(column[pivot_row], normalised)) return false;
            const double m = normalised;
            Floats big;
#pragma GCC unroll 8
            for (int k = 0; k < kChunks; ++k) {
                const Floats y = Ops::subtract_multiple(column + kLanes * k, t[k], m);
                Ops::store(column + kLanes * k, y);
                big = k == 0 ? Ops::magnitudes(y, active[k]) : Ops::track(y, active[k], big);
            }
            column[pivot_row] = normalised;
            column_big_[c] = big;
            top = Ops::maximum(big, top);
        }
        updated_top_ = top;
        if ((changing_ & kRightHandSide) != 0) {
            float normalised;
            if (!normalise(x_[N][pivot_row], normalised)) return false;
            const double m = normalised;
#pragma GCC unroll 8
            for (int k = 0; k < kChunks; ++k) {
                Ops::store(chunk(N, k), Ops::subtract_multiple(chunk(N, k), t[k], m));
            }
            x_[N][pivot_row] = normalised;
        }
        return true;
    }

    void solution(float (&b)[N]) const {
        for (int r = 0; r < N; ++r) b[r] = x_[N][rows_.row_at[r]];
    }

private:
    using Floats = typename Ops::Floats;
    using Multipliers = typename Ops::Multipliers;
    using RowMask = typename Ops::RowMask;
    static constexpr int kLanes = Ops::kLanes;
    static constexpr int kChunks = (N + kLanes - 1) / kLanes;  // chunks of rows in a column
    static constexpr int kRows = LayerSystemColumns<N>::kRows;
    static constexpr std::uint32_t kRightHandSide = std::uint32_t{1} << N;
    static_assert(kChunks * kLanes <= kRows);

    float* chunk(int c, int k) const { return x_[c] + kLanes * k; }

    // entry / pivot, rounded as MATIN rounds it, into normalised; false when that is infinite
    // or NaN.
    bool normalise(float entry, float& normalised) const {
        quotients(entry, pivot_, reciprocal_, normalised);
        return std::isfinite(normalised);
    }

    // The pivot: the largest magnitude over the active rows and columns, at the smallest
    // search key holding it (MATIN's search order, pivot_order.hpp). Returns false when no
    // magnitude is above zero or the largest is infinite.
    bool find_pivot(int& p, int& q) const {
        // The columns the last update changed have their largest magnitudes together already;
        // the others, in two running maxima, so that the chain of comparisons is half as long.
        Floats top0 = updated_top_;
        Floats top1 = Ops::zero();
        for (std::uint32_t columns = active_columns_ & ~updated_; columns != 0;) {
            top0 = Ops::maximum(column_big_[std::countr_zero(columns)], top0);
            columns &= columns - 1;
            if (columns == 0) break;
            top1 = Ops::maximum(column_big_[std::countr_zero(columns)], top1);
            columns &= columns - 1;
        }
        const float best = Ops::largest(Ops::maximum(top0, top1));
        if (!usable_pivot_magnitude(best)) return false;
        int key = RowOrder<N>::kNoKey;
        for (std::uint32_t columns = active_columns_; columns != 0; columns &= columns - 1) {
            const int c = std::countr_zero(columns);
            if (Ops::equal_lanes(column_big_[c], best) == 0) continue;
            std::uint32_t rows = Ops::template rows_with_magnitude<N>(x_[c], best) & active_rows_;
            for (; rows != 0; rows &= rows - 1) key = std::min(key, rows_.search_key(std::countr_zero(rows), c));
        }
        if (key == RowOrder<N>::kNoKey) return false;  // found nowhere: cannot be, but never an index from it
        p = RowOrder<N>::position_of_key(key);
        q = RowOrder<N>::column_of_key(key);
        return true;
    }

    float (*x_)[kRows];
    // Largest magnitude over the active rows of each active column, lane by lane: the
    // largest of its lanes is needed only by the search.
    Floats column_big_[N];
    RowOrder<N> rows_;
    std::uint32_t active_columns_ = kRightHandSide - 1;
    std::uint32_t active_rows_ = kRightHandSide - 1;
    RowMask active_[kChunks];   // the active rows again, chunk by chunk
    // The columns (the right-hand side as column N) where each row may hold a non-zero, as
    // bits: every non-zero is there, and an entry that has become zero may still be.
    alignas(32) std::uint32_t row_columns_[kRows];

    // The step under way.
    int pivot_row_ = 0;
    double pivot_ = 0.0;
    double reciprocal_ = 0.0;  // 1 / pivot_ in double
    Multipliers t_[kChunks];
    std::uint32_t changing_ = 0;  // columns whose pivot-row entry may be non-zero, active or the last

    // The last update: the active columns it changed, and their largest magnitudes, lane by
    // lane.
    std::uint32_t updated_ = 0;
    Floats updated_top_ = Ops::zero();
};

// The kernels: one system, and two side by side.
template <int N>
struct SolveOne {
    template <InstructionSet kSet>
    static bool run(LayerSystemColumns<N>& s, float (&solution)[N]) {
        ColumnElimination<N, typename ColumnsFor<kSet>::type> e(s);
        for (int step = 0; step < N; ++step) {
            if (!e.choose_pivot() || !e.update()) return false;
        }
        e.solution(solution);
        return true;
    }
};

// Sets solved[i] to what solving system i alone returns.
template <int N>
struct SolveTwo {
    template <InstructionSet kSet>
    static void run(LayerSystemColumns<N>& s0, LayerSystemColumns<N>& s1, float (&solution0)[N],
                    float (&solution1)[N], bool (&solved)[2]) {
        ColumnElimination<N, typename ColumnsFor<kSet>::type> e0(s0);
        ColumnElimination<N, typename ColumnsFor<kSet>::type> e1(s1);
        bool going0 = true;
        bool going1 = true;
        for (int step = 0; step < N; ++step) {
            going0 = going0 && e0.choose_pivot();
            going1 = going1 && e1.choose_pivot();
            going0 = going0 && e0.update();
            going1 = going1 && e1.update();
        }
        if (going0) e0.solution(solution0);
        if (going1) e1.solution(solution1);
        solved[0] = going0;
        solved[1] = going1;
    }
};

#pragma GCC diagnostic pop

}  // namespace layer_system_detail

// s: the system by columns, used up. On return true, solution holds the solution. Returns
// false when a pivot search finds no entry of non-zero magnitude (a singular matrix), or a
// pivot, a normalised pivot row or a pivot column holds an infinity or NaN; MATIN then
// behaves in its own way, and the caller must use MATIN for this system. set must be an
// instruction set this processor has.
template <int N>
bool solve_layer_system(LayerSystemColumns<N>& s, float (&solution)[N],
                        InstructionSet set = preferred_instruction_set()) {
    return run_kernel<layer_system_detail::SolveOne<N>>(set, s, solution);
}

// The same for a row-major matrix, a[r][c] for row r and column c (from 0), not changed;
// b: the right-hand side, replaced by the solution on return true and unchanged otherwise.
template <int N>
bool solve_layer_system(const float (&a)[N][N], float (&b)[N],
                        InstructionSet set = preferred_instruction_set()) {
    LayerSystemColumns<N> s{};
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) s.columns[c][r] = a[r][c];
        s.columns[N][r] = b[r];
    }
    float solution[N];
    if (!solve_layer_system(s, solution, set)) return false;
    for (int r = 0; r < N; ++r) b[r] = solution[r];
    return true;
}

// Two systems at once, each as solve_layer_system does it; faster than one after the other.
// solved[i] is what solve_layer_system returns for system i.
template <int N>
void solve_two_layer_systems(LayerSystemColumns<N>& s0, LayerSystemColumns<N>& s1,
                             float (&solution0)[N], float (&solution1)[N], bool (&solved)[2],
                             InstructionSet set = preferred_instruction_set()) {
    run_kernel<layer_system_detail::SolveTwo<N>>(set, s0, s1, solution0, solution1, solved);
}

}  // namespace terl::classic
