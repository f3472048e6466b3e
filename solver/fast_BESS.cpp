#include "fast_BESS.hpp"

#include "BESS.hpp"

namespace {

// GCC vector types: each operation works lane by lane with the IEEE rounding of the scalar
// one, and compiles to whatever vector units the function is compiled for.
using Doubles = double __attribute__((vector_size(8 * kBesselLanes)));
using Lanes = long long __attribute__((vector_size(8 * kBesselLanes)));  // comparison results
using Floats = float __attribute__((vector_size(4 * kBesselLanes)));

// BESS's series in every lane: term[0], then term[i] = -ratio(i) term[i-1] added to the sum
// until |term[i-1] - term[i-3]|, rounded to float, is at most the tolerance (tested once
// term[i] is in), or after kBesselMaxSteps terms. Vectors are kept inside (a scalar operand is
// taken in every lane).
template <int kOrder>
[[gnu::always_inline]] inline void eight(const float (&x)[kBesselLanes], float (&value)[kBesselLanes]) {
    Doubles wide;
    for (int k = 0; k < kBesselLanes; ++k) wide[k] = x[k];
    const Doubles zero = {};
    Doubles newest = kOrder == 0 ? zero + 1.0 : wide / 2.0;  // term[i-1]
    Doubles before = zero;                                    // term[i-2]
    Doubles earlier = zero;                                   // term[i-3]
    Doubles sum = newest;
    Lanes going = Lanes{} == Lanes{};  // all lanes
    for (int i = 1; i <= kBesselMaxSteps; ++i) {
        Doubles ratio;
        if constexpr (kOrder == 0) {
            const Doubles h = wide / (2.0 * i);
            ratio = h * h;
        } else {
            ratio = wide * wide / (4.0 * i * (i + 1));
        }
        const Doubles term = -ratio * newest;
        sum = going ? sum + term : sum;
        if (i >= 3) {
            const Doubles difference = newest - earlier;
            const Doubles size = difference < 0.0 ? -difference : difference;
            const Floats d = __builtin_convertvector(size, Floats);
            going &= __builtin_convertvector(!(d <= kBesselTolerance), Lanes);
        }
        earlier = before;
        before = newest;
        newest = term;
        bool any = false;
        for (int k = 0; k < kBesselLanes; ++k) any |= going[k] != 0;
        if (!any) break;
    }
    const Floats sums = __builtin_convertvector(sum, Floats);
    for (int k = 0; k < kBesselLanes; ++k) value[k] = sums[k];
}

template <int kOrder>
[[gnu::target("avx512f,avx512vl,avx512dq")]] void eight_with_avx512(const float (&x)[kBesselLanes],
                                                                    float (&value)[kBesselLanes]) {
    eight<kOrder>(x, value);
}

template <int kOrder>
[[gnu::target("avx2")]] void eight_with_avx2(const float (&x)[kBesselLanes], float (&value)[kBesselLanes]) {
    eight<kOrder>(x, value);
}

template <int kOrder>
void eight_with_sse2(const float (&x)[kBesselLanes], float (&value)[kBesselLanes]) {
    eight<kOrder>(x, value);
}

template <int kOrder>
void series_eight(const float (&x)[kBesselLanes], float (&value)[kBesselLanes], VectorUnits units) {
    switch (units) {
        case VectorUnits::kAvx512Wide:
        case VectorUnits::kAvx512: eight_with_avx512<kOrder>(x, value); return;
        case VectorUnits::kAvx2: eight_with_avx2<kOrder>(x, value); return;
        case VectorUnits::kSse2: break;
    }
    eight_with_sse2<kOrder>(x, value);
}

}  // namespace

void fast_BESS_eight(const float (&x)[kBesselLanes], float (&value)[kBesselLanes], const int& order,
                     VectorUnits units) {
    if (order != 0 && order != 1) {
        BESS(x[0], value[0], order);  // BESS's own error stop
        return;
    }
    // Arguments beyond the series (or NaN) go to BESS; their lanes sum the series of 0.
    float series_x[kBesselLanes];
    bool alone[kBesselLanes];
    bool any_alone = false;
    for (int k = 0; k < kBesselLanes; ++k) {
        alone[k] = !(x[k] <= kBesselSwitchOver);
        series_x[k] = alone[k] ? 0.0f : x[k];
        any_alone |= alone[k];
    }
    if (order == 0) {
        series_eight<0>(series_x, value, units);
    } else {
        series_eight<1>(series_x, value, units);
    }
    if (!any_alone) return;
    for (int k = 0; k < kBesselLanes; ++k) {
        if (alone[k]) BESS(x[k], value[k], order);
    }
}
