#pragma once
// The operations of the layer system's elimination by columns, for each kind of vector
// units: a chunk is four or eight consecutive rows of a column. Subtracting a multiple of the
// pivot column from a column computes every entry in double and rounds it to float once, the
// same arithmetic whatever the units.
//
// Each function carries the target of its units; it is meant to be inlined into an entry
// point with that target (see solve_layer_system.hpp).

#include <immintrin.h>

#include <cstdint>

namespace layer_system_detail {

inline float largest_lane(__m128 m) {
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

// Masks keeping all bits but the sign (so a magnitude) in the lanes whose bit is set.
struct LaneMasks {
    alignas(16) std::int32_t bits[16][4];
};
constexpr LaneMasks make_lane_masks() {
    LaneMasks t{};
    for (int set = 0; set < 16; ++set) {
        for (int lane = 0; lane < 4; ++lane) t.bits[set][lane] = (set >> lane & 1) != 0 ? 0x7fffffff : 0;
    }
    return t;
}
inline constexpr LaneMasks kLaneMasks = make_lane_masks();

// Four rows per chunk, as floats; the parts common to SSE2 and AVX2.
struct FourLanes {
    static constexpr int kLanes = 4;
    using Floats = __m128;
    using RowMask = __m128;  // magnitude mask of the active rows

    static Floats load(const float* p) { return _mm_load_ps(p); }
    static void store(float* p, Floats v) { _mm_store_ps(p, v); }
    static Floats zero() { return _mm_setzero_ps(); }
    static Floats maximum(Floats a, Floats b) { return _mm_max_ps(a, b); }
    static float largest(Floats v) { return largest_lane(v); }
    static std::uint32_t equal_lanes(Floats v, float target) {
        return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpeq_ps(v, _mm_set1_ps(target))));
    }

    // The active rows among rows 4k .. 4k+3, from the bits of all active rows.
    static RowMask row_mask(std::uint32_t rows, int k) {
        return _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks.bits[(rows >> (4 * k)) & 15]));
    }
    // Takes row out of the chunks' masks.
    static void remove_row(RowMask* active, int row) {
        const RowMask lane = _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks.bits[1 << (row % 4)]));
        active[row / 4] = _mm_andnot_ps(lane, active[row / 4]);
    }
    // NaN in the lanes holding an infinity or NaN, zero elsewhere (a subnormal times zero
    // costs nothing extra).
    static Floats times_zero(Floats v) { return _mm_mul_ps(v, _mm_setzero_ps()); }
    static Floats either(Floats a, Floats b) { return _mm_or_ps(a, b); }
    static bool any_nan(Floats v) { return _mm_movemask_ps(_mm_cmpunord_ps(v, v)) != 0; }

    // The running largest magnitude over the active rows. max(x, so_far) returns so_far when x
    // is NaN, so NaN never enters it, as NaN never passes MATIN's comparison.
    static Floats track(Floats y, RowMask active, Floats so_far) {
        return _mm_max_ps(_mm_and_ps(y, active), so_far);
    }
    // The magnitudes in the active rows, zero in the others.
    static Floats magnitudes(Floats y, RowMask active) { return _mm_and_ps(y, active); }
    // The rows among 0 .. kCount-1 of column whose magnitude is target, as bits.
    template <int kCount>
    static std::uint32_t rows_with_magnitude(const float* column, float target) {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        std::uint32_t rows = 0;
#pragma GCC unroll 8
        for (int k = 0; k < (kCount + 3) / 4; ++k) {
            rows |= equal_lanes(_mm_and_ps(load(column + 4 * k), magnitude), target) << (4 * k);
        }
        return rows;
    }
    // As non_zero_pattern_by_eights, four rows at a time.
    template <int kColumns, int kRows>
    static void non_zero_pattern(const float (*x)[kRows], std::uint32_t* row_columns) {
        __m128i rows[kRows / 4];
#pragma GCC unroll 8
        for (int k = 0; k < kRows / 4; ++k) rows[k] = _mm_setzero_si128();
        for (int c = 0; c < kColumns; ++c) {
            const __m128i bit = _mm_set1_epi32(static_cast<int>(std::uint32_t{1} << c));
#pragma GCC unroll 8
            for (int k = 0; k < kRows / 4; ++k) {
                const __m128i non_zero = _mm_castps_si128(_mm_cmpneq_ps(load(x[c] + 4 * k), zero()));
                rows[k] = _mm_or_si128(rows[k], _mm_and_si128(non_zero, bit));
            }
        }
#pragma GCC unroll 8
        for (int k = 0; k < kRows / 4; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(row_columns + 4 * k), rows[k]);
    }
    // As fill_in_by_eights, a row at a time.
    template <int kRows>
    static void fill_in(std::uint32_t* row_columns, int q, std::uint32_t changing) {
        for (int r = 0; r < kRows; ++r) row_columns[r] |= changing & (0u - (row_columns[r] >> q & 1u));
    }
};

// Two pairs of doubles.
struct Sse2Columns : FourLanes {
    struct Multipliers {
        __m128d lo, hi;
    };

    static Multipliers widen(__m128 t) { return {_mm_cvtps_pd(t), _mm_cvtps_pd(_mm_movehl_ps(t, t))}; }

    // float(double(x) - m * t) for the entries of the chunk at x.
    static __m128 subtract_multiple(const float* x, const Multipliers& t, double m) {
        const __m128d mm = _mm_set1_pd(m);
        const __m128 v = _mm_load_ps(x);
        const __m128d lo = _mm_sub_pd(_mm_cvtps_pd(v), _mm_mul_pd(mm, t.lo));
        const __m128d hi = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_mul_pd(mm, t.hi));
        return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    }
};

// FourLanes::rows_with_magnitude, eight rows at a time (column holds whole vectors of eight).
template <int kCount>
[[gnu::target("avx2,fma")]] inline std::uint32_t rows_with_magnitude_by_eights(const float* column,
                                                                               float target) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 wanted = _mm256_set1_ps(target);
    std::uint32_t rows = 0;
#pragma GCC unroll 4
    for (int k = 0; k < (kCount + 7) / 8; ++k) {
        const __m256 v = _mm256_and_ps(_mm256_load_ps(column + 8 * k), magnitude);
        rows |= static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(v, wanted, _CMP_EQ_OQ))) << (8 * k);
    }
    return rows;
}

// row_columns[r]: the columns among 0 .. kColumns-1 of x where row r holds a non-zero (or
// NaN), as bits; kRows rows, whole vectors of eight.
template <int kColumns, int kRows>
[[gnu::target("avx2,fma")]] inline void non_zero_pattern_by_eights(const float (*x)[kRows], std::uint32_t* row_columns) {
    __m256i rows[kRows / 8];
#pragma GCC unroll 4
    for (int k = 0; k < kRows / 8; ++k) rows[k] = _mm256_setzero_si256();
    for (int c = 0; c < kColumns; ++c) {
        const __m256i bit = _mm256_set1_epi32(static_cast<int>(std::uint32_t{1} << c));
#pragma GCC unroll 4
        for (int k = 0; k < kRows / 8; ++k) {
            const __m256 v = _mm256_load_ps(x[c] + 8 * k);
            const __m256i non_zero = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_NEQ_UQ));
            rows[k] = _mm256_or_si256(rows[k], _mm256_and_si256(non_zero, bit));
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < kRows / 8; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(row_columns + 8 * k), rows[k]);
}

// Fill-in: every row that may hold a non-zero in column q (a multiplier) may now hold
// non-zeros in the columns of changing as well. row_columns[r]: the columns where row r may
// hold a non-zero, as bits; kRows of them, whole vectors of eight.
template <int kRows>
[[gnu::target("avx2,fma")]] inline void fill_in_by_eights(std::uint32_t* row_columns, int q, std::uint32_t changing) {
    const __m256i bit = _mm256_set1_epi32(static_cast<int>(std::uint32_t{1} << q));
    const __m256i more = _mm256_set1_epi32(static_cast<int>(changing));
#pragma GCC unroll 4
    for (int k = 0; k < kRows / 8; ++k) {
        __m256i* const at = reinterpret_cast<__m256i*>(row_columns + 8 * k);
        const __m256i v = _mm256_load_si256(at);
        const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(v, bit), bit);
        _mm256_store_si256(at, _mm256_or_si256(v, _mm256_and_si256(hit, more)));
    }
}

// Four doubles; the subtraction of an exact product fused into one rounding, which is the
// rounding of the separate subtraction (a float times a float is exact in double).
struct Avx2Columns : FourLanes {
    struct Multipliers {
        __m256d v;
    };

    [[gnu::target("avx2,fma")]] static Multipliers widen(__m128 t) { return {_mm256_cvtps_pd(t)}; }

    template <int kCount>
    [[gnu::target("avx2,fma")]] static std::uint32_t rows_with_magnitude(const float* column, float target) {
        return rows_with_magnitude_by_eights<kCount>(column, target);
    }

    [[gnu::target("avx2,fma")]] static __m128 subtract_multiple(const float* x, const Multipliers& t,
                                                                double m) {
        return _mm256_cvtpd_ps(_mm256_fnmadd_pd(_mm256_set1_pd(m), t.v, _mm256_cvtps_pd(_mm_load_ps(x))));
    }

    template <int kColumns, int kRows>
    [[gnu::target("avx2,fma")]] static void non_zero_pattern(const float (*x)[kRows], std::uint32_t* row_columns) {
        non_zero_pattern_by_eights<kColumns, kRows>(x, row_columns);
    }
    template <int kRows>
    [[gnu::target("avx2,fma")]] static void fill_in(std::uint32_t* row_columns, int q, std::uint32_t changing) {
        fill_in_by_eights<kRows>(row_columns, q, changing);
    }
};

#define TERL_AVX512 "avx512f,avx512vl,avx512dq,avx2,fma"

// Four rows per chunk, as four doubles, as with AVX2; active rows as mask bits and
// magnitudes tracked by one range operation.
struct Avx512Columns {
    static constexpr int kLanes = 4;
    using Floats = __m128;
    using RowMask = __mmask8;
    struct Multipliers {
        __m256d v;
    };

    [[gnu::target(TERL_AVX512)]] static Floats load(const float* p) { return _mm_load_ps(p); }
    [[gnu::target(TERL_AVX512)]] static void store(float* p, Floats v) { _mm_store_ps(p, v); }
    [[gnu::target(TERL_AVX512)]] static Floats zero() { return _mm_setzero_ps(); }
    [[gnu::target(TERL_AVX512)]] static float largest(Floats v) { return largest_lane(v); }
    [[gnu::target(TERL_AVX512)]] static Floats maximum(Floats a, Floats b) { return _mm_max_ps(a, b); }
    [[gnu::target(TERL_AVX512)]] static std::uint32_t equal_lanes(Floats v, float target) {
        return _mm_cmp_ps_mask(v, _mm_set1_ps(target), _CMP_EQ_OQ);
    }

    [[gnu::target(TERL_AVX512)]] static RowMask row_mask(std::uint32_t rows, int k) {
        return static_cast<__mmask8>((rows >> (4 * k)) & 15);
    }
    [[gnu::target(TERL_AVX512)]] static void remove_row(RowMask* active, int row) {
        active[row / 4] = static_cast<__mmask8>(active[row / 4] & ~(1u << (row % 4)));
    }
    [[gnu::target(TERL_AVX512)]] static Floats times_zero(Floats v) { return _mm_mul_ps(v, _mm_setzero_ps()); }
    [[gnu::target(TERL_AVX512)]] static Floats either(Floats a, Floats b) { return _mm_or_ps(a, b); }
    [[gnu::target(TERL_AVX512)]] static bool any_nan(Floats v) {
        return _mm_movemask_ps(_mm_cmpunord_ps(v, v)) != 0;
    }
    // Largest magnitude, sign cleared, in the active lanes; the others keep so_far. A NaN here
    // would spread, unlike MATIN's comparison; but a NaN in an active row and column always
    // reaches a pivot row or column later, and the system then goes to MATIN.
    [[gnu::target(TERL_AVX512)]] static Floats track(Floats y, RowMask active, Floats so_far) {
        return _mm_mask_range_ps(so_far, active, y, so_far, 0x0b);
    }
    [[gnu::target(TERL_AVX512)]] static Floats magnitudes(Floats y, RowMask active) {
        return _mm_maskz_range_ps(active, y, y, 0x0b);
    }
    template <int kCount>
    [[gnu::target(TERL_AVX512)]] static std::uint32_t rows_with_magnitude(const float* column, float target) {
        return rows_with_magnitude_by_eights<kCount>(column, target);
    }

    [[gnu::target(TERL_AVX512)]] static Multipliers widen(Floats t) { return {_mm256_cvtps_pd(t)}; }

    [[gnu::target(TERL_AVX512)]] static Floats subtract_multiple(const float* x, const Multipliers& t,
                                                                 double m) {
        return _mm256_cvtpd_ps(_mm256_fnmadd_pd(_mm256_set1_pd(m), t.v, _mm256_cvtps_pd(_mm_load_ps(x))));
    }

    template <int kColumns, int kRows>
    [[gnu::target(TERL_AVX512)]] static void non_zero_pattern(const float (*x)[kRows], std::uint32_t* row_columns) {
        non_zero_pattern_by_eights<kColumns, kRows>(x, row_columns);
    }
    template <int kRows>
    [[gnu::target(TERL_AVX512)]] static void fill_in(std::uint32_t* row_columns, int q, std::uint32_t changing) {
        fill_in_by_eights<kRows>(row_columns, q, changing);
    }
};

// Eight rows per chunk, as eight doubles: half the operations per column. Faster where the
// processor runs 512-bit operations as a whole (see preferred_vector_units).
struct Avx512WideColumns {
    static constexpr int kLanes = 8;
    // Eight floats, wrapped: the elimination passes them between functions that are not all
    // compiled for AVX, and a bare 256-bit vector there is refused by some compilers.
    struct Floats {
        __m256 v;
    };
    using RowMask = __mmask8;
    struct Multipliers {
        __m512d v;
    };

    [[gnu::target(TERL_AVX512)]] static Floats load(const float* p) { return {_mm256_load_ps(p)}; }
    [[gnu::target(TERL_AVX512)]] static void store(float* p, Floats f) { _mm256_store_ps(p, f.v); }
    [[gnu::target(TERL_AVX512)]] static Floats zero() { return {_mm256_setzero_ps()}; }
    [[gnu::target(TERL_AVX512)]] static float largest(Floats f) {
        return largest_lane(_mm_max_ps(_mm256_castps256_ps128(f.v), _mm256_extractf128_ps(f.v, 1)));
    }
    [[gnu::target(TERL_AVX512)]] static Floats maximum(Floats a, Floats b) { return {_mm256_max_ps(a.v, b.v)}; }
    [[gnu::target(TERL_AVX512)]] static std::uint32_t equal_lanes(Floats f, float target) {
        return _mm256_cmp_ps_mask(f.v, _mm256_set1_ps(target), _CMP_EQ_OQ);
    }

    [[gnu::target(TERL_AVX512)]] static RowMask row_mask(std::uint32_t rows, int k) {
        return static_cast<__mmask8>((rows >> (8 * k)) & 255);
    }
    [[gnu::target(TERL_AVX512)]] static void remove_row(RowMask* active, int row) {
        active[row / 8] = static_cast<__mmask8>(active[row / 8] & ~(1u << (row % 8)));
    }
    [[gnu::target(TERL_AVX512)]] static Floats times_zero(Floats f) {
        return {_mm256_mul_ps(f.v, _mm256_setzero_ps())};
    }
    [[gnu::target(TERL_AVX512)]] static Floats either(Floats a, Floats b) { return {_mm256_or_ps(a.v, b.v)}; }
    [[gnu::target(TERL_AVX512)]] static bool any_nan(Floats f) {
        return _mm256_movemask_ps(_mm256_cmp_ps(f.v, f.v, _CMP_UNORD_Q)) != 0;
    }
    // As Avx512Columns::track, eight lanes.
    [[gnu::target(TERL_AVX512)]] static Floats track(Floats y, RowMask active, Floats so_far) {
        return {_mm256_mask_range_ps(so_far.v, active, y.v, so_far.v, 0x0b)};
    }
    [[gnu::target(TERL_AVX512)]] static Floats magnitudes(Floats y, RowMask active) {
        return {_mm256_maskz_range_ps(active, y.v, y.v, 0x0b)};
    }
    template <int kCount>
    [[gnu::target(TERL_AVX512)]] static std::uint32_t rows_with_magnitude(const float* column, float target) {
        return rows_with_magnitude_by_eights<kCount>(column, target);
    }

    // The conversions with an all-ones mask: the same instructions, without the undefined
    // source that GCC's unmasked forms pass (and then warn about).
    [[gnu::target(TERL_AVX512)]] static __m512d to_doubles(__m256 v) { return _mm512_maskz_cvtps_pd(0xff, v); }
    [[gnu::target(TERL_AVX512)]] static __m256 to_floats(__m512d v) { return _mm512_maskz_cvtpd_ps(0xff, v); }

    [[gnu::target(TERL_AVX512)]] static Multipliers widen(Floats t) { return {to_doubles(t.v)}; }

    [[gnu::target(TERL_AVX512)]] static Floats subtract_multiple(const float* x, const Multipliers& t,
                                                                 double m) {
        return {to_floats(_mm512_fnmadd_pd(_mm512_set1_pd(m), t.v, to_doubles(_mm256_load_ps(x))))};
    }

    template <int kColumns, int kRows>
    [[gnu::target(TERL_AVX512)]] static void non_zero_pattern(const float (*x)[kRows], std::uint32_t* row_columns) {
        non_zero_pattern_by_eights<kColumns, kRows>(x, row_columns);
    }
    template <int kRows>
    [[gnu::target(TERL_AVX512)]] static void fill_in(std::uint32_t* row_columns, int q, std::uint32_t changing) {
        fill_in_by_eights<kRows>(row_columns, q, changing);
    }
};

}  // namespace layer_system_detail
