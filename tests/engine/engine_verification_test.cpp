// The engine against references that do not come from it (see verification_cases.hpp): every
// component within 1e-4 of its largest magnitude in the case at the requested accuracy 1e-4,
// and within 1e-6 at 1e-7.
#include <gtest/gtest.h>

#include "verification_cases.hpp"

namespace {

void expect_within(double tolerance, double bound) {
    for (const auto& c : terl::verification::run_verification(tolerance, TERL_ENGINE_REFERENCES)) {
        const auto worst = c.worst();
        for (int i = 0; i < 6; ++i)
            EXPECT_LE(worst[i], bound) << c.name << ", " << terl::verification::kComponentNames[i]
                                       << " (requested accuracy " << tolerance << ")";
    }
}

TEST(EngineVerification, WithinOneInTenThousandAtRequestedAccuracy1e4) { expect_within(1e-4, 1e-4); }

TEST(EngineVerification, WithinOneInAMillionAtRequestedAccuracy1e7) { expect_within(1e-7, 1e-6); }

}  // namespace
