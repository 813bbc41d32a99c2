#include "core/geometry/SampleBodies.h"
#include "core/geometry/SurfaceSimplification.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace brisvane {
namespace {

// Each edge on exactly two facets, with corners the same only where they are the same point.
bool closedManifold(const TriangleMesh& mesh) {
    const WeldedMesh welded = mesh.welded(0.0f);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (std::size_t i = 0; i < welded.indices.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t a = welded.indices[i + k];
            const std::uint32_t b = welded.indices[i + (k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    return std::all_of(uses.begin(), uses.end(), [](const auto& u) { return u.second == 2; });
}

// A fine sphere down to a tenth of its facets: still closed, turned the same way, on the sphere
// to within the tolerance, and with the normals of its own facets.
TEST(SurfaceSimplification, AFineSphereKeepsItsShapeClosedAndOutward) {
    const TriangleMesh fine = SampleBodies::icosphere(1.0f, 6);
    const TriangleMesh coarse = SurfaceSimplification::simplified(fine, 8000, 5e-3f);
    EXPECT_LE(coarse.triangleCount(), 8000u);
    EXPECT_GT(coarse.triangleCount(), 7000u);
    EXPECT_EQ(coarse.openEdgeCount(), 0);
    EXPECT_NEAR(coarse.enclosedVolume(), fine.enclosedVolume(),
                0.01 * std::abs(fine.enclosedVolume()));
    float farthest = 0;
    for (const Vec3f& p : coarse.positions())
        farthest = std::max(farthest, std::abs(length(p) - 1.0f));
    EXPECT_LT(farthest, 5e-3f);
    const auto& p = coarse.positions();
    for (std::size_t i = 0; i < p.size(); i += 3) {
        const Vec3f n = normalizedOrZero(cross(p[i + 1] - p[i], p[i + 2] - p[i]));
        ASSERT_NEAR(dot(n, coarse.normals()[i]), 1.0f, 1e-4f);
        // Outward, as the icosphere's facets are.
        ASSERT_GT(dot(n, normalizedOrZero(p[i])), 0.5f);
    }
}

// Flat faces lose their inner points at no cost, the box's edges and corners stay where they
// are, and the tolerance stops the collapses on the rounded edges before the target is reached.
TEST(SurfaceSimplification, FlatFacesGoFirstAndTheToleranceHoldsTheRest) {
    const TriangleMesh box = SampleBodies::roundedBox({2, 1, 1}, 0.1f, 0.01f, 8);
    const TriangleMesh coarse = SurfaceSimplification::simplified(box, 0, 1e-4f);
    EXPECT_LT(coarse.triangleCount(), box.triangleCount() / 5);
    EXPECT_GT(coarse.triangleCount(), 100u);
    EXPECT_EQ(coarse.openEdgeCount(), 0);
    EXPECT_EQ(coarse.boundingMin(), box.boundingMin());
    EXPECT_EQ(coarse.boundingMax(), box.boundingMax());
    EXPECT_NEAR(coarse.enclosedVolume(), box.enclosedVolume(), 1e-3 * box.enclosedVolume());
}

// A lens so thin that its two sides come within the usual welding tolerance of each other near
// its sharp rim: welded together they made edges of four facets, which gmsh split without end.
TEST(SurfaceSimplification, TheSidesOfAThinSharpEdgeStayApart) {
    const TriangleMesh sphere = SampleBodies::icosphere(1.0f, 5);
    std::vector<Vec3f> flat = sphere.positions();
    for (Vec3f& p : flat)
        p.y *= 1e-4f;
    const TriangleMesh lens(flat, sphere.normals());
    ASSERT_TRUE(closedManifold(lens));
    const TriangleMesh coarse = SurfaceSimplification::simplified(lens, 2000, 1e-3f);
    EXPECT_LT(coarse.triangleCount(), lens.triangleCount() / 2);
    EXPECT_TRUE(closedManifold(coarse));
}

TEST(SurfaceSimplification, AMeshAtItsTargetIsReturnedAsIs) {
    const TriangleMesh sphere = SampleBodies::icosphere(1.0f, 2);
    EXPECT_EQ(SurfaceSimplification::simplified(sphere, sphere.triangleCount(), 1.0f), sphere);
}

} // namespace
} // namespace brisvane
