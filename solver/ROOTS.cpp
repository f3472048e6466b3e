#include "ROOTS.hpp"

namespace terl::classic {

namespace {

// Work storage, one set per thread (so threads may evaluate side by side).
thread_local BesselZeros zj0("zj0");
thread_local BesselZeros zj1("zj1");
thread_local BreakPoints work("work");

}  // namespace

void ROOTS(const float& rho, BreakPoints& bp, const int& mode) {
    BESROT(zj0, zj1);

    if (mode == 1) {
        for (int k = 1; k <= kBesselZeros; ++k) work(k) = scaled_zero(zj0(k), rho);
        for (int k = 1; k <= kBesselZeros; ++k) work(kBesselZeros + k) = zj1(k);
        BUBBL(work, kBreakPoints);
    } else {
        // J1(rho m) shares the zero at m = 0 with J1(m); entering it twice would give the
        // integrator a zero-width interval at m = 0. Slot 160 has no zero of its own and
        // repeats the largest break point after the sort.
        for (int k = 1; k <= kBesselZeros; ++k) work(k) = zj1(k);
        for (int k = 2; k <= kBesselZeros; ++k) {
            work(kBesselZeros - 1 + k) = scaled_zero(zj1(k), rho);
        }
        const int filled = kBreakPoints - 1;
        BUBBL(work, filled);
        work(kBreakPoints) = work(filled);
    }

    for (int k = 1; k <= kBreakPoints; ++k) bp(k) = work(k);
}

}  // namespace terl::classic
