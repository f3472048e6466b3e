#pragma once
// The operations of the layer system's elimination by columns, for each instruction set: a
// chunk is four or eight consecutive rows of a column. Subtracting a multiple of the pivot
// column from a column computes every entry in double and rounds it to float once, the same
// arithmetic whatever the instruction set.
//
// Each operation is written once, for the oldest instruction set that has it; the sets built
// on it inherit it. An operation that needs more than SSE2 carries that target so that it
// compiles alone; it runs inlined into the kernel's entry (see dispatch.hpp). The portable
// operations do what SSE2's do, lane by lane, in plain C++ with GCC vector types.

#include <bit>
#include <cstdint>
#include <cstring>

#include "dispatch.hpp"

#if TERL_X86_KERNELS
#include <immintrin.h>
#endif

namespace terl::classic {

namespace layer_system_detail {

#if TERL_X86_KERNELS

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

// Four rows per chunk, as floats: the operations every instruction set can use.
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
};

// Which rows hold what, four rows at a time.
struct FourRowBits {
    // The rows among 0 .. kCount-1 of column whose magnitude is target, as bits.
    template <int kCount>
    static std::uint32_t rows_with_magnitude(const float* column, float target) {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        std::uint32_t rows = 0;
#pragma GCC unroll 8
        for (int k = 0; k < (kCount + 3) / 4; ++k) {
            rows |= FourLanes::equal_lanes(_mm_and_ps(_mm_load_ps(column + 4 * k), magnitude), target) << (4 * k);
        }
        return rows;
    }
    // As EightRowBits::non_zero_pattern, four rows at a time.
    template <int kColumns, int kRows>
    static void non_zero_pattern(const float (*x)[kRows], std::uint32_t* row_columns) {
        __m128i rows[kRows / 4];
#pragma GCC unroll 8
        for (int k = 0; k < kRows / 4; ++k) rows[k] = _mm_setzero_si128();
        for (int c = 0; c < kColumns; ++c) {
            const __m128i bit = _mm_set1_epi32(static_cast<int>(std::uint32_t{1} << c));
#pragma GCC unroll 8
            for (int k = 0; k < kRows / 4; ++k) {
                const __m128i non_zero = _mm_castps_si128(_mm_cmpneq_ps(_mm_load_ps(x[c] + 4 * k), _mm_setzero_ps()));
                rows[k] = _mm_or_si128(rows[k], _mm_and_si128(non_zero, bit));
            }
        }
#pragma GCC unroll 8
        for (int k = 0; k < kRows / 4; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(row_columns + 4 * k), rows[k]);
    }
    // As EightRowBits::fill_in, a row at a time.
    template <int kRows>
    static void fill_in(std::uint32_t* row_columns, int q, std::uint32_t changing) {
        for (int r = 0; r < kRows; ++r) row_columns[r] |= changing & (0u - (row_columns[r] >> q & 1u));
    }
};

// The same, eight rows at a time (columns hold whole vectors of eight).
struct EightRowBits {
    template <int kCount>
    [[gnu::target(TERL_TARGET_AVX2)]] static std::uint32_t rows_with_magnitude(const float* column, float target) {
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
    // NaN), as bits; kRows rows.
    template <int kColumns, int kRows>
    [[gnu::target(TERL_TARGET_AVX2)]] static void non_zero_pattern(const float (*x)[kRows], std::uint32_t* row_columns) {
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
    // non-zeros in the columns of changing as well. row_columns[r]: the columns where row r
    // may hold a non-zero, as bits; kRows of them.
    template <int kRows>
    [[gnu::target(TERL_TARGET_AVX2)]] static void fill_in(std::uint32_t* row_columns, int q, std::uint32_t changing) {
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
};

// SSE2: the four doubles of a chunk as two pairs.
struct Sse2Columns : FourLanes, FourRowBits {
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

// AVX2 with FMA: four doubles in one register; the subtraction of an exact product fused
// into one rounding, which is the rounding of the separate subtraction (a float times a float
// is exact in double).
struct Avx2Columns : FourLanes, EightRowBits {
    using EightRowBits::fill_in;
    using EightRowBits::non_zero_pattern;
    using EightRowBits::rows_with_magnitude;

    struct Multipliers {
        __m256d v;
    };

    [[gnu::target(TERL_TARGET_AVX2)]] static Multipliers widen(__m128 t) { return {_mm256_cvtps_pd(t)}; }

    [[gnu::target(TERL_TARGET_AVX2)]] static __m128 subtract_multiple(const float* x, const Multipliers& t, double m) {
        return _mm256_cvtpd_ps(_mm256_fnmadd_pd(_mm256_set1_pd(m), t.v, _mm256_cvtps_pd(_mm_load_ps(x))));
    }
};

// AVX-512 on four rows: as AVX2, but the active rows as mask bits and magnitudes tracked by
// one range operation.
struct Avx512Columns : Avx2Columns {
    using RowMask = __mmask8;

    static RowMask row_mask(std::uint32_t rows, int k) { return static_cast<__mmask8>((rows >> (4 * k)) & 15); }
    static void remove_row(RowMask* active, int row) {
        active[row / 4] = static_cast<__mmask8>(active[row / 4] & ~(1u << (row % 4)));
    }
    // Largest magnitude, sign cleared, in the active lanes; the others keep so_far. A NaN here
    // would spread, unlike MATIN's comparison; but a NaN in an active row and column always
    // reaches a pivot row or column later, and the system then goes to MATIN.
    [[gnu::target(TERL_TARGET_AVX512)]] static Floats track(Floats y, RowMask active, Floats so_far) {
        return _mm_mask_range_ps(so_far, active, y, so_far, 0x0b);
    }
    [[gnu::target(TERL_TARGET_AVX512)]] static Floats magnitudes(Floats y, RowMask active) {
        return _mm_maskz_range_ps(active, y, y, 0x0b);
    }
};

// AVX-512 on eight rows per chunk, as eight doubles: half the operations per column, which
// pays where the processor runs 512-bit operations as a whole (see preferred_instruction_set).
struct Avx512WideColumns : EightRowBits {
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

    [[gnu::target(TERL_TARGET_AVX2)]] static Floats load(const float* p) { return {_mm256_load_ps(p)}; }
    [[gnu::target(TERL_TARGET_AVX2)]] static void store(float* p, Floats f) { _mm256_store_ps(p, f.v); }
    [[gnu::target(TERL_TARGET_AVX2)]] static Floats zero() { return {_mm256_setzero_ps()}; }
    [[gnu::target(TERL_TARGET_AVX2)]] static float largest(Floats f) {
        return largest_lane(_mm_max_ps(_mm256_castps256_ps128(f.v), _mm256_extractf128_ps(f.v, 1)));
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static Floats maximum(Floats a, Floats b) { return {_mm256_max_ps(a.v, b.v)}; }
    [[gnu::target(TERL_TARGET_AVX512)]] static std::uint32_t equal_lanes(Floats f, float target) {
        return _mm256_cmp_ps_mask(f.v, _mm256_set1_ps(target), _CMP_EQ_OQ);
    }

    static RowMask row_mask(std::uint32_t rows, int k) { return static_cast<__mmask8>((rows >> (8 * k)) & 255); }
    static void remove_row(RowMask* active, int row) {
        active[row / 8] = static_cast<__mmask8>(active[row / 8] & ~(1u << (row % 8)));
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static Floats times_zero(Floats f) {
        return {_mm256_mul_ps(f.v, _mm256_setzero_ps())};
    }
    [[gnu::target(TERL_TARGET_AVX2)]] static Floats either(Floats a, Floats b) { return {_mm256_or_ps(a.v, b.v)}; }
    [[gnu::target(TERL_TARGET_AVX2)]] static bool any_nan(Floats f) {
        return _mm256_movemask_ps(_mm256_cmp_ps(f.v, f.v, _CMP_UNORD_Q)) != 0;
    }
    // As Avx512Columns::track, eight lanes.
    [[gnu::target(TERL_TARGET_AVX512)]] static Floats track(Floats y, RowMask active, Floats so_far) {
        return {_mm256_mask_range_ps(so_far.v, active, y.v, so_far.v, 0x0b)};
    }
    [[gnu::target(TERL_TARGET_AVX512)]] static Floats magnitudes(Floats y, RowMask active) {
        return {_mm256_maskz_range_ps(active, y.v, y.v, 0x0b)};
    }

    // The conversions with an all-ones mask: the same instructions, without the undefined
    // source that GCC's unmasked forms pass (and then warn about).
    [[gnu::target(TERL_TARGET_AVX512)]] static __m512d to_doubles(__m256 v) { return _mm512_maskz_cvtps_pd(0xff, v); }
    [[gnu::target(TERL_TARGET_AVX512)]] static __m256 to_floats(__m512d v) { return _mm512_maskz_cvtpd_ps(0xff, v); }

    [[gnu::target(TERL_TARGET_AVX512)]] static Multipliers widen(Floats t) { return {to_doubles(t.v)}; }

    [[gnu::target(TERL_TARGET_AVX512)]] static Floats subtract_multiple(const float* x, const Multipliers& t,
                                                                        double m) {
        return {to_floats(_mm512_fnmadd_pd(_mm512_set1_pd(m), t.v, to_doubles(_mm256_load_ps(x))))};
    }
};

#endif  // TERL_X86_KERNELS

// Four rows per chunk on any processor: each operation gives what the SSE2 one gives, bit for
// bit, NaN and signed zeros included (the maximum keeps its second operand unless the first
// is greater, as the instruction does), so the pivots and solutions are the same.
struct PortableColumns {
    static constexpr int kLanes = 4;
    using Floats = float __attribute__((vector_size(16)));
    using Ints = std::int32_t __attribute__((vector_size(16)));  // comparisons, masks
    using RowMask = Ints;                                         // magnitude mask of the active rows
    using Doubles = double __attribute__((vector_size(16)));
    using Pair = float __attribute__((vector_size(8)));
    struct Multipliers {
        Doubles lo, hi;
    };

    static Floats load(const float* p) {
        Floats v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, Floats v) { std::memcpy(p, &v, sizeof v); }
    static Floats zero() { return Floats{}; }
    static Floats maximum(Floats a, Floats b) { return a > b ? a : b; }
    static float largest(Floats v) {
        const float even = v[0] > v[2] ? v[0] : v[2];
        const float odd = v[1] > v[3] ? v[1] : v[3];
        return even > odd ? even : odd;
    }
    // The lanes where a comparison holds, as bits.
    static std::uint32_t lane_bits(Ints holds) {
        const Ints bits = holds & Ints{1, 2, 4, 8};
        return static_cast<std::uint32_t>(bits[0] | bits[1] | bits[2] | bits[3]);
    }
    static std::uint32_t equal_lanes(Floats v, float target) { return lane_bits(v == target); }

    static RowMask row_mask(std::uint32_t rows, int k) {
        const int bits = static_cast<int>((rows >> (4 * k)) & 15);
        return ((bits & Ints{1, 2, 4, 8}) != 0) & 0x7fffffff;
    }
    static void remove_row(RowMask* active, int row) { active[row / 4][row % 4] = 0; }
    static Floats times_zero(Floats v) { return v * 0.0f; }
    static Floats either(Floats a, Floats b) {
        return std::bit_cast<Floats>(std::bit_cast<Ints>(a) | std::bit_cast<Ints>(b));
    }
    static bool any_nan(Floats v) { return lane_bits(v != v) != 0; }
    static Floats track(Floats y, RowMask active, Floats so_far) { return maximum(magnitudes(y, active), so_far); }
    static Floats magnitudes(Floats y, RowMask active) {
        return std::bit_cast<Floats>(std::bit_cast<Ints>(y) & active);
    }

    template <int kCount>
    static std::uint32_t rows_with_magnitude(const float* column, float target) {
        std::uint32_t rows = 0;
        for (int k = 0; k < (kCount + 3) / 4; ++k) {
            const Floats v = std::bit_cast<Floats>(std::bit_cast<Ints>(load(column + 4 * k)) & 0x7fffffff);
            rows |= equal_lanes(v, target) << (4 * k);
        }
        return rows;
    }
    template <int kColumns, int kRows>
    static void non_zero_pattern(const float (*x)[kRows], std::uint32_t* row_columns) {
        Ints rows[kRows / 4] = {};
        for (int c = 0; c < kColumns; ++c) {
            const int bit = static_cast<int>(std::uint32_t{1} << c);
            for (int k = 0; k < kRows / 4; ++k) rows[k] |= (load(x[c] + 4 * k) != Floats{}) & bit;
        }
        std::memcpy(row_columns, rows, sizeof rows);
    }
    template <int kRows>
    static void fill_in(std::uint32_t* row_columns, int q, std::uint32_t changing) {
        for (int r = 0; r < kRows; ++r) row_columns[r] |= changing & (0u - (row_columns[r] >> q & 1u));
    }

    static Multipliers widen(Floats t) {
        return {__builtin_convertvector(__builtin_shufflevector(t, t, 0, 1), Doubles),
                __builtin_convertvector(__builtin_shufflevector(t, t, 2, 3), Doubles)};
    }
    // float(double(x) - m * t): the product of two floats is exact in double, so whether the
    // compiler fuses it with the subtraction or not, there is one rounding.
    static Floats subtract_multiple(const float* x, const Multipliers& t, double m) {
        const Floats v = load(x);
        const Doubles lo = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Doubles) - m * t.lo;
        const Doubles hi = __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Doubles) - m * t.hi;
        return __builtin_shufflevector(__builtin_convertvector(lo, Pair), __builtin_convertvector(hi, Pair), 0, 1, 2,
                                       3);
    }
};

// The operations for each instruction set.
template <InstructionSet kSet>
struct ColumnsFor;
template <>
struct ColumnsFor<InstructionSet::kPortable> {
    using type = PortableColumns;
};
#if TERL_X86_KERNELS
template <>
struct ColumnsFor<InstructionSet::kSse2> {
    using type = Sse2Columns;
};
template <>
struct ColumnsFor<InstructionSet::kAvx2> {
    using type = Avx2Columns;
};
template <>
struct ColumnsFor<InstructionSet::kAvx512> {
    using type = Avx512Columns;
};
template <>
struct ColumnsFor<InstructionSet::kAvx512Wide> {
    using type = Avx512WideColumns;
};
#endif

}  // namespace layer_system_detail

}  // namespace terl::classic
