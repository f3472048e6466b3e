#pragma once
// The pivot row's division, shared by the one-system and the batch elimination.
//
// float(double(entry) / pivot) for float entries and float pivots, as a product with
// reciprocal = 1 / pivot (in double) wherever that gives the same float: a division takes
// several times as long. The quotient of two floats lies at least 2^-49 of its size from any
// point halfway between two floats (it is never exactly halfway), while the product is
// within 2^-52 of the quotient; both therefore round to the same float wherever the float's
// spacing is relative, from 2^-125 up to 2^127. A zero entry gives the same zero either way.
// Outside that, and for NaN, the division itself.
//
// Floats and Doubles are float and double, or vectors of them of one width (GCC/Clang
// vector extensions); the shortcut is taken only when it holds in every lane. Vectors are
// passed by reference: these functions are not compiled for any instruction set of their
// own, and a wide vector passed by value would need one.

#include <bit>
#include <cstdint>
#include <type_traits>

namespace terl::classic {

namespace quotient_detail {

inline constexpr double kShortcutLowest = 0x1p-125;
inline constexpr double kShortcutHighest = 0x1p127;

// Whether the mask (a scalar truth value, or a vector comparison's result) holds in every
// lane: the halves of a vector are folded onto each other, a few whole-vector operations
// instead of a test per lane.
template <typename Mask>
bool every_lane(const Mask& mask) {
    if constexpr (std::is_arithmetic_v<Mask>) {
        return mask != 0;
    } else {
        constexpr int kLanes = int(sizeof mask / sizeof mask[0]);
        if constexpr (kLanes == 8) {
            return every_lane(__builtin_shufflevector(mask, mask, 0, 1, 2, 3) &
                              __builtin_shufflevector(mask, mask, 4, 5, 6, 7));
        } else if constexpr (kLanes == 4) {
            return every_lane(__builtin_shufflevector(mask, mask, 0, 1) & __builtin_shufflevector(mask, mask, 2, 3));
        } else {
            static_assert(kLanes == 2, "masks of 2, 4 or 8 lanes");
            return (mask[0] & mask[1]) != 0;
        }
    }
}

}  // namespace quotient_detail

template <typename Floats, typename Doubles>
inline void quotients(const Floats& entries, const Doubles& pivots, const Doubles& reciprocals, Floats& result) {
    using namespace quotient_detail;
    if constexpr (std::is_arithmetic_v<Floats>) {
        // One value: the range read off the rounded product's exponent bits (biased 2 to 253
        // is 2^-125 up to 2^127), a few integer operations on the elimination's busiest path.
        const float product = float(double(entries) * reciprocals);
        const std::uint32_t exponent = std::bit_cast<std::uint32_t>(product) >> 23 & 0xffu;
        if (exponent - 2u < 252u || entries == 0.0f) {
            result = product;
        } else {
            Doubles divisor = pivots;
            asm("" : "+m"(divisor));
            result = Floats(double(entries) / divisor);
        }
    } else {
        const Doubles wide = __builtin_convertvector(entries, Doubles);
        const Doubles product = wide * reciprocals;
        const Doubles size = product < 0.0 ? -product : product;  // NaN stays NaN
        Doubles exact = product;
        if (!every_lane(((size >= kShortcutLowest) & (size <= kShortcutHighest)) | (size == 0.0))) {
            // Kept a double division: rounded to float it equals a float division, which a
            // compiler may use instead, but that one is slow on a subnormal.
            Doubles divisors = pivots;
            asm("" : "+m"(divisors));
            exact = wide / divisors;
        }
        result = __builtin_convertvector(exact, Floats);
    }
}

}  // namespace terl::classic
