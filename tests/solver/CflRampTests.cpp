#include "solver/driver/CflRamp.h"
#include "solver/driver/ConfigFile.h"
#include "solver/driver/RunSettings.h"

#include <gtest/gtest.h>
#include <string>

namespace brisvane::solver {
namespace {

RunSettings settings(const std::string& cflLines) {
    return readRunSettings(ConfigFile::parse(
        "SOLVER= INC_NAVIER_STOKES\nINC_DENSITY_INIT= 1.0\nINC_VELOCITY_INIT= ( 1.0, 0.0, 0.0 )\n"
        "MU_CONSTANT= 1.0E-03\nITER= 10\nMESH_FILENAME= mesh.su2\n"
        "MARKER_HEATFLUX= ( body, 0.0 )\nMARKER_FAR= ( farfield )\n" +
        cflLines));
}

TEST(CflRamp, AFixedCflStaysFixedWhenTheResidualsJump) {
    const RunSettings s = settings("CFL_NUMBER= 50.0\nCFL_ADAPT= NO\n");
    CflRamp cfl(s.numerics);
    cfl.accepted(0, -5.0);
    cfl.accepted(1, -3.0); // a jump of two orders
    EXPECT_DOUBLE_EQ(cfl.value(), 50.0);
    cfl.rejected(2);
    EXPECT_DOUBLE_EQ(cfl.value(), 5.0);
    for (int k = 3; k < 10; ++k)
        cfl.accepted(k, -5.0);
    EXPECT_DOUBLE_EQ(cfl.value(), 50.0); // back to it, never above
}

TEST(CflRamp, AnAdaptiveCflGrowsToItsCeilingAndBacksOffOnAJump) {
    const RunSettings s =
        settings("CFL_NUMBER= 10.0\nCFL_ADAPT= YES\nCFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 100.0 )\n");
    CflRamp cfl(s.numerics);
    for (int k = 0; k < 20; ++k)
        cfl.accepted(k, -5.0 - 0.1 * k);
    EXPECT_DOUBLE_EQ(cfl.value(), 100.0);
    cfl.accepted(20, -3.0);
    EXPECT_DOUBLE_EQ(cfl.value(), 50.0);
}

TEST(CflRamp, ALoweredCeilingHoldsTheRampTenfoldLowerAndAFixedCflKeepsItsValue) {
    const RunSettings s =
        settings("CFL_NUMBER= 10.0\nCFL_ADAPT= YES\nCFL_ADAPT_PARAM= ( 0.5, 2.0, 1.0, 1000.0 )\n");
    CflRamp cfl(s.numerics);
    int k = 0;
    for (; !cfl.reachedCeiling(); ++k)
        cfl.accepted(k, -5.0 - 0.1 * k);
    EXPECT_DOUBLE_EQ(cfl.value(), 1000.0);
    cfl.lowerCeiling();
    EXPECT_DOUBLE_EQ(cfl.value(), 100.0);
    EXPECT_FALSE(cfl.reachedCeiling());
    for (int n = 0; n < 10; ++n, ++k)
        cfl.accepted(k, -5.0 - 0.1 * k);
    EXPECT_DOUBLE_EQ(cfl.value(), 100.0);
    EXPECT_TRUE(cfl.reachedCeiling());
    for (int n = 0; n < 3; ++n)
        cfl.lowerCeiling();
    EXPECT_DOUBLE_EQ(cfl.value(), 1.0); // never below the least CFL number

    const RunSettings fixed = settings("CFL_NUMBER= 50.0\nCFL_ADAPT= NO\n");
    CflRamp still(fixed.numerics);
    still.accepted(0, -5.0);
    still.lowerCeiling();
    EXPECT_DOUBLE_EQ(still.value(), 50.0);
}

} // namespace
} // namespace brisvane::solver
