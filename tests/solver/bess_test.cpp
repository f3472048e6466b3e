#include "BESS.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "error_stop.hpp"
#include "reference_math.hpp"

using namespace terl::classic;

namespace {

float bess(float x, int order) {
    float value = -99.0f;
    BESS(x, value, order);
    return value;
}

// The reference itself against published values (Abramowitz and Stegun, table 9.1).
TEST(BesselReference, MatchesPublishedValues) {
    const struct {
        int order;
        long double x;
        long double published;
    } cases[] = {
        {0, 1.0L, 0.765197686557966551L},  {1, 1.0L, 0.440050585744933516L},
        {0, 10.0L, -0.245935764451348335L}, {1, 10.0L, 0.0434727461688614367L},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(double(reference::bessel_j(c.order, c.x)), double(c.published), 1e-15)
            << "J" << c.order << "(" << double(c.x) << ")";
    }
}

TEST(Bess, ZeroArgumentIsExact) {
    EXPECT_EQ(bess(0.0f, 0), 1.0f);
    EXPECT_EQ(bess(0.0f, 1), 0.0f);
}

// Both branches: the series up to and including 30, the asymptotic form above.
TEST(Bess, WithinToleranceOfIndependentValues) {
    const struct {
        float x;
        double tolerance;
    } cases[] = {
        {1.0f, 3e-5}, {10.0f, 3e-5}, {30.0f, 3e-5}, {30.01f, 3e-5}, {250.0f, 2e-5},
    };
    for (const auto& c : cases) {
        for (int order : {0, 1}) {
            const double expected = double(reference::bessel_j(order, c.x));
            EXPECT_NEAR(bess(c.x, order), expected, c.tolerance) << "J" << order << "(" << c.x << ")";
        }
    }
}

// The accuracy claim holds for every argument, not only the listed ones.
TEST(Bess, WithinToleranceAcrossTheRange) {
    double worst = 0.0;
    float worst_x = 0.0f;
    for (int i = 0; i <= 3000; ++i) {
        const float x = 0.1f * float(i);  // 0 to 300, across the switch-over at 30
        for (int order : {0, 1}) {
            const double error = std::fabs(bess(x, order) - double(reference::bessel_j(order, x)));
            if (error > worst) {
                worst = error;
                worst_x = x;
            }
        }
    }
    EXPECT_LE(worst, 3e-5) << "worst at x = " << worst_x;
}

// At 30 the series is used: its cancellation leaves J0 about 1e-5 above the true value,
// where the two-term asymptotic form would be about 1e-5 below it.
TEST(Bess, SwitchOverAtThirtyUsesTheSeries) {
    const double error = bess(30.0f, 0) - double(reference::bessel_j(0, 30.0L));
    EXPECT_GT(error, 0.0);
    EXPECT_LT(error, 3e-5);
}

TEST(Bess, OrderOtherThanZeroOrOneStops) {
    try {
        bess(1.0f, 2);
        ADD_FAILURE() << "no stop";
    } catch (const ErrorStopped& stop) {
        EXPECT_EQ(stop.status, StopStatus::BadInput);
        EXPECT_NE(stop.message.find("order 2"), std::string::npos) << stop.message;
    }
}

}  // namespace
