#include "solver/driver/CoefficientSwing.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace brisvane::solver {
namespace {

// The sample sphere's drag and side force at the CFL ceiling of 1000: a 12-step cycle of about a
// percent on top of a slow drift; beside it the same drift alone, an airfoil's lift swinging as
// its wake forms, and runs settling.
TEST(CoefficientSwing, ACycleOnADriftSwingsAndADriftOrASettlingRunDoesNot) {
    struct Case {
        std::string name;
        std::function<Eigen::Vector3d(int)> coefficients;
        bool swings;
    };
    const auto cycle = [](int k) {
        return std::sin(2.0 * std::numbers::pi * k / 12.0);
    };
    const std::vector<Case> cases{
        {"cycle on a drift",
         [&](int k) {
             return Eigen::Vector3d(0.136 + 1e-5 * k + 0.0014 * cycle(k), -0.02,
                                    -0.104 - 1e-5 * k + 0.0008 * cycle(k));
         },
         true},
        {"drift alone, as the wake forms",
         [](int k) { return Eigen::Vector3d(0.12 + 4e-4 * k, -0.02, -0.09 - 3e-4 * k); }, false},
        {"a transient's swing of half the lift",
         [&](int k) { return Eigen::Vector3d(0.02, 1.0 + 0.5 * cycle(k), 0.0); }, false},
        {"noise of a settled run",
         [&](int k) { return Eigen::Vector3d(0.136 + 1e-7 * cycle(k), -0.02, -0.104); }, false},
        {"settling oscillation",
         [&](int k) {
             return Eigen::Vector3d(0.136 + 0.01 * std::exp(-0.5 * k) * cycle(k), -0.02, -0.104);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoefficientSwing swing(24, 1e-4);
        int first = -1;
        for (int k = 0; k < 60 && first < 0; ++k)
            if (swing.add(c.coefficients(k)))
                first = k;
        if (c.swings)
            EXPECT_EQ(first, 24); // as soon as the window is full
        else
            EXPECT_EQ(first, -1);
    }
}

TEST(CoefficientSwing, ASwingSeenStartsTheRecordAfresh) {
    CoefficientSwing swing(24, 1e-4);
    int seen = 0;
    for (int k = 0; k < 60; ++k)
        seen += swing.add(Eigen::Vector3d(0.136 + 0.0005 * (k % 2), 0.0, -0.1)) ? 1 : 0;
    EXPECT_EQ(seen, 2); // at steps 24 and 49: each needs a full window of its own
}

} // namespace
} // namespace brisvane::solver
