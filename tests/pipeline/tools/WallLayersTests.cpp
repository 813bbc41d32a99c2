#include "TestBodies.h"
#include "pipeline/WallLayers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace brisvane {
namespace {

using WallLayerSizing::airViscosity;
using WallLayerSizing::forFlow;

struct Flow {
    const char* name;
    double speed, density, length, cap;
    double first; // y+ = 1 under Cf = 0.026 Re^-1/7, worked out by hand
    double boundaryLayer;
};

void PrintTo(const Flow& flow, std::ostream* os) {
    *os << flow.name;
}

class LayersForFlow : public testing::TestWithParam<Flow> {};

// The first height is the hand-worked one; the layers reach the boundary layer (or the cap)
// with the gentlest growth that keeps the count usual, more of the steepest where it cannot,
// and never pass the cap.
TEST_P(LayersForFlow, StartAtYPlusOneAndCoverTheBoundaryLayer) {
    const Flow& f = GetParam();
    const WallLayers layers = forFlow(f.speed, f.density, airViscosity, f.length, f.cap);
    EXPECT_NEAR(layers.firstHeight, f.first, 0.005 * f.first);
    EXPECT_GE(layers.growth, WallLayerSizing::gentlestGrowth);
    EXPECT_LE(layers.growth, WallLayerSizing::steepestGrowth);
    EXPECT_GE(layers.count, 1);
    EXPECT_LE(layers.count, WallLayerSizing::mostLayers);
    const double wanted = std::min(f.boundaryLayer, f.cap);
    EXPECT_LE(layers.thickness(), f.cap);
    // They reach it, or one layer more would pass the cap.
    WallLayers more = layers;
    ++more.count;
    EXPECT_TRUE(layers.thickness() >= wanted || more.thickness() > f.cap)
        << layers.thickness() << " of " << wanted;
    // One layer fewer would not reach it.
    WallLayers fewer = layers;
    --fewer.count;
    EXPECT_LT(fewer.thickness(), wanted);
    if (layers.growth < WallLayerSizing::steepestGrowth) {
        EXPECT_LE(layers.count, WallLayerSizing::usualLayers);
    }
    if (layers.growth > WallLayerSizing::gentlestGrowth) {
        // A gentler growth would need more layers than usual.
        WallLayers gentler{layers.firstHeight, layers.growth - 0.01, WallLayerSizing::usualLayers};
        EXPECT_LT(gentler.thickness(), wanted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, LayersForFlow,
    testing::Values(Flow{"sample_sphere_defaults", 50, 1.225, 2, 0.05, 7.886e-6, 0.03178},
                    Flow{"one_metre_wing_defaults", 50, 1.225, 1, 0.025, 7.505e-6, 0.01825},
                    Flow{"slow_small_body", 1, 1.225, 1, 0.025, 2.838e-4, 0.03991},
                    Flow{"thick_layer_capped", 50, 1.225, 2, 0.005, 7.886e-6, 0.03178},
                    // More than the usual count reach the boundary layer or the cap.
                    Flow{"fast_long_body", 300, 1.225, 10, 0.25, 1.676e-6, 0.08048},
                    Flow{"fifty_metre_sphere", 50, 1.225, 50, 0.25, 9.925e-6, 0.4174},
                    // The sample wing at 200 m/s: a tenth of its finest cells, 0.01 m, is the
                    // cap.
                    Flow{"fast_wing_capped", 200, 1.225, 1, 0.01, 2.0716e-6, 0.01383}),
    [](const auto& info) { return std::string(info.param.name); });

// A ten-kilometre body at 300 m/s: its boundary layer, 20 m thick, would take 56 layers.
TEST(LayersForFlow, AtTheirMostLayersTheSteepestGrowthStops) {
    const WallLayers layers = forFlow(300, 1.225, airViscosity, 1e4, 100);
    EXPECT_EQ(layers.count, WallLayerSizing::mostLayers);
    EXPECT_EQ(layers.growth, WallLayerSizing::steepestGrowth);
    EXPECT_LT(layers.thickness(), 20);
}

TEST(LayersForFlow, NoLayersForInputsThatAreNoFlow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [speed, density, length, cap] : {std::array{0.0, 1.225, 1.0, 0.1},
                                                      {-50.0, 1.225, 1.0, 0.1},
                                                      {nan, 1.225, 1.0, 0.1},
                                                      {inf, 1.225, 1.0, 0.1},
                                                      {50.0, 0.0, 1.0, 0.1},
                                                      {50.0, 1.225, 0.0, 0.1},
                                                      {50.0, 1.225, nan, 0.1},
                                                      {50.0, 1.225, 1.0, 0.0},
                                                      {1e-9, 1.225, 1e-9, 0.1},
                                                      {1e300, 1e300, 1e300, 0.1}})
        EXPECT_EQ(forFlow(speed, density, airViscosity, length, cap), WallLayers{})
            << speed << " " << density << " " << length << " " << cap;
}

TEST(LayersForFlow, ThicknessAddsTheGrowingLayers) {
    EXPECT_DOUBLE_EQ((WallLayers{1e-3, 2, 3}).thickness(), 7e-3);
    EXPECT_DOUBLE_EQ((WallLayers{-1e-3, 2, 3}).thickness(), 7e-3);
    EXPECT_EQ((WallLayers{1e-3, 2, 0}).thickness(), 0);
}

TEST(LayerBodies, SharpWedgesAreRefusedRightAnglesAndCurvesAreNot) {
    EXPECT_EQ(WallLayerSizing::refusal(test::sphere(1, 24)), "");
    EXPECT_EQ(WallLayerSizing::refusal(test::box({0, 0, 0}, {2, 1, 1})), "");
    EXPECT_EQ(WallLayerSizing::refusal(test::roundedBox({1, 0.5f, 0.5f}, 32)), "");
    const std::string wing = WallLayerSizing::refusal(test::nacaWing(1, 2, 40, 8));
    EXPECT_TRUE(wing.ends_with(" edges sharper than 60°")) << wing;
}

TEST(LayerBodies, EnclosedVolumeIsSignedByTheFacing) {
    const TriangleMesh cube = test::box({0, 0, 0}, {1, 2, 3});
    EXPECT_NEAR(cube.enclosedVolume(), 6, 1e-6);
    std::vector<Vec3f> flipped = cube.positions();
    for (std::size_t i = 0; i < flipped.size(); i += 3)
        std::swap(flipped[i + 1], flipped[i + 2]);
    const TriangleMesh inward(flipped, cube.normals());
    EXPECT_NEAR(inward.enclosedVolume(), -6, 1e-6);
}

} // namespace
} // namespace brisvane
