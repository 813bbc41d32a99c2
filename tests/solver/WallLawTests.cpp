#include "solver/numerics/WallFaceReconstruction.h"
#include "solver/numerics/WallLaw.h"

#include <cmath>
#include <gtest/gtest.h>

namespace brisvane::solver {
namespace {

// Spalding's law in its own terms: the friction velocity found from a point's speed and
// distance puts the point back on the law, in the sublayer (u+ = y+), the buffer layer and the
// log layer (u+ = ln(y+) / 0.41 + 5).
TEST(WallLaw, FrictionVelocityPutsThePointOnTheLawOfTheWall) {
    const double nu = 1.5e-5;
    struct Case {
        double yPlus, uPlus; // a point of the law
        double tolerance;    // on u+
    };
    for (const Case c :
         {Case{0.5, 0.5, 1e-3}, Case{2.0, 2.0, 0.02}, Case{1e4, std::log(1e4) / 0.41 + 5.0, 1e-3},
          Case{1e6, std::log(1e6) / 0.41 + 5.0, 1e-4}}) {
        // Any friction velocity: the point's distance and speed follow from y+ and u+.
        const double uTau = 0.7, distance = c.yPlus * nu / uTau, speed = c.uPlus * uTau;
        const double found = spaldingFrictionVelocity(speed, distance, nu);
        EXPECT_NEAR(speed / found, c.uPlus, c.tolerance * c.uPlus) << "y+ " << c.yPlus;
    }
    EXPECT_EQ(spaldingFrictionVelocity(0.0, 1e-3, nu), 0.0);
}

// The gap's viscosity is the laminar one in the sublayer, and in the log layer the one that
// gives the law's shear over the gap: tau_w = rho u_tau^2 = viscosity * speed / distance.
TEST(WallLaw, GapViscosityIsLaminarInTheSublayerAndCarriesTheLogLawShearBeyond) {
    const double rho = 1.2, mu = 1.8e-5, nu = mu / rho;
    EXPECT_NEAR(wallLayerViscosity(1e-3, 1e-5, mu, rho), mu, 1e-3 * mu);
    EXPECT_EQ(wallLayerViscosity(0.0, 0.05, mu, rho), mu);

    const double speed = 50.0, distance = 0.05;
    const double viscosity = wallLayerViscosity(speed, distance, mu, rho);
    const double uTau = std::sqrt(viscosity * speed / distance / rho);
    EXPECT_NEAR(speed / uTau, std::log(uTau * distance / nu) / 0.41 + 5.0, 0.01);
    // Far beyond the sublayer: the mean of a log layer's eddy viscosity at the two ends,
    // rho kappa u_tau y / 2, would be several times more.
    EXPECT_LT(3.0 * viscosity, 0.5 * rho * 0.41 * uTau * distance);
}

// The wall's force comes from the law of the wall only where the first points off the wall lie
// beyond the viscous sublayer: resolved wall layers keep their control volumes' balance, and
// between the two the share rises smoothly.
TEST(WallLaw, ShareOfTheLawIsNoneInTheSublayerAndWholeBeyondTheBufferLayer) {
    struct Case {
        double yPlus, low, high;
    };
    for (const Case c : {Case{0.0, 0.0, 0.0}, Case{1.0, 0.0, 0.0}, Case{3.0, 0.0, 0.0},
                         Case{5.0, 0.05, 0.2}, Case{9.0, 0.45, 0.55}, Case{13.0, 0.8, 0.95},
                         Case{15.0, 1.0, 1.0}, Case{2000.0, 1.0, 1.0}})
        EXPECT_TRUE(wallLawShare(c.yPlus) >= c.low && wallLawShare(c.yPlus) <= c.high)
            << "y+ " << c.yPlus << ": " << wallLawShare(c.yPlus);
    EXPECT_EQ(wallLawShare(std::nan("")), 0.0);
    for (double yPlus = 3.0; yPlus < 15.0; yPlus += 0.25)
        EXPECT_LT(wallLawShare(yPlus), wallLawShare(yPlus + 0.25)) << "y+ " << yPlus;
}

// A wall cell's momentum balance beyond the law's force goes back to the flow only where the
// cell reaches out of the boundary layer: none for a log layer's first points, all for a body
// without near-wall layers, whose first points lie at y+ in the thousands.
TEST(WallLaw, OuterCellShareIsNoneInsideTheLayerAndWholeBeyondIt) {
    struct Case {
        double yPlus, low, high;
    };
    for (const Case c : {Case{0.0, 0.0, 0.0}, Case{300.0, 0.0, 0.0}, Case{1000.0, 0.0, 0.0},
                         Case{2000.0, 0.45, 0.55}, Case{3000.0, 1.0, 1.0}, Case{2e4, 1.0, 1.0},
                         Case{std::nan(""), 0.0, 0.0}})
        EXPECT_TRUE(outerWallCellShare(c.yPlus) >= c.low && outerWallCellShare(c.yPlus) <= c.high)
            << "y+ " << c.yPlus << ": " << outerWallCellShare(c.yPlus);
}

// The speed below a point of the wall layer, as a fraction of that point's: linear in the
// viscous sublayer, and in the log layer the law's u+ at the lower y+ over the point's u+.
TEST(WallLaw, SpeedRatioIsLinearInTheSublayerAndFollowsTheLogLawBeyond) {
    const double nu = 1e-6;
    EXPECT_NEAR(wallLayerSpeedRatio(1e-3, 1e-3, 0.5e-3, nu), 0.5, 1e-3); // y+ about 1
    EXPECT_EQ(wallLayerSpeedRatio(0.0, 0.05, 0.025, nu), 0.5);
    // A point at y+ 2000 and the height a quarter of its distance, y+ 500.
    const double uTau = 0.05, distance = 2000.0 * nu / uTau;
    const auto uPlus = [](double yPlus) {
        return std::log(yPlus) / 0.41 + 5.0;
    };
    const double speed = uPlus(2000.0) * uTau;
    EXPECT_NEAR(wallLayerSpeedRatio(speed, distance, 0.25 * distance, nu),
                uPlus(500.0) / uPlus(2000.0), 2e-3);
}

// A wall point's linear profile bent to the law: the part along the wall takes the law's speed at
// the height, the part across it stays linear; in the sublayer nothing changes.
TEST(WallLaw, FaceVelocityTakesTheLawAlongTheWallOnly) {
    WallLayerReach reach;
    reach.normal = Eigen::Vector3d(0.0, 0.0, 1.0);
    reach.distance = 0.04;
    reach.kinematicViscosity = 1e-6;
    // Linear: 0.3 along x and -0.02 across at a quarter of the reach, so 1.2 along at the reach.
    const Eigen::Vector3d linear(0.3, 0.0, -0.02);
    const Eigen::Vector3d u = wallLayerVelocity(linear, 0.01, reach);
    EXPECT_EQ(u.z(), linear.z());
    EXPECT_EQ(u.y(), 0.0);
    EXPECT_NEAR(u.x(), 1.2 * wallLayerSpeedRatio(1.2, 0.04, 0.01, 1e-6), 1e-12);
    EXPECT_GT(u.x(), 2.5 * linear.x()); // y+ of the reach about 1500
    reach.kinematicViscosity = 1.0;     // all sublayer
    EXPECT_NEAR((wallLayerVelocity(linear, 0.01, reach) - linear).norm(), 0.0, 1e-5);
}

} // namespace
} // namespace brisvane::solver
