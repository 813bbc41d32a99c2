// A blunt nose whose flat front turns into its sides over rounded corners, in a turbulent flow at
// the application's defaults, on meshes whose wall points lie further apart or closer together:
// the flow accelerates from the stagnation point round the corners to several times the dynamic
// pressure's suction, and the total pressure, which nothing there can raise, rises above the
// free stream's by a discretisation error that must shrink as the wall points come closer.
#include "RoundedNoseRun.h"

#include <gtest/gtest.h>

namespace brisvane::solver {
namespace {

TEST(RoundedNose, TotalPressureExcessShrinksAsTheWallPointsComeCloser) {
    // 15 degrees a wall point round the corners and 5 cm on the flats, as the samples' rims
    // have them; then 3.75 degrees and 6.6 mm.
    const test::RoundedNoseResult coarse = test::solveRoundedNose(6, 0.052);
    const test::RoundedNoseResult fine = test::solveRoundedNose(24, 0.0066);
    for (const auto* run : {&coarse, &fine}) {
        EXPECT_TRUE(run->converged);
        EXPECT_NEAR(run->stagnationCp, 1.0, 0.03);
    }
    EXPECT_LT(fine.noseExcess, 0.1) << "at (" << fine.x << ", " << fine.y << ")";
    EXPECT_LT(fine.noseExcess, 0.3 * coarse.noseExcess)
        << "coarse " << coarse.noseExcess << " at (" << coarse.x << ", " << coarse.y << ")";
}

} // namespace
} // namespace brisvane::solver
