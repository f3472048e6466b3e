#pragma once
// Eight layer systems of one order solved at once with AVX-512, entry by entry: lane k of
// every entry belongs to system k. Systems of neighbouring quadrature points nearly always
// take the same pivots in the same order, so they can share every step: one search, one
// set of row and column operations for all eight, and no padding or sums across a vector.
//
// Each lane gets exactly the arithmetic of solve_layer_system, which is MATIN's, so each
// solution is the one MATIN gives (up to the sign of a zero: where a system's pivot-row
// entry is zero and another system's is not, it gets x - 0 t = x, as in MATIN, where
// solve_layer_system leaves x as it is). A system leaves the batch the moment it would take
// another pivot than the first system still in it, or meets what makes solve_layer_system
// give up (no non-zero pivot, an infinity or NaN in a pivot, pivot row or pivot column);
// from then on nothing of it is looked at, and it must be solved on its own.

#include <immintrin.h>

#include <bit>
#include <climits>
#include <cstdint>

#include "solve_layer_system.hpp"

inline constexpr int kBatchSystems = 8;

// entries[c][r][k]: row r, column c (from 0) of system k; column N holds the right-hand
// sides.
template <int N>
struct LayerSystemBatch {
    alignas(32) float entries[N + 1][N][kBatchSystems];
};

namespace layer_batch_detail {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::target(TERL_AVX512)]] inline __m256 magnitudes(__m256 v) {
    return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
}
using layer_system_detail::Avx512WideColumns;
[[gnu::target(TERL_AVX512)]] inline __m512d to_doubles(__m256 v) { return Avx512WideColumns::to_doubles(v); }
[[gnu::target(TERL_AVX512)]] inline __m256 to_floats(__m512d v) { return Avx512WideColumns::to_floats(v); }

// float(double(entry) / pivot) in every lane: through the reciprocal where that rounds the
// same in every lane (see quotient_as_float; a zero entry gives the same zero either way),
// otherwise the division itself.
[[gnu::target(TERL_AVX512)]] inline __m256 quotients(__m256 entries, __m512d pivots, __m512d reciprocals) {
    const __m512d wide = to_doubles(entries);
    const __m512d product = _mm512_mul_pd(wide, reciprocals);
    const __m512d size = _mm512_abs_pd(product);
    const __mmask8 inside =
        _mm512_cmp_pd_mask(size, _mm512_set1_pd(layer_system_detail::kShortcutLowest), _CMP_GE_OQ) &
        _mm512_cmp_pd_mask(size, _mm512_set1_pd(layer_system_detail::kShortcutHighest), _CMP_LE_OQ);
    const __mmask8 zero = _mm512_cmp_pd_mask(size, _mm512_setzero_pd(), _CMP_EQ_OQ);
    if ((inside | zero) == 0xff) return to_floats(product);
    return to_floats(_mm512_div_pd(wide, pivots));
}

// Lanes holding a finite value, as bits.
[[gnu::target(TERL_AVX512)]] inline __mmask8 finite_lanes(__m256 v) {
    return _mm256_cmp_ps_mask(magnitudes(v), _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ);
}

template <int N>
[[gnu::target(TERL_AVX512), gnu::flatten]] __mmask8 solve_batch(LayerSystemBatch<N>& s,
                                                                float (&solution)[kBatchSystems][N]) {
    static_assert(N < 32, "rows and columns are kept as bits of one word");
    constexpr std::uint32_t kAll = (std::uint32_t{1} << N) - 1;
    const __m256 zero = _mm256_setzero_ps();
    const auto entry = [&s](int c, int r) { return s.entries[c][r]; };

    int row_at[N];       // row in memory at each of MATIN's row positions
    int position_of[N];  // and the other way round
    for (int r = 0; r < N; ++r) row_at[r] = position_of[r] = r;
    std::uint32_t active_rows = kAll;
    std::uint32_t active_columns = kAll;
    __mmask8 in = 0xff;  // the systems still in the batch

    // Largest magnitude over the active rows of each active column. max(x, so_far) keeps
    // so_far when x is NaN, as MATIN's comparison never takes a NaN.
    __m256 best[N];
    for (int c = 0; c < N; ++c) {
        __m256 b = zero;
        for (int r = 0; r < N; ++r) b = _mm256_max_ps(magnitudes(_mm256_load_ps(entry(c, r))), b);
        best[c] = b;
    }

    __m512d t[N];  // the multipliers: the pivot column
    for (int step = 0; step < N; ++step) {
        // The largest magnitude of each system, above zero and finite.
        __m256 top = zero;
        for (std::uint32_t columns = active_columns; columns != 0; columns &= columns - 1) {
            top = _mm256_max_ps(best[std::countr_zero(columns)], top);
        }
        in &= _mm256_cmp_ps_mask(top, zero, _CMP_GT_OQ) & finite_lanes(top);
        if (in == 0) return 0;

        // Where MATIN finds it in each system: the first row position holding it, the first
        // column within that row, as position * 32 + column. The systems that find it
        // elsewhere than the first one leave.
        __m256i first = _mm256_set1_epi32(INT_MAX);
        for (std::uint32_t columns = active_columns; columns != 0; columns &= columns - 1) {
            const int c = std::countr_zero(columns);
            if (_mm256_mask_cmp_ps_mask(in, best[c], top, _CMP_EQ_OQ) == 0) continue;
            for (std::uint32_t rows = active_rows; rows != 0; rows &= rows - 1) {
                const int r = std::countr_zero(rows);
                const __mmask8 hit =
                    _mm256_cmp_ps_mask(magnitudes(_mm256_load_ps(entry(c, r))), top, _CMP_EQ_OQ);
                first = _mm256_mask_min_epi32(first, hit, first, _mm256_set1_epi32(position_of[r] * 32 + c));
            }
        }
        alignas(32) int keys[kBatchSystems];
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys), first);
        const int key = keys[std::countr_zero(static_cast<unsigned>(in))];
        in &= _mm256_cmpeq_epi32_mask(first, _mm256_set1_epi32(key));
        if (key == INT_MAX) return 0;  // found nowhere: cannot be, but never an index from it
        const int p = key >> 5;
        const int q = key & 31;

        // The pivot column as multipliers, finite (leaving out a column whose pivot-row
        // entry is zero is exact only then).
        __m256 non_finite = zero;
        for (int r = 0; r < N; ++r) {
            const __m256 v = _mm256_load_ps(entry(q, r));
            non_finite = _mm256_or_ps(non_finite, _mm256_mul_ps(v, zero));
            t[r] = to_doubles(v);
        }
        in &= _mm256_cmp_ps_mask(non_finite, non_finite, _CMP_ORD_Q);
        if (in == 0) return 0;

        // Interchange rows p and q; the pivot row leaves the active rows, its column the
        // active columns.
        const int pivot_row = row_at[p];
        const int other_row = row_at[q];
        row_at[p] = other_row;
        row_at[q] = pivot_row;
        position_of[other_row] = p;
        position_of[pivot_row] = q;
        active_rows &= ~(std::uint32_t{1} << pivot_row);
        active_columns &= ~(std::uint32_t{1} << q);
        const __m512d pivots = t[pivot_row];
        const __m512d reciprocals = _mm512_div_pd(_mm512_set1_pd(1.0), pivots);

        // Every column where any system's pivot-row entry is not zero, right-hand sides last:
        // normalise that entry, subtract its multiple of the pivot column, and find the
        // column's largest magnitude anew.
        for (std::uint32_t columns = active_columns | (std::uint32_t{1} << N); columns != 0;
             columns &= columns - 1) {
            const int c = std::countr_zero(columns);
            float* const on_pivot_row = entry(c, pivot_row);
            const __m256 e = _mm256_load_ps(on_pivot_row);
            if (_mm256_mask_cmp_ps_mask(in, e, zero, _CMP_NEQ_UQ) == 0) continue;
            const __m256 normalised = quotients(e, pivots, reciprocals);
            in &= finite_lanes(normalised);
            if (in == 0) return 0;
            // Every row, as MATIN does it (a zero multiplier leaves an entry as it is): no
            // test per row; the pivot row then takes its normalised entry.
            const __m512d m = to_doubles(normalised);
#pragma GCC unroll 32
            for (int r = 0; r < N; ++r) {
                float* const x = entry(c, r);
                _mm256_store_ps(x, to_floats(_mm512_fnmadd_pd(m, t[r], to_doubles(_mm256_load_ps(x)))));
            }
            _mm256_store_ps(on_pivot_row, normalised);
            if (c == N) break;
            __m256 b = zero;
            for (std::uint32_t rows = active_rows; rows != 0; rows &= rows - 1) {
                b = _mm256_max_ps(magnitudes(_mm256_load_ps(entry(c, std::countr_zero(rows)))), b);
            }
            best[c] = b;
        }
    }
    for (int k = 0; k < kBatchSystems; ++k) {
        for (int r = 0; r < N; ++r) solution[k][r] = s.entries[N][row_at[r]][k];
    }
    return in;
}

#pragma GCC diagnostic pop

}  // namespace layer_batch_detail

// s: eight systems, used up. Returns the systems solved, as bits (bit k for system k);
// solution[k] holds the solution of each. The others left the batch and must be solved on
// their own. Only for processors with AVX-512 (has_vector_units(kAvx512)).
template <int N>
std::uint32_t solve_layer_batch(LayerSystemBatch<N>& s, float (&solution)[kBatchSystems][N]) {
    return layer_batch_detail::solve_batch(s, solution);
}
