#pragma once
// The two row operations of the layer system's elimination, for each kind of vector units:
// normalising the pivot row and subtracting a multiple of it from another row. A row holds
// floats, packed by place and padded to whole vectors of four; every entry is computed in
// double and rounded to float once, the same arithmetic whatever the units.
//
// Each function carries the target of its units; it is meant to be inlined into an entry
// point with that target (see solve_layer_system.hpp). Eight doubles at once (AVX-512) were
// measured slower than four here: the cost of a step is its search and bookkeeping.

#include <immintrin.h>

#include <cstdint>

namespace layer_system_detail {

// Masks that keep the magnitudes of places kFrom .. kTo-1 of a row, vector by vector; the
// other places read as zero, which never wins a pivot search.
template <int kFrom, int kTo>
struct PlaceMask {
    struct Table {
        alignas(16) std::int32_t bits[(kTo + 3) / 4][4];
    };
    static constexpr Table make() {
        Table t{};
        for (int k = 0; k < (kTo + 3) / 4 * 4; ++k) {
            t.bits[k / 4][k % 4] = k >= kFrom && k < kTo ? 0x7fffffff : 0;
        }
        return t;
    }
    static constexpr Table table = make();
};

template <int kFrom, int kTo>
inline __m128 magnitude(__m128 x, int c) {
    const auto* bits = reinterpret_cast<const __m128i*>(PlaceMask<kFrom, kTo>::table.bits[c]);
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_load_si128(bits)));
}

// max(x, so_far) returns so_far when x is NaN, so NaN never enters a running maximum, as
// NaN never passes MATIN's comparison.
inline __m128 max_skipping_nan(__m128 x, __m128 so_far) { return _mm_max_ps(x, so_far); }

inline bool any_nan(__m128 x) { return _mm_movemask_ps(_mm_cmpunord_ps(x, x)) != 0; }

// Four floats as two pairs of doubles.
struct Sse2Rows {
    static constexpr int kOverRead = 2;  // floats a row update may read past the row

    // x = float(double(x) - p * t) over the vectors holding places 0 .. kUsed-1. Returns
    // the largest magnitude in each lane of places 1 .. kTracked of the result.
    template <int kUsed, int kTracked>
    static __m128 subtract_multiple(float* x, const double* p, double t) {
        const __m128d tt = _mm_set1_pd(t);
        __m128 big = _mm_setzero_ps();
        for (int c = 0; c < (kUsed + 3) / 4; ++c) {
            const __m128d lo = _mm_sub_pd(_mm_cvtps_pd(_mm_load_ps(x + 4 * c)),
                                          _mm_mul_pd(_mm_load_pd(p + 4 * c), tt));
            __m128 y;
            if (4 * c + 2 >= kUsed) {  // a last vector with no place in use in its upper pair
                y = _mm_cvtpd_ps(lo);
                _mm_storel_pi(reinterpret_cast<__m64*>(x + 4 * c), y);
            } else {
                // The upper pair is read from x + 2, which lets the conversion load just its
                // two floats; the other two may lie past the row.
                const __m128d hi = _mm_sub_pd(_mm_cvtps_pd(_mm_loadu_ps(x + 4 * c + 2)),
                                              _mm_mul_pd(_mm_load_pd(p + 4 * c + 2), tt));
                y = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
                _mm_store_ps(x + 4 * c, y);
            }
            if (4 * c <= kTracked) big = max_skipping_nan(magnitude<1, kTracked + 1>(y, c), big);
        }
        return big;
    }

    // row = float(double(row) / pivot) over places 0 .. kUsed-1, and p = row in double.
    // Returns false when a result is infinite or NaN.
    template <int kUsed>
    static bool normalise(float* row, double* p, double pivot) {
        const __m128d pv = _mm_set1_pd(pivot);
        __m128 non_finite = _mm_setzero_ps();  // NaN in a lane once an infinity or NaN was seen
        for (int c = 0; c < (kUsed + 3) / 4; ++c) {
            const __m128 v = _mm_load_ps(row + 4 * c);
            const __m128d lo = _mm_div_pd(_mm_cvtps_pd(v), pv);
            const __m128d hi = _mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), pv);
            const __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
            _mm_store_ps(row + 4 * c, y);
            _mm_store_pd(p + 4 * c, _mm_cvtps_pd(y));
            _mm_store_pd(p + 4 * c + 2, _mm_cvtps_pd(_mm_movehl_ps(y, y)));
            const __m128 times_zero = _mm_mul_ps(magnitude<0, kUsed>(y, c), _mm_setzero_ps());
            non_finite = _mm_or_ps(non_finite, times_zero);
        }
        return !any_nan(non_finite);
    }
};

// Four floats as four doubles.
struct Avx2Rows {
    static constexpr int kOverRead = 0;

    template <int kUsed, int kTracked>
    [[gnu::target("avx2")]] static __m128 subtract_multiple(float* x, const double* p, double t) {
        const __m256d tt = _mm256_set1_pd(t);
        __m128 big = _mm_setzero_ps();
        for (int c = 0; c < (kUsed + 3) / 4; ++c) {
            const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(_mm_load_ps(x + 4 * c)),
                                            _mm256_mul_pd(_mm256_load_pd(p + 4 * c), tt));
            const __m128 y = _mm256_cvtpd_ps(d);
            _mm_store_ps(x + 4 * c, y);
            if (4 * c <= kTracked) big = max_skipping_nan(magnitude<1, kTracked + 1>(y, c), big);
        }
        return big;
    }

    template <int kUsed>
    [[gnu::target("avx2")]] static bool normalise(float* row, double* p, double pivot) {
        const __m256d pv = _mm256_set1_pd(pivot);
        __m128 non_finite = _mm_setzero_ps();
        for (int c = 0; c < (kUsed + 3) / 4; ++c) {
            const __m256d v = _mm256_cvtps_pd(_mm_load_ps(row + 4 * c));
            const __m128 y = _mm256_cvtpd_ps(_mm256_div_pd(v, pv));
            _mm_store_ps(row + 4 * c, y);
            _mm256_store_pd(p + 4 * c, _mm256_cvtps_pd(y));
            const __m128 times_zero = _mm_mul_ps(magnitude<0, kUsed>(y, c), _mm_setzero_ps());
            non_finite = _mm_or_ps(non_finite, times_zero);
        }
        return !any_nan(non_finite);
    }
};

}  // namespace layer_system_detail
