#include "MeshFixtures.h"
#include "core/geometry/TriangleMesh.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace brisvane;
using brisvane::test::cube;
using brisvane::test::cubeCorners;
using brisvane::test::cubeFaces;
using brisvane::test::joined;
using brisvane::test::meshOf;
using brisvane::test::tetrahedron;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();

TriangleMesh translated(const TriangleMesh& mesh, const Vec3f& offset) {
    std::vector<Vec3f> positions;
    for (const Vec3f& p : mesh.positions()) {
        positions.push_back(p + offset);
    }
    return TriangleMesh(std::move(positions), mesh.normals());
}

/// Every welded index is valid and every normal is a unit vector.
void expectWellFormed(const WeldedMesh& w) {
    EXPECT_EQ(w.positions.size(), w.normals.size());
    for (const std::uint32_t i : w.indices) {
        EXPECT_LT(i, w.positions.size());
    }
    for (const Vec3f& n : w.normals) {
        EXPECT_NEAR(length(n), 1.0f, 1e-6f);
    }
}

} // namespace

TEST(Welding, CubeWeldsToEightCornersWithOutwardNormals) {
    const WeldedMesh w = cube().welded();
    ASSERT_EQ(w.positions.size(), 8u);
    EXPECT_EQ(w.indices.size(), 36u);
    expectWellFormed(w);
    for (std::size_t i = 0; i < w.positions.size(); ++i) {
        const Vec3f outward = w.positions[i] - Vec3f{0.5f, 0.5f, 0.5f};
        EXPECT_GT(dot(w.normals[i], outward), 0.0f) << "vertex " << i;
    }
    // First appearance order: the first triangle's corners are vertices 0, 1, 2.
    EXPECT_EQ(w.positions[1], cube().positions()[1]);
    EXPECT_EQ((std::vector<std::uint32_t>(w.indices.begin(), w.indices.begin() + 6)),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(Welding, MergedVertexKeepsItsFirstPositionAndCellsAreNotDistances) {
    // With a tolerance of 1, 0.2 and 0.4 share a cell, 0.49 and 0.51 do not.
    const TriangleMesh mesh = meshOf({{0.2f, 0, 0},
                                      {5, 0, 0},
                                      {0, 5, 0},
                                      {0.4f, 0, 0},
                                      {0, 5, 0},
                                      {0, 0, 5},
                                      {0.49f, 9, 0},
                                      {0.51f, 9, 0},
                                      {3, 3, 3}},
                                     {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    const WeldedMesh w = mesh.welded(1.0f);
    EXPECT_EQ(w.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(w.positions[0], (Vec3f{0.2f, 0, 0}));
    EXPECT_EQ(w.positions[4], (Vec3f{0.49f, 9, 0}));
    EXPECT_EQ(w.positions[5], (Vec3f{0.51f, 9, 0}));
    // Zero asks for the finest cell that fits; a negative or NaN tolerance falls back to the
    // default (1e-5 of the extent). Either way only the repeated corner (0, 5, 0) merges.
    for (const float bad : {0.0f, -1.0f, nanValue}) {
        EXPECT_EQ(mesh.welded(bad).positions.size(), 8u) << bad;
    }
}

TEST(Welding, VertexOfOnlyZeroAreaTrianglesPointsUp) {
    const TriangleMesh mesh =
        meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}}, {{0, 1, 2}, {3, 3, 0}});
    const WeldedMesh w = mesh.welded();
    ASSERT_EQ(w.positions.size(), 4u);
    EXPECT_EQ(w.normals[3], (Vec3f{0, 1, 0}));
    EXPECT_EQ(w.normals[1], (Vec3f{0, 0, 1}));
}

TEST(Welding, OpenEdgesOfKnownShapes) {
    const struct {
        const char* name;
        TriangleMesh mesh;
        std::int64_t open;
    } cases[] = {
        {"empty", TriangleMesh(), 0},
        {"one triangle", meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), 3},
        {"two triangles on one edge",
         meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}), 4},
        {"tetrahedron", tetrahedron(), 0},
        {"cube", cube(), 0},
        {"cube with a face missing",
         [] {
             std::vector<test::Triangle> faces = cubeFaces();
             faces.resize(10);
             return meshOf(cubeCorners(), faces);
         }(),
         4},
        // Three triangles on the edge 0–1: it is not open, their six other edges are.
        {"three triangles on one edge",
         meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}},
                {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}),
         6},
        // The sliver's two near ends weld: that edge vanishes and its other two coincide.
        {"collapsed edge", meshOf({{0, 0, 0}, {1e-9f, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), 0},
        // Every triangle welds into one point: no edge is left to group.
        {"triangles collapsed to points",
         meshOf({{0, 0, 0}, {1e-9f, 0, 0}, {0, 1e-9f, 0}, {5, 5, 5}}, {{0, 1, 2}, {3, 3, 3}}), 0},
        {"two copies of a closed surface", joined(cube(), cube()), 0},
        {"two separate cubes", joined(cube(), translated(cube(), {3, 0, 0})), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mesh.openEdgeCount(), c.open) << c.name;
    }
}

TEST(Welding, FarFromTheOriginTheCellIsCoarsenedToFit) {
    // 1e-5 of the extent, scaled by 1e6, would overflow a 32-bit cell; the cell grows so the
    // unit cube still welds correctly.
    for (const float offset : {1e6f, -1.5e7f}) {
        const TriangleMesh far = translated(cube(), {offset, 0, offset});
        EXPECT_EQ(far.welded().positions.size(), 8u) << offset;
        EXPECT_EQ(far.openEdgeCount(), 0) << offset;
    }
    // Absurd magnitudes and tolerances: a valid result, never undefined behaviour.
    const std::vector<TriangleMesh> extremes = {
        translated(cube(), {3e38f, -3e38f, 0}),
        meshOf({{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}}, {{0, 1, 2}}),
        meshOf({{0, 0, 0}, {1e-38f, 0, 0}, {0, 1e-38f, 0}}, {{0, 1, 2}}),
    };
    for (const TriangleMesh& mesh : extremes) {
        expectWellFormed(mesh.welded());
        expectWellFormed(mesh.welded(1e-30f));
        EXPECT_GE(mesh.openEdgeCount(), 0);
    }
    // An extent beyond the float range must not make the tolerance infinite either.
    EXPECT_EQ(extremes[1].welded().positions.size(), 3u);
    EXPECT_EQ(extremes[1].openEdgeCount(), 3);
    const TriangleMesh zeros = meshOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
    EXPECT_EQ(zeros.welded(0.0f).positions.size(), 1u);
}

TEST(Welding, EveryNonFinitePositionIsAVertexOfItsOwn) {
    // The cube welds as usual next to two triangles sharing "the same" NaN and infinite corner.
    const TriangleMesh broken =
        meshOf({{nanValue, 0, 0}, {inf, 0, 0}, {0, 0, 9}, {0, 9, 0}}, {{0, 1, 2}, {0, 1, 3}});
    const TriangleMesh mesh = joined(cube(), broken);
    const WeldedMesh w = mesh.welded();
    expectWellFormed(w);
    EXPECT_EQ(w.positions.size(), 8u + 6u);
    // The cube is closed; the two broken triangles share nothing, so all six edges are open.
    EXPECT_EQ(mesh.openEdgeCount(), 6);
    // Non-finite bounds do not make the tolerance infinite: the cube's corners stay apart.
    EXPECT_EQ(mesh.boundingMax().x, inf);
    EXPECT_EQ(joined(cube(), meshOf({{inf, inf, inf}, {-inf, 0, 0}, {0, 0, 0}}, {{0, 1, 2}}))
                  .welded()
                  .positions.size(),
              8u + 2u);
}
