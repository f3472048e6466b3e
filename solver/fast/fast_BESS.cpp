#include "fast_BESS.hpp"

#include "BESS.hpp"
#include "kernels/dispatch.hpp"

namespace terl::classic {

namespace {

// GCC/Clang vector types: each operation works lane by lane with the IEEE rounding of the
// scalar one, and compiles to the instructions of the kernel's entry (see dispatch.hpp).
using Doubles = double __attribute__((vector_size(8 * kBesselLanes)));
using Lanes = long long __attribute__((vector_size(8 * kBesselLanes)));  // comparison results
using Floats = float __attribute__((vector_size(4 * kBesselLanes)));

// BESS's series in every lane: term[0], then term[i] = -ratio(i) term[i-1] added to the sum
// until |term[i-1] - term[i-3]|, rounded to float, is at most the tolerance (tested once
// term[i] is in), or after kBesselMaxSteps terms. Vectors are kept inside (a scalar operand is
// taken in every lane).
template <int kOrder>
void eight(const float (&x)[kBesselLanes], float (&value)[kBesselLanes]) {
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

// The kernel; the same code for every instruction set.
template <int kOrder>
struct SeriesEight {
    template <InstructionSet>
    static void run(const float (&x)[kBesselLanes], float (&value)[kBesselLanes]) {
        eight<kOrder>(x, value);
    }
};

}  // namespace

void fast_BESS_eight(const float (&x)[kBesselLanes], float (&value)[kBesselLanes], const int& order,
                     InstructionSet set) {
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
        run_kernel<SeriesEight<0>>(set, series_x, value);
    } else {
        run_kernel<SeriesEight<1>>(set, series_x, value);
    }
    if (!any_alone) return;
    for (int k = 0; k < kBesselLanes; ++k) {
        if (alone[k]) BESS(x[k], value[k], order);
    }
}

}  // namespace terl::classic
