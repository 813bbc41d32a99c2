#include "MeshFixtures.h"
#include "core/geometry/SampleBodies.h"
#include "core/geometry/SilhouetteArea.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace brisvane;
using brisvane::test::cubeCorners;
using brisvane::test::cubeFaces;
using brisvane::test::joined;
using brisvane::test::meshOf;
using brisvane::test::Triangle;

namespace {

TriangleMesh box(Vec3f lo, Vec3f hi, bool inward = false) {
    std::vector<Vec3f> corners;
    for (const Vec3f& c : cubeCorners())
        corners.push_back(lo + c * (hi - lo));
    std::vector<Triangle> faces = cubeFaces();
    if (inward)
        for (Triangle& f : faces)
            std::swap(f[1], f[2]);
    return meshOf(corners, faces);
}

const Vec3f up{0, 0, 1};

} // namespace

TEST(SilhouetteArea, CoversEachPlaceOnceWhateverWayTheFacetsFace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TriangleMesh slab = box({0, 0, 0}, {2, 3, 4});
    // Two blocks one above the other, overlapping by half seen from above: the facets facing
    // up add up to 4 m², the outline is 3 m².
    const TriangleMesh stacked = joined(box({0, 0, 0}, {2, 1, 1}), box({1, 0, 2}, {3, 1, 3}));
    struct Case {
        std::string name;
        TriangleMesh mesh;
        Vec3f along;
        double area;
    };
    const std::vector<Case> cases{
        {"box from above", slab, up, 6},
        {"box from the side", slab, {1, 0, 0}, 12},
        {"box from below", slab, {0, -1, 0}, 8},
        {"box with its facets turned inward", box({0, 0, 0}, {2, 3, 4}, true), up, 6},
        {"blocks over each other", stacked, up, 3},
        {"blocks apart from the front", stacked, {0, 1, 0}, 4},
        {"square seen edge-on", meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 1, 2}}), up, 0},
        {"triangle seen slanting", meshOf({{0, 0, 0}, {2, 0, 1}, {0, 3, 2}}, {{0, 1, 2}}),
         Vec3f{0.6f, 0, 0.8f}, 0.5 * std::fabs(0.6 * -3 + 0.8 * 6)},
        {"facet with a NaN corner", meshOf({{0, 0, 0}, {1, 0, 0}, {0, nan, 0}}, {{0, 1, 2}}), up,
         0},
        {"no facets", TriangleMesh(), up, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(silhouetteArea(c.mesh, c.along), c.area, 1e-4 * std::max(1.0, c.area));
    }
    EXPECT_DOUBLE_EQ(double(stacked.projectedArea(up)), 4.0) << "the sum counts the overlap twice";
}

TEST(SilhouetteArea, AgreesWithTheFacetsFacingTheAxisOnARoundConvexBody) {
    // Convex: every line along the axis meets the surface once on the way in, so the sum of
    // the facets facing the axis is the outline, curved and polygonal at once.
    const TriangleMesh ball = SampleBodies::icosphere(1.0f, 4);
    for (const Vec3f along : {Vec3f{0, 0, 1}, Vec3f{1, 0, 0}, Vec3f{0.48f, 0.6f, 0.64f}}) {
        const double sum = ball.projectedArea(along);
        EXPECT_NEAR(silhouetteArea(ball, along), sum, 1e-4 * sum);
    }
}
