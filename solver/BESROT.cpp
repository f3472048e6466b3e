#include "BESROT.hpp"

namespace terl::classic {

namespace {

constexpr float kPi = 3.1415927f;

// The first thirty positive zeros of J0, to eight significant digits.
constexpr float kJ0Zeros[30] = {
    2.4048256f, 5.5200781f, 8.6537279f, 11.791534f, 14.930918f, 18.071064f,
    21.211637f, 24.352472f, 27.493479f, 30.634606f, 33.775820f, 36.917098f,
    40.058426f, 43.199792f, 46.341188f, 49.482610f, 52.624052f, 55.765511f,
    58.906984f, 62.048469f, 65.189965f, 68.331469f, 71.472982f, 74.614501f,
    77.756026f, 80.897556f, 84.039091f, 87.180630f, 90.322173f, 93.463719f,
};

// The first four positive zeros of J1, to three decimals.
constexpr float kJ1Zeros[4] = {3.832f, 7.016f, 10.173f, 13.324f};

}  // namespace

void BESROT(BesselZeros& zj0, BesselZeros& zj1) {
    // Beyond the tabulated entries, the leading term of McMahon's expansion: the k-th zero
    // of J0 is near (k - 1/4) pi, the (k-1)-th positive zero of J1 near (k - 3/4) pi.
    for (int k = 1; k <= 30; ++k) zj0(k) = kJ0Zeros[k - 1];
    for (int k = 31; k <= kBesselZeros; ++k) zj0(k) = float((double(k) - 0.25) * double(kPi));

    zj1(1) = 0.0f;
    for (int k = 2; k <= 5; ++k) zj1(k) = kJ1Zeros[k - 2];
    for (int k = 6; k <= kBesselZeros; ++k) zj1(k) = float((double(k) - 0.75) * double(kPi));
}

}  // namespace terl::classic
