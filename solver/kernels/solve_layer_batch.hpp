#pragma once
// Eight layer systems of one order solved at once with AVX-512 or AVX2, entry by entry:
// lane k of every entry belongs to system k. Systems of neighbouring quadrature points
// nearly always take the same pivots in the same order, so they can share every step: one
// search, one set of row and column operations for all eight, and no padding or sums
// across a vector.
//
// Each lane gets exactly the arithmetic of solve_layer_system, which is MATIN's, so each
// solution is the one MATIN gives (up to the sign of a zero: where a system's pivot-row
// entry is zero and another system's is not, it gets x - 0 t = x, as in MATIN, where
// solve_layer_system leaves x as it is). A system leaves the batch the moment it would take
// another pivot than most of the systems still in it, or meets what makes
// solve_layer_system give up (no non-zero pivot, an infinity or NaN in a pivot, pivot row or
// pivot column); from then on nothing of it is looked at, and it must be solved on its own.
// With SSE2 alone, and with the portable kernels, the batch solves no system: its systems
// are then solved two at a time.

#include <bit>
#include <cstdint>

#include "dispatch.hpp"
#include "instruction_set.hpp"
#include "quotient.hpp"
#include "pivot_order.hpp"
#include "solve_layer_system.hpp"

#if TERL_X86_KERNELS
#include <immintrin.h>
#endif

namespace terl::classic {

inline constexpr int kBatchSystems = 8;

// entries[c][r][k]: row r, column c (from 0) of system k; column N holds the right-hand
// sides.
template <int N>
struct LayerSystemBatch {
    alignas(32) float entries[N + 1][N][kBatchSystems];
};

namespace layer_batch_detail {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // see dispatch.hpp

#if TERL_X86_KERNELS

// Fewer systems than this going the same way are solved faster two at a time.
inline constexpr int kFewest = 3;

// The operations of the batch on eight systems at once, with AVX-512: the eight doubles of
// an entry in one register, lanes chosen by mask registers. Sets of systems are bits. The
// doubles are wrapped: the batch itself is compiled for AVX2, and some compilers refuse a
// bare 512-bit vector passed to or from a function compiled without AVX-512.
struct Avx512Lanes {
    struct Doubles {
        __m512d v;
    };

    [[gnu::target(TERL_TARGET_AVX512)]] static Doubles to_doubles(__m256 v) {
        return {layer_system_detail::Avx512WideColumns::to_doubles(v)};
    }
    [[gnu::target(TERL_TARGET_AVX512)]] static __m256 to_floats(Doubles v) {
        return layer_system_detail::Avx512WideColumns::to_floats(v.v);
    }
    // float(x - m t) in every lane, x given as floats.
    [[gnu::target(TERL_TARGET_AVX512)]] static __m256 subtract_multiple(__m256 x, Doubles m, Doubles t) {
        return to_floats({_mm512_fnmadd_pd(m.v, t.v, to_doubles(x).v)});
    }
    [[gnu::target(TERL_TARGET_AVX512)]] static Doubles reciprocals(const Doubles& v) { return {1.0 / v.v}; }
    // The pivot row's division by the rule of quotient.hpp, all eight lanes at once. Written
    // with the instruction set's own comparisons: GCC does the vector extensions' comparisons
    // of eight doubles a lane at a time here.
    [[gnu::target(TERL_TARGET_AVX512)]] static __m256 quotients(__m256 entries, const Doubles& pivots,
                                                                const Doubles& reciprocals) {
        const __m512d wide = to_doubles(entries).v;
        const __m512d product = _mm512_mul_pd(wide, reciprocals.v);
        const __m512d size = _mm512_abs_pd(product);
        const __mmask8 inside =
            (_mm512_cmp_pd_mask(size, _mm512_set1_pd(quotient_detail::kShortcutLowest), _CMP_GE_OQ) &
             _mm512_cmp_pd_mask(size, _mm512_set1_pd(quotient_detail::kShortcutHighest), _CMP_LE_OQ)) |
            _mm512_cmp_pd_mask(size, _mm512_setzero_pd(), _CMP_EQ_OQ);
        return to_floats({inside == 0xff ? product : _mm512_div_pd(wide, pivots.v)});
    }

    template <int kPredicate>
    [[gnu::target(TERL_TARGET_AVX512)]] static unsigned compare(__m256 a, __m256 b) {
        return _mm256_cmp_ps_mask(a, b, kPredicate);
    }
    // Where magnitude equals top, keys become the smaller of themselves and key.
    [[gnu::target(TERL_TARGET_AVX512)]] static __m256i lower_keys(__m256i keys, __m256 magnitude, __m256 top, int key) {
        const __mmask8 hit = _mm256_cmp_ps_mask(magnitude, top, _CMP_EQ_OQ);
        return _mm256_mask_min_epi32(keys, hit, keys, _mm256_set1_epi32(key));
    }
    [[gnu::target(TERL_TARGET_AVX512)]] static unsigned keys_equal(__m256i keys, int key) {
        return _mm256_cmpeq_epi32_mask(keys, _mm256_set1_epi32(key));
    }
};

// The same with AVX2 and FMA: the eight doubles in two registers, sets of systems from
// the sign bits of comparisons. The arithmetic per lane is the same.
struct Avx2Lanes {
    struct Doubles {
        __m256d low;
        __m256d high;
    };

    [[gnu::target(TERL_TARGET_AVX2)]] static Doubles to_doubles(__m256 v) {
        return {_mm256_cvtps_pd(_mm256_castps256_ps128(v)), _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))};
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static __m256 to_floats(Doubles v) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(v.low)), _mm256_cvtpd_ps(v.high), 1);
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static __m256 subtract_multiple(__m256 x, Doubles m, Doubles t) {
        const Doubles wide = to_doubles(x);
        return to_floats({_mm256_fnmadd_pd(m.low, t.low, wide.low), _mm256_fnmadd_pd(m.high, t.high, wide.high)});
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static Doubles reciprocals(const Doubles& v) {
        return {1.0 / v.low, 1.0 / v.high};
    }
    // The pivot row's division (quotient.hpp) on each half: eight doubles in one vector would
    // have their operations done a lane at a time without AVX-512. Each lane's quotient is the
    // same whichever lanes share its shortcut.
    [[gnu::target(TERL_TARGET_AVX2)]] static __m256 quotients(__m256 entries, const Doubles& pivots,
                                                              const Doubles& reciprocals) {
        __m128 low;
        __m128 high;
        classic::quotients(_mm256_castps256_ps128(entries), pivots.low, reciprocals.low, low);
        classic::quotients(_mm256_extractf128_ps(entries, 1), pivots.high, reciprocals.high, high);
        return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    }

    template <int kPredicate>
    [[gnu::target(TERL_TARGET_AVX2)]] static unsigned compare(__m256 a, __m256 b) {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(a, b, kPredicate)));
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static __m256i lower_keys(__m256i keys, __m256 magnitude, __m256 top, int key) {
        const __m256i hit = _mm256_castps_si256(_mm256_cmp_ps(magnitude, top, _CMP_EQ_OQ));
        return _mm256_blendv_epi8(keys, _mm256_min_epi32(keys, _mm256_set1_epi32(key)), hit);
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static unsigned keys_equal(__m256i keys, int key) {
        return static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(keys, _mm256_set1_epi32(key)))));
    }
};

// Magnitudes, the same with either kind of lanes.
[[gnu::target(TERL_TARGET_AVX2)]] inline __m256 magnitudes(__m256 v) {
    return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
}

// The systems holding a finite value, as bits.
template <typename Lanes>
[[gnu::target(TERL_TARGET_AVX2)]] inline unsigned finite_lanes(__m256 v) {
    return Lanes::template compare<_CMP_LT_OQ>(magnitudes(v), _mm256_set1_ps(__builtin_inff()));
}

template <int N, typename Lanes>
[[gnu::target(TERL_TARGET_AVX2)]] inline unsigned solve_batch(LayerSystemBatch<N>& s,
                                                       float (&solution)[kBatchSystems][N]) {
    static_assert(N < 32, "rows and columns are kept as bits of one word");
    using Doubles = typename Lanes::Doubles;
    constexpr std::uint32_t kAll = (std::uint32_t{1} << N) - 1;
    const __m256 zero = _mm256_setzero_ps();
    const auto entry = [&s](int c, int r) { return s.entries[c][r]; };

    RowOrder<N> order;
    std::uint32_t active_rows = kAll;
    std::uint32_t active_columns = kAll;
    unsigned in = 0xff;  // the systems still in the batch

    // Largest magnitude over the active rows of each active column. max(x, so_far) keeps
    // so_far when x is NaN, as MATIN's comparison never takes a NaN.
    __m256 best[N];
    for (int c = 0; c < N; ++c) {
        __m256 b = zero;
        for (int r = 0; r < N; ++r) b = _mm256_max_ps(magnitudes(_mm256_load_ps(entry(c, r))), b);
        best[c] = b;
    }

    Doubles t[N];  // the multipliers: the pivot column
    // Per row, what gives an entry's magnitude while the row is active, and zero after.
    __m256 magnitude_mask[N];
    for (int r = 0; r < N; ++r) magnitude_mask[r] = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    for (int step = 0; step < N; ++step) {
        // The largest magnitude of each system, above zero and finite.
        __m256 top = zero;
        for (std::uint32_t columns = active_columns; columns != 0; columns &= columns - 1) {
            top = _mm256_max_ps(best[std::countr_zero(columns)], top);
        }
        in &= Lanes::template compare<_CMP_GT_OQ>(top, zero) & finite_lanes<Lanes>(top);
        if (in == 0) return 0;

        // Where MATIN finds it in each system: the smallest search key holding it
        // (pivot_order.hpp). Where the systems part ways,
        // the batch goes on with the most of them (the first one's way on a tie), and the
        // others leave; with fewer than kFewest left, two at a time is faster, and the whole
        // batch gives up.
        __m256i first = _mm256_set1_epi32(RowOrder<N>::kNoKey);
        for (std::uint32_t columns = active_columns; columns != 0; columns &= columns - 1) {
            const int c = std::countr_zero(columns);
            if ((Lanes::template compare<_CMP_EQ_OQ>(best[c], top) & in) == 0) continue;
            for (std::uint32_t rows = active_rows; rows != 0; rows &= rows - 1) {
                const int r = std::countr_zero(rows);
                first = Lanes::lower_keys(first, magnitudes(_mm256_load_ps(entry(c, r))), top, order.search_key(r, c));
            }
        }
        alignas(32) int keys[kBatchSystems];
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys), first);
        int key = keys[std::countr_zero(in)];
        unsigned going = in & Lanes::keys_equal(first, key);
        if (going != in) {
            for (unsigned others = in & ~going; others != 0;) {
                const int other_key = keys[std::countr_zero(others)];
                const unsigned with = in & Lanes::keys_equal(first, other_key);
                if (std::popcount(with) > std::popcount(going)) {
                    going = with;
                    key = other_key;
                }
                others &= ~with;
            }
            if (std::popcount(going) < kFewest) return 0;
        }
        in = going;
        if (key == RowOrder<N>::kNoKey) return 0;  // found nowhere: cannot be, but never an index from it
        const int p = RowOrder<N>::position_of_key(key);
        const int q = RowOrder<N>::column_of_key(key);

        // The pivot column as multipliers, finite (leaving out a column whose pivot-row
        // entry is zero is exact only then).
        __m256 non_finite = zero;
        for (int r = 0; r < N; ++r) {
            const __m256 v = _mm256_load_ps(entry(q, r));
            non_finite = _mm256_or_ps(non_finite, _mm256_mul_ps(v, zero));
            t[r] = Lanes::to_doubles(v);
        }
        in &= Lanes::template compare<_CMP_ORD_Q>(non_finite, non_finite);
        if (in == 0) return 0;

        // Interchange rows p and q; the pivot row leaves the active rows, its column the
        // active columns.
        const int pivot_row = order.interchange(p, q);
        active_rows &= ~(std::uint32_t{1} << pivot_row);
        magnitude_mask[pivot_row] = zero;
        active_columns &= ~(std::uint32_t{1} << q);
        const Doubles pivots = t[pivot_row];
        const Doubles reciprocals = Lanes::reciprocals(pivots);

        // Every column where any system's pivot-row entry is not zero, right-hand sides last:
        // normalise that entry, subtract its multiple of the pivot column, and find the
        // column's largest magnitude anew.
        for (std::uint32_t columns = active_columns | (std::uint32_t{1} << N); columns != 0;
             columns &= columns - 1) {
            const int c = std::countr_zero(columns);
            float* const on_pivot_row = entry(c, pivot_row);
            const __m256 e = _mm256_load_ps(on_pivot_row);
            if ((Lanes::template compare<_CMP_NEQ_UQ>(e, zero) & in) == 0) continue;
            const __m256 normalised = Lanes::quotients(e, pivots, reciprocals);
            in &= finite_lanes<Lanes>(normalised);
            if (in == 0) return 0;
            // Every row, as MATIN does it (a zero multiplier leaves an entry as it is): no
            // test per row; the pivot row then takes its normalised entry. The largest
            // magnitude over the active rows is taken from the new entries on the way (the
            // other rows' magnitudes masked to zero) rather than read back afterwards, in three
            // running maxima so that no row waits for the one before (a NaN is skipped in
            // each, so the order does not matter).
            const Doubles m = Lanes::to_doubles(normalised);
            __m256 running[3] = {zero, zero, zero};
#pragma GCC unroll 32
            for (int r = 0; r < N; ++r) {
                float* const x = entry(c, r);
                const __m256 v = Lanes::subtract_multiple(_mm256_load_ps(x), m, t[r]);
                _mm256_store_ps(x, v);
                running[r % 3] = _mm256_max_ps(_mm256_and_ps(v, magnitude_mask[r]), running[r % 3]);
            }
            const __m256 b = _mm256_max_ps(_mm256_max_ps(running[0], running[1]), running[2]);
            _mm256_store_ps(on_pivot_row, normalised);
            if (c == N) break;
            best[c] = b;
        }
    }
    for (int k = 0; k < kBatchSystems; ++k) {
        for (int r = 0; r < N; ++r) solution[k][r] = s.entries[N][order.row_at[r]][k];
    }
    return in;
}

#endif  // TERL_X86_KERNELS

// The kernel: AVX-512 (on either number of rows) and AVX2 each with their lanes; with SSE2
// alone, or the portable kernels, no system is solved.
template <int N>
struct SolveBatch {
    template <InstructionSet kSet>
    static unsigned run([[maybe_unused]] LayerSystemBatch<N>& s,
                        [[maybe_unused]] float (&solution)[kBatchSystems][N]) {
#if TERL_X86_KERNELS
        if constexpr (kSet == InstructionSet::kAvx2) {
            return solve_batch<N, Avx2Lanes>(s, solution);
        } else if constexpr (kSet == InstructionSet::kAvx512 || kSet == InstructionSet::kAvx512Wide) {
            return solve_batch<N, Avx512Lanes>(s, solution);
        }
#endif
        return 0;
    }
};

#pragma GCC diagnostic pop

}  // namespace layer_batch_detail

// s: eight systems, used up. Returns the systems solved, as bits (bit k for system k);
// solution[k] holds the solution of each. The others left the batch and must be solved on
// their own. set: an instruction set this processor has; with SSE2 alone or the portable
// kernels no system is solved.
template <int N>
std::uint32_t solve_layer_batch(LayerSystemBatch<N>& s, float (&solution)[kBatchSystems][N],
                                InstructionSet set = preferred_instruction_set()) {
    return run_kernel<layer_batch_detail::SolveBatch<N>>(set, s, solution);
}

}  // namespace terl::classic
