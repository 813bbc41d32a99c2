#include "MeshFixtures.h"
#include "core/geometry/BodyInspection.h"
#include "core/geometry/CrossingFacets.h"
#include "core/geometry/SampleBodies.h"
#include "core/geometry/TriangleCrossing.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>

using namespace brisvane;
using brisvane::test::cube;
using brisvane::test::cubeCorners;
using brisvane::test::cubeFaces;
using brisvane::test::joined;
using brisvane::test::meshOf;
using brisvane::test::Triangle;

namespace {

TriangleMesh moved(const TriangleMesh& mesh, const Vec3f& offset) {
    std::vector<Vec3f> positions;
    for (const Vec3f& p : mesh.positions())
        positions.push_back(p + offset);
    return TriangleMesh(std::move(positions), mesh.normals());
}

// The facets `turn` picks wound the other way round.
TriangleMesh turned(const TriangleMesh& mesh, const std::function<bool(std::size_t)>& turn) {
    std::vector<Vec3f> positions = mesh.positions();
    for (std::size_t f = 0; f < mesh.triangleCount(); ++f)
        if (turn(f))
            std::swap(positions[3 * f + 1], positions[3 * f + 2]);
    return TriangleMesh(std::move(positions), mesh.normals());
}

TriangleMesh withoutLast(const TriangleMesh& mesh, std::size_t facets) {
    std::vector<Vec3f> p(mesh.positions().begin(), mesh.positions().end() - 3 * long(facets));
    std::vector<Vec3f> n(mesh.normals().begin(), mesh.normals().end() - 3 * long(facets));
    return TriangleMesh(std::move(p), std::move(n));
}

TriangleMesh withPosition(const TriangleMesh& mesh, std::size_t i, Vec3f value) {
    std::vector<Vec3f> positions = mesh.positions();
    positions[i] = value;
    return TriangleMesh(std::move(positions), mesh.normals());
}

TriangleMesh box(Vec3f lo, Vec3f hi) {
    std::vector<Vec3f> c;
    for (int i = 0; i < 8; ++i)
        c.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    return meshOf(c, cubeFaces());
}

// A unit cube whose top is a fan pushed down through its bottom.
TriangleMesh dentedThroughCube() {
    std::vector<Vec3f> points = cubeCorners();
    points.push_back({0.5f, 0.5f, -0.5f});
    std::vector<Triangle> faces;
    for (const Triangle& f : cubeFaces())
        if (!(f[0] == 4 && (f[1] == 5 || f[1] == 7)))
            faces.push_back(f);
    for (const Triangle& f : std::vector<Triangle>{{4, 5, 8}, {5, 7, 8}, {7, 6, 8}, {6, 4, 8}})
        faces.push_back(f);
    return meshOf(points, faces);
}

// A unit cube whose top is a fan around its centre, one of whose facets has its corner E
// pushed just across the edge to the centre, over its neighbour, and is listed the other way
// round: wound against its three neighbours, it faces up as they do (a fold in a CAD export).
TriangleMesh foldedTopCube() {
    std::vector<Vec3f> points = cubeCorners();
    points.push_back({0.5f, 0.5f, 1});   // 8: the centre M
    points.push_back({0.76f, 0.26f, 1}); // 9: E, across the edge from corner 5 to M
    std::vector<Triangle> faces;
    for (const Triangle& f : cubeFaces())
        if (!(f[0] == 4 && (f[1] == 5 || f[1] == 7)))
            faces.push_back(f);
    for (const Triangle& f :
         std::vector<Triangle>{{4, 5, 9}, {5, 9, 8}, {8, 4, 9}, {5, 7, 8}, {7, 6, 8}, {6, 4, 8}})
        faces.push_back(f);
    return meshOf(points, faces);
}

// A latitude-longitude sphere, wound outward.
TriangleMesh sphere(float radius, int segments) {
    std::vector<Vec3f> points;
    const int rings = segments / 2;
    points.push_back({0, 0, radius});
    for (int i = 1; i < rings; ++i) {
        const double theta = std::numbers::pi * i / rings;
        for (int j = 0; j < segments; ++j) {
            const double phi = 2 * std::numbers::pi * j / segments;
            points.push_back({float(radius * std::sin(theta) * std::cos(phi)),
                              float(radius * std::sin(theta) * std::sin(phi)),
                              float(radius * std::cos(theta))});
        }
    }
    points.push_back({0, 0, -radius});
    const auto ring = [&](int i, int j) {
        return std::uint32_t(1 + (i - 1) * segments + (j % segments));
    };
    const auto south = std::uint32_t(points.size() - 1);
    std::vector<Triangle> faces;
    for (int j = 0; j < segments; ++j) {
        faces.push_back({0, ring(1, j), ring(1, j + 1)});
        for (int i = 1; i + 1 < rings; ++i) {
            faces.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
            faces.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
        }
        faces.push_back({ring(rings - 1, j), south, ring(rings - 1, j + 1)});
    }
    return meshOf(points, faces);
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct HostileBody {
    std::string name;
    TriangleMesh mesh;
    std::optional<BodyDefect> defect;
    // Checks of the counts that name the defect.
    std::function<void(const BodyInspection&)> counts = [](const BodyInspection&) {
    };
};

std::vector<HostileBody> hostileBodies() {
    return {
        {"empty", TriangleMesh(), BodyDefect::noFacets},
        {"one NaN coordinate", withPosition(cube(), 5, {0, nan, 1}),
         BodyDefect::nonFiniteCoordinates,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.nonFiniteFacets, 1);
         }},
        {"an infinite coordinate", withPosition(cube(), 0, {inf, 0, 0}),
         BodyDefect::nonFiniteCoordinates},
        {"at x = 1e8", moved(cube(), {1e8f, 0, 0}), BodyDefect::coarseCoordinates,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.coordinateSpacing, 8.0f);
         }},
        {"at x = 1e30", moved(cube(), {1e30f, 0, 0}), BodyDefect::coarseCoordinates},
        {"1e37 across", cube(0.0f, 1e37f), BodyDefect::coarseCoordinates},
        {"all in one point", cube(2.0f, 2.0f), BodyDefect::flat},
        {"plate of zero thickness", box({0, 0, 0}, {1, 1, 0}), BodyDefect::flat,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.collapsedFacets, 8);
         }},
        {"plate thinner than the weld", box({0, 0, 0}, {1, 1, 1e-7f}), BodyDefect::flat},
        {"one triangle", withoutLast(cube(), 11), BodyDefect::openEdges,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.openEdges, 3);
         }},
        {"box without one facet", withoutLast(cube(), 1), BodyDefect::openEdges,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.openEdges, 3);
         }},
        {"box without a side", withoutLast(cube(), 2), BodyDefect::openEdges,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.openEdges, 4);
         }},
        {"cubes sharing an edge", joined(cube(), box({1, 1, 0}, {2, 2, 1})),
         BodyDefect::touchingParts,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.overusedEdges, 1);
             EXPECT_EQ(r.parts, 2);
         }},
        {"an assembly of parts touching along an edge, one passing through another",
         joined(joined(cube(), box({1, 1, 0}, {2, 2, 1})),
                box({0.25f, 0.25f, -0.5f}, {0.75f, 0.75f, 0.5f})),
         BodyDefect::overlappingParts,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.parts, 3);
             EXPECT_EQ(r.overusedEdges, 1);
             EXPECT_GT(r.partCrossings, 0);
             EXPECT_NEAR(r.crossingAt.z, 0.0f, 0.5f);
         }},
        {"cubes touching face to face, one closed body without the face they share",
         joined(cube(), box({1, 0, 0}, {2, 1, 1})), std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.parts, 1);
             EXPECT_EQ(r.surplusFacets, 4);
         }},
        {"a facet given twice", joined(cube(), withoutLast(cube(), 11)), std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.surplusFacets, 1);
             EXPECT_EQ(r.parts, 1);
         }},
        {"two overlapping cubes", joined(cube(), cube(0.5f, 1.5f)), BodyDefect::overlappingParts,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.parts, 2);
             EXPECT_GT(r.partCrossings, 0);
             EXPECT_EQ(r.selfCrossings, 0);
         }},
        {"a cube inside a cube", joined(cube(0.0f, 3.0f), cube(1.0f, 2.0f)),
         BodyDefect::overlappingParts,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.partCrossings, 0);
             EXPECT_EQ(r.nestedParts, 1);
         }},
        {"a cube dented through itself", dentedThroughCube(), BodyDefect::selfIntersecting,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.parts, 1);
             EXPECT_GT(r.selfCrossings, 0);
             EXPECT_NEAR(r.crossingAt.z, -0.1f, 0.5f);
         }},
        {"two separate cubes", joined(cube(), cube(2.0f, 3.0f)), std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.parts, 2);
         }},
        {"a cube 1 m across 1000 m out", moved(cube(), {1000, 0, 0}), std::nullopt},
        {"a fine sphere", sphere(1.0f, 128), std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.parts, 1);
             EXPECT_EQ(r.reorientedFacets, 0);
             EXPECT_EQ(r.selfCrossings, 0);
         }},
        {"a cube with its top turned in",
         turned(cube(), [](std::size_t f) { return f == 2 || f == 3; }), std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.reorientedFacets, 2);
         }},
        // Turned to agree with its neighbours, it would face against them all: a crease of 180
        // degrees that gmsh cannot parametrize (the propeller's four such facets).
        {"a cube with a facet folded over its neighbours", foldedTopCube(), std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.reorientedFacets, 0);
             EXPECT_EQ(r.orientationConflicts, 0);
         }},
        {"a cube inside out", turned(cube(), [](std::size_t) { return true; }), std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.reorientedFacets, 12);
         }},
        {"a sphere inside out, one cube right",
         joined(turned(sphere(1.0f, 32), [](std::size_t) { return true; }), cube(3.0f, 4.0f)),
         std::nullopt,
         [](const BodyInspection& r) {
             EXPECT_EQ(r.parts, 2);
             EXPECT_EQ(r.reorientedFacets, 32 * 16 * 2 - 2 * 32);
         }},
    };
}

TEST(BodyInspection, NamesTheDefectOfEveryHostileBody) {
    for (const HostileBody& body : hostileBodies()) {
        SCOPED_TRACE(body.name);
        const BodyInspection r = inspectBody(body.mesh);
        EXPECT_EQ(r.defect, body.defect);
        body.counts(r);
        if (r.defect) {
            EXPECT_FALSE(r.changed);
        } else if (r.changed) {
            EXPECT_EQ(std::int64_t(r.changed->triangleCount()),
                      r.facets - r.collapsedFacets - r.surplusFacets);
        }
    }
}

TEST(BodyInspection, TurnsEveryPartOutwardAndLeavesAGoodBodyAlone) {
    for (const HostileBody& body : hostileBodies()) {
        if (body.defect)
            continue;
        SCOPED_TRACE(body.name);
        const BodyInspection r = inspectBody(body.mesh);
        EXPECT_EQ(r.changed.has_value(), r.reorientedFacets > 0 || r.surplusFacets > 0);
        const TriangleMesh& meshed = r.changed ? *r.changed : body.mesh;
        // Outward: every part's volume positive, so the whole is too, and nothing left to turn.
        EXPECT_GT(meshed.enclosedVolume(), 0.0);
        const BodyInspection again = inspectBody(meshed);
        EXPECT_EQ(again.reorientedFacets, 0);
        EXPECT_FALSE(again.changed);
        // Facets get the normal of their winding.
        for (std::size_t f = 0; r.changed && f < meshed.triangleCount(); ++f) {
            const auto& p = meshed.positions();
            EXPECT_GT(dot(meshed.normals()[3 * f],
                          cross(p[3 * f + 1] - p[3 * f], p[3 * f + 2] - p[3 * f])),
                      0.0f);
        }
    }
}

TEST(BodyInspection, TheSamplesPassAsTheyAre) {
    for (const TriangleMesh& sample :
         {SampleBodies::sphere(), SampleBodies::roundedBox(), SampleBodies::simpleWing()}) {
        const BodyInspection r = inspectBody(sample);
        EXPECT_FALSE(r.defect);
        EXPECT_EQ(r.parts, 1);
        EXPECT_FALSE(r.changed);
    }
}

TEST(BodyInspection, LeavesOutFacetsWithoutArea) {
    // A cube with one extra facet whose corners weld to a point and a line.
    TriangleMesh extra = joined(cube(), meshOf({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}));
    const BodyInspection r = inspectBody(extra);
    EXPECT_FALSE(r.defect);
    EXPECT_EQ(r.collapsedFacets, 1);
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.changed->triangleCount(), 12u);
}

struct CrossingCase {
    std::string name;
    TriangleCorners a, b;
    bool crosses;
};

TEST(TriangleCrossing, CrossingIsNotTouching) {
    const TriangleCorners flat{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}};
    const std::vector<CrossingCase> cases = {
        {"pierced", flat, {{{0.5, 0.5, -1}, {0.5, 0.5, 1}, {0.6, 0.7, 1}}}, true},
        {"above", flat, {{{0.5, 0.5, 0.1}, {0.5, 0.5, 1}, {0.6, 0.7, 1}}}, false},
        {"resting on a corner", flat, {{{0.5, 0.5, 0}, {0.5, 0.5, 1}, {0.6, 0.7, 1}}}, false},
        {"resting on an edge", flat, {{{0.5, 0.5, 0}, {0.7, 0.5, 0}, {0.6, 0.7, 1}}}, false},
        {"in the same plane", flat, {{{0.5, 0.5, 0}, {1.5, 0.2, 0}, {0.2, 1.5, 0}}}, false},
        {"beside, through the plane", flat, {{{3, 3, -1}, {3, 3, 1}, {4, 3, 1}}}, false},
        {"meeting at an edge end", flat, {{{2, 0, -1}, {2, 0, 1}, {3, 0, 1}}}, false},
        {"degenerate", flat, {{{0.5, 0.5, -1}, {0.5, 0.5, 1}, {0.5, 0.5, 0}}}, false},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trianglesCross(c.a, c.b, 1e-9), c.crosses);
        EXPECT_EQ(trianglesCross(c.b, c.a, 1e-9), c.crosses);
    }
}

TEST(CrossingFacets, FindsEachPairOnceAndStopsAtTheLimit) {
    const TriangleMesh body = joined(cube(), cube(0.5f, 1.5f));
    const WeldedMesh w = body.welded();
    std::vector<FacetPair> all = crossingFacets(w.positions, w.indices, 1e-9, 1000);
    ASSERT_FALSE(all.empty());
    std::sort(all.begin(), all.end(), [](const FacetPair& a, const FacetPair& b) {
        return std::pair(a.first, a.second) < std::pair(b.first, b.second);
    });
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (const FacetPair& p : all) {
        EXPECT_LT(p.first, 12u);
        EXPECT_GE(p.second, 12u);
    }
    EXPECT_EQ(crossingFacets(w.positions, w.indices, 1e-9, 2).size(), 2u);
}

TEST(CrossingFacets, TheSameBodyNamesTheSamePlaceEveryTime) {
    // Many workers share the search: the place the user is told must not depend on which
    // finished first.
    std::vector<Vec3f> shifted = sphere(1.0f, 48).positions();
    for (Vec3f& p : shifted)
        p.x += 0.8f;
    const TriangleMesh body =
        joined(sphere(1.0f, 48), TriangleMesh(shifted, std::vector<Vec3f>(shifted.size())));
    const BodyInspection first = inspectBody(body);
    ASSERT_EQ(first.defect, BodyDefect::overlappingParts);
    for (int again = 0; again < 10; ++again) {
        const BodyInspection r = inspectBody(body);
        EXPECT_EQ(r.partCrossings, first.partCrossings);
        EXPECT_EQ(r.crossingAt, first.crossingAt) << again;
    }
}

} // namespace
