// Nothing ahead of a blunt nose's widest section raises the total pressure above the free
// stream's: on the meshes of RoundedNoseRunTests it stays within 2 % of the dynamic pressure,
// as the bound asks of every mesh.
#include "RoundedNoseRun.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <utility>

namespace brisvane::solver {
namespace {

TEST(RoundedNoseValidation, TotalPressureStaysWithinTwoPercentOfTheDynamicPressure) {
    const std::pair<int, double> meshes[] = {{6, 0.052}, {6, 0.0066}, {24, 0.0066}};
    for (const auto& [perCorner, spacing] : meshes) {
        const test::RoundedNoseResult run = test::solveRoundedNose(perCorner, spacing);
        std::printf("%d wall points a corner, %.4f m on the flats: stagnation Cp %.4f, total "
                    "pressure %.4f q above the free stream's at (%.4f, %.4f)\n",
                    perCorner, spacing, run.stagnationCp, run.noseExcess, run.x, run.y);
        EXPECT_TRUE(run.converged);
        EXPECT_LE(run.noseExcess, 0.02) << perCorner << " a corner, " << spacing << " m";
    }
}

} // namespace
} // namespace brisvane::solver
