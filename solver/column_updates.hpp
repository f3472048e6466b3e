#pragma once
// The operations of the layer system's elimination by columns, for each kind of vector
// units: normalising the pivot row, read across the columns, and subtracting a multiple of
// the pivot column from a column, four entries at a time. Every entry is computed in double
// and rounded to float once, the same arithmetic whatever the units.
//
// Each function carries the target of its units; it is meant to be inlined into an entry
// point with that target (see solve_layer_system.hpp).

#include <immintrin.h>

#include <cstdint>

namespace layer_system_detail {

// Lanes holding an infinity or NaN, as bits; read off the exponent, so that no arithmetic
// meets a subnormal (which can cost a hundred cycles).
inline int non_finite_lanes(__m128 x) {
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    const __m128i bits = _mm_and_si128(_mm_castps_si128(x), exponent);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, exponent)));
}

// What normalising the pivot row found, as bits by column.
struct PivotRowLanes {
    std::uint32_t non_zero;    // entries other than zero before normalising
    std::uint32_t non_finite;  // infinities and NaN after
};

// Two pairs of doubles.
struct Sse2Columns {
    struct Multipliers {
        __m128d lo, hi;
    };

    static Multipliers widen(__m128 t) { return {_mm_cvtps_pd(t), _mm_cvtps_pd(_mm_movehl_ps(t, t))}; }

    // float(double(x) - m * t) for the four entries at x.
    static __m128 subtract_multiple(const float* x, const Multipliers& t, double m) {
        const __m128d mm = _mm_set1_pd(m);
        const __m128 v = _mm_load_ps(x);
        const __m128d lo = _mm_sub_pd(_mm_cvtps_pd(v), _mm_mul_pd(mm, t.lo));
        const __m128d hi = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_mul_pd(mm, t.hi));
        return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    }

    // For the entries of row in columns 0 .. kCount-1 (kStride floats apart from first):
    // normalised = float(double(entry) / pivot), and multiple the same in double. Both
    // arrays hold whole vectors of eight.
    template <int kCount, int kStride>
    static PivotRowLanes normalise_row(const float* first, int row, double pivot, float* normalised,
                                       double* multiple) {
        PivotRowLanes lanes{0, 0};
        const __m128d pv = _mm_set1_pd(pivot);
        for (int g = 0; g < (kCount + 3) / 4; ++g) {
            float entry[4];
            for (int j = 0; j < 4; ++j) {
                const int c = 4 * g + j;
                entry[j] = c < kCount ? first[c * kStride + row] : 0.0f;
            }
            const __m128 v = _mm_setr_ps(entry[0], entry[1], entry[2], entry[3]);
            const int non_zero = _mm_movemask_ps(_mm_cmpneq_ps(v, _mm_setzero_ps()));
            const __m128d lo = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(v), pv)));
            const __m128d hi =
                _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), pv)));
            const __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
            _mm_storeu_ps(normalised + 4 * g, y);
            _mm_storeu_pd(multiple + 4 * g, lo);
            _mm_storeu_pd(multiple + 4 * g + 2, hi);
            lanes.non_zero |= static_cast<std::uint32_t>(non_zero) << (4 * g);
            lanes.non_finite |= static_cast<std::uint32_t>(non_finite_lanes(y)) << (4 * g);
        }
        return lanes;
    }
};

// Four doubles; the subtraction of an exact product fused into one rounding, which is the
// rounding of the separate subtraction (a float times a float is exact in double).
struct Avx2Columns {
    struct Multipliers {
        __m256d v;
    };

    [[gnu::target("avx2,fma")]] static Multipliers widen(__m128 t) { return {_mm256_cvtps_pd(t)}; }

    [[gnu::target("avx2,fma")]] static __m128 subtract_multiple(const float* x, const Multipliers& t,
                                                                double m) {
        return _mm256_cvtpd_ps(_mm256_fnmadd_pd(_mm256_set1_pd(m), t.v, _mm256_cvtps_pd(_mm_load_ps(x))));
    }

    template <int kCount, int kStride>
    [[gnu::target("avx2,fma")]] static PivotRowLanes normalise_row(const float* first, int row,
                                                                   double pivot, float* normalised,
                                                                   double* multiple) {
        PivotRowLanes lanes{0, 0};
        const __m256d pv = _mm256_set1_pd(pivot);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        for (int g = 0; g < (kCount + 7) / 8; ++g) {
            const __m256i column = _mm256_add_epi32(lane, _mm256_set1_epi32(8 * g));
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(column, _mm256_set1_epi32(kStride)),
                                                   _mm256_set1_epi32(row));
            const __m256 in_system = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(kCount), column));
            const __m256 v = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), first, index, in_system, 4);
            const int non_zero = _mm256_movemask_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_NEQ_UQ));
            lanes.non_zero |= static_cast<std::uint32_t>(non_zero) << (8 * g);
            for (int h = 0; h < 2; ++h) {
                const __m128 half = h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1);
                const __m128 y = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtps_pd(half), pv));
                _mm_store_ps(normalised + 8 * g + 4 * h, y);
                _mm256_store_pd(multiple + 8 * g + 4 * h, _mm256_cvtps_pd(y));
                lanes.non_finite |= static_cast<std::uint32_t>(non_finite_lanes(y)) << (8 * g + 4 * h);
            }
        }
        return lanes;
    }
};

}  // namespace layer_system_detail
