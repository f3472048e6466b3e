/*
 * Orders the break points that ROOTS merges, by swapping neighbours.
 */
#include "BUBBL.hpp"

namespace terl::classic {

void BUBBL(BreakPoints& vals, const int& nvals) {
    // Each pass leaves its largest value at pass + 1; nvals below 2 runs none.
    for (int pass = nvals - 1; pass >= 1; --pass) {
        for (int i = 1; i <= pass; ++i) {
            if (vals(i) >= vals(i + 1)) {
                const float t = vals(i);
                vals(i) = vals(i + 1);
                vals(i + 1) = t;
            }
        }
    }
}

}  // namespace terl::classic
