#include "fast_ROOTS.hpp"

#include "ROOTS.hpp"

namespace terl::classic {

namespace {

// The zeros of J1(m) (zj1) and of J0(rho m) or J1(rho m) (zj0 or zj1 divided by rho) are
// each ascending: the tables ascend and dividing by rho > 0 keeps the order. A merge gives
// the same values in the same order as sorting them together.
struct ZeroTables {
    BesselZeros zj0{"zj0"};
    BesselZeros zj1{"zj1"};
    ZeroTables() { BESROT(zj0, zj1); }
};

}  // namespace

void fast_ROOTS(const float& rho, BreakPoints& bp, const int& mode) {
    static const ZeroTables tables;
    const BesselZeros& own = mode == 1 ? tables.zj0 : tables.zj1;  // zeros of the rho m factor
    // Mode 1 takes every zero of J0(rho m); the other mode leaves out J1(rho m)'s zero at 0.
    int i = mode == 1 ? 1 : 2;
    int j = 1;  // next zero of J1(m)
    int k = 1;
    float next_own = scaled_zero(own(i), rho);
    while (k <= kBreakPoints && (i <= kBesselZeros || j <= kBesselZeros)) {
        if (j > kBesselZeros || (i <= kBesselZeros && next_own < tables.zj1(j))) {
            bp(k++) = next_own;
            if (++i <= kBesselZeros) next_own = scaled_zero(own(i), rho);
        } else {
            bp(k++) = tables.zj1(j++);
        }
    }
    // Only the other mode ends short by one; its last slot repeats the largest value.
    if (k == kBreakPoints) bp(kBreakPoints) = bp(kBreakPoints - 1);
}

}  // namespace terl::classic
