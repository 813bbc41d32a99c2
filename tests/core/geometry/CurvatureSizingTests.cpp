#include "MeshFixtures.h"
#include "core/geometry/CurvatureSizing.h"
#include "core/geometry/SampleBodies.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace brisvane {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float smallest = 0.001f;
constexpr float largest = 1.0f;

std::vector<float> sizesOf(const WeldedMesh& mesh) {
    return CurvatureSizing::vertexSizes(mesh, {12, 12, 12}, 40, smallest, largest);
}

// The size asked for at the vertices nearest to `where`, and the largest and smallest of all.
struct Measured {
    float near = 0;
    float least = 0;
    float most = 0;
};

Measured measure(const TriangleMesh& body, const Vec3f& where) {
    const WeldedMesh mesh = body.welded();
    const std::vector<float> sizes = sizesOf(mesh);
    Measured m{0, *std::min_element(sizes.begin(), sizes.end()),
               *std::max_element(sizes.begin(), sizes.end())};
    float best = std::numeric_limits<float>::max();
    for (std::size_t v = 0; v < sizes.size(); ++v) {
        const float d = length(mesh.positions[v] - where);
        if (d < best) {
            best = d;
            m.near = sizes[v];
        }
    }
    return m;
}

// A box of the given extents: flat faces meeting at sharp edges.
TriangleMesh box(Vec3f size) {
    std::vector<Vec3f> corners = test::cubeCorners();
    for (Vec3f& c : corners)
        c = {c.x * size.x, c.y * size.y, c.z * size.z};
    return test::meshOf(corners, test::cubeFaces());
}

// A wedge along z whose two long sides meet at `degrees`: a sharp trailing edge and nothing else.
TriangleMesh wedge(float degrees) {
    const float half = 0.5f * degrees * pi / 180;
    const std::vector<Vec3f> p = {{0, 0, 0}, {1, std::tan(half), 0}, {1, -std::tan(half), 0},
                                  {0, 0, 2}, {1, std::tan(half), 2}, {1, -std::tan(half), 2}};
    return test::meshOf(
        p,
        {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3}, {0, 3, 5}, {0, 5, 2}, {1, 2, 5}, {1, 5, 4}});
}

// A cylinder of radius r along z with flat ends, `segments` facets around and two rings of
// them along it.
TriangleMesh cylinder(float r, int segments) {
    std::vector<Vec3f> p;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * pi * float(i) / float(segments);
        for (int ring = 0; ring < 3; ++ring)
            p.push_back({r * std::cos(a), r * std::sin(a), 2 * r * float(ring)});
    }
    const auto centre = std::uint32_t(p.size());
    p.push_back({0, 0, 0});
    p.push_back({0, 0, 4 * r});
    std::vector<test::Triangle> faces;
    for (int i = 0; i < segments; ++i) {
        const auto a = std::uint32_t(3 * i), b = std::uint32_t(3 * ((i + 1) % segments));
        for (std::uint32_t ring = 0; ring < 2; ++ring) {
            faces.push_back({a + ring, b + ring, b + ring + 1});
            faces.push_back({a + ring, b + ring + 1, a + ring + 1});
        }
        faces.push_back({centre, b, a});
        faces.push_back({centre + 1, a + 2, b + 2});
    }
    return test::meshOf(p, faces);
}

struct Shape {
    std::string name;
    std::function<TriangleMesh()> make;
    Vec3f where;     // a point of the surface
    float expected;  // the size asked for there: 12 cells around a turn of its radius
    float tolerance; // relative
    bool flatOnly;   // no vertex asks for less than the largest size
};

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.name;
}

class VertexSizes : public testing::TestWithParam<Shape> {};

TEST_P(VertexSizes, FollowTheCurvatureAndIgnoreSharpEdges) {
    const Shape& shape = GetParam();
    const Measured m = measure(shape.make(), shape.where);
    if (shape.flatOnly) {
        EXPECT_EQ(m.least, largest);
        return;
    }
    EXPECT_NEAR(m.near, shape.expected, shape.tolerance * shape.expected);
    EXPECT_GE(m.least, smallest);
    EXPECT_LE(m.most, largest);
}

// An ellipse's radius of curvature is b²/a at the ends of its long axis and a²/b at the ends of
// the short one; a sphere curves both ways, so it asks for half a cylinder's size.
INSTANTIATE_TEST_SUITE_P(
    Shapes, VertexSizes,
    testing::Values(Shape{"cylinder",
                          [] { return cylinder(0.1f, 48); },
                          {0.1f, 0, 0.2f},
                          2 * pi * 0.1f / 12,
                          0.05f,
                          false},
                    Shape{"sphere",
                          [] { return SampleBodies::icosphere(0.5f, 4); },
                          {0.5f, 0, 0},
                          pi * 0.5f / 12,
                          0.1f,
                          false},
                    Shape{"rounded_leading_edge",
                          [] { return SampleBodies::ellipticWing(1, 2, 0.12f, 256, 4); },
                          {-0.5f, 0, 0},
                          2 * pi*(0.06f * 0.06f / 0.5f) / 12,
                          0.1f,
                          false},
                    Shape{"flat_mid_chord_clamped",
                          [] { return SampleBodies::ellipticWing(1, 2, 0.12f, 256, 4); },
                          {0, 0.06f, 0},
                          largest,
                          0.001f,
                          false},
                    Shape{"cube",
                          [] {
                              return box({1, 1, 1});
                          },
                          {},
                          0,
                          0,
                          true},
                    Shape{"plate_thinner_than_a_cell",
                          [] {
                              return box({1, 1e-4f, 1});
                          },
                          {},
                          0,
                          0,
                          true},
                    Shape{"sharp_edge_of_5_degrees", [] { return wedge(5); }, {}, 0, 0, true},
                    Shape{"sharp_edge_of_30_degrees", [] { return wedge(30); }, {}, 0, 0, true}),
    [](const auto& info) { return info.param.name; });

// A cone on the XY plane, its tip at height h, `segments` facets round its side and, unless
// left open, its base.
TriangleMesh cone(float r, float h, int segments, bool base = true) {
    std::vector<Vec3f> p{{0, 0, h}, {0, 0, 0}};
    std::vector<test::Triangle> faces;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * pi * float(i) / float(segments);
        p.push_back({r * std::cos(a), r * std::sin(a), 0});
        const auto here = std::uint32_t(2 + i), next = std::uint32_t(2 + (i + 1) % segments);
        faces.push_back({0, here, next});
        if (base)
            faces.push_back({1, next, here});
    }
    return test::meshOf(p, faces);
}

// A tip turns the surface at one point, where no edge measures it: a slender cone's asks for
// fine cells, a blunt one's for no more than its curvature.
TEST(VertexSizes, ASlenderTipAsksForFineCells) {
    struct Case {
        const char* name;
        float radius;
        bool tip;
    };
    // Ten times the largest size high: the side's own curvature asks for no less.
    for (const Case& c : {Case{"slender", 1, true}, Case{"half_angle_27", 5, true},
                          Case{"half_angle_76", 40, false}}) {
        const Measured m = measure(cone(c.radius, 10, 59), {0, 0, 10});
        if (c.tip)
            EXPECT_FLOAT_EQ(m.near, 0.1f * largest) << c.name;
        else
            EXPECT_GT(m.near, 0.1f * largest) << c.name;
        EXPECT_GE(m.least, smallest) << c.name;
    }
    // Left open, its rim falls as far short of a full turn at each point, and is no tip.
    EXPECT_GT(measure(cone(5, 10, 59, false), {5, 0, 0}).near, 0.1f * largest);
}

TEST(VertexSizes, ACoarseSphereStaysWithinTheBounds) {
    const WeldedMesh mesh = SampleBodies::icosphere(1e-4f, 1).welded();
    const std::vector<float> sizes = sizesOf(mesh);
    ASSERT_EQ(sizes.size(), mesh.positions.size());
    for (float s : sizes)
        EXPECT_EQ(s, smallest);
}

// Across a flow along +X a cylinder asks for the cells facing up the flow, down it and along it
// at its front, back and sides, and linearly between.
TEST(VertexSizes, FollowTheWayTheSurfaceFacesTheFlow) {
    const float r = 0.1f;
    const WeldedMesh mesh = cylinder(r, 48).welded();
    const std::vector<float> sizes =
        CurvatureSizing::vertexSizes(mesh, {30, 12, 6}, 40, smallest, largest, {1, 0, 0});
    auto near = [&](const Vec3f& where) {
        std::size_t best = 0;
        for (std::size_t v = 1; v < mesh.positions.size(); ++v)
            if (length(mesh.positions[v] - where) < length(mesh.positions[best] - where))
                best = v;
        return sizes[best];
    };
    const float turn = 2 * pi * r;
    EXPECT_NEAR(near({-r, 0, 2 * r}), turn / 30, 0.05f * turn / 30);
    EXPECT_NEAR(near({0, r, 2 * r}), turn / 12, 0.05f * turn / 12);
    EXPECT_NEAR(near({r, 0, 2 * r}), turn / 6, 0.05f * turn / 6);
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(near({-half * r, half * r, 2 * r}), turn / (12 + 18 * half),
                0.05f * turn / (12 + 18 * half));
}

TEST(SizeSpread, GrowsFromEachPointByTheGradationUpToTheCeiling) {
    const std::vector<Vec3f> points = {{0, 0, 0}, {5, 0, 0}};
    const std::vector<float> sizes = {0.01f, 0.5f};
    const float gradation = 0.25f;
    const CurvatureSizing::SizeGrid grid =
        CurvatureSizing::spread(points, sizes, 0.1f, 7.0f, gradation, 100000);
    ASSERT_FALSE(grid.values.empty());
    EXPECT_LE(std::size_t(grid.counts[0]) * std::size_t(grid.counts[1]) *
                  std::size_t(grid.counts[2]),
              100000u);
    EXPECT_EQ(grid.values.size(), std::size_t(grid.counts[0]) * std::size_t(grid.counts[1]) *
                                      std::size_t(grid.counts[2]));
    // Only the point under the ceiling is covered: out to where its size reaches 0.1.
    EXPECT_LE(grid.origin.x, -0.36f);
    EXPECT_LT(grid.origin.x + grid.spacing * float(grid.counts[0] - 1), 0.5f);
    // About the point's own size between the nodes around it, then growing.
    const float diagonal = std::sqrt(3.0f) * grid.spacing;
    for (const Vec3f& at : {Vec3f{0, 0, 0}, Vec3f{0.3f * grid.spacing, -0.6f * grid.spacing, 0}}) {
        EXPECT_GE(grid.interpolated(at), 0.01f);
        EXPECT_LE(grid.interpolated(at), 0.01f + 0.5f * gradation * diagonal);
    }
    for (const Vec3f& at : {Vec3f{0.2f, 0, 0}, Vec3f{0, -0.15f, 0.15f}, Vec3f{-0.1f, 0.1f, 0.1f}}) {
        const float value = grid.interpolated(at);
        EXPECT_GE(value, 0.01f + gradation * (length(at) - 1.5f * diagonal)) << at.x;
        EXPECT_LE(value, 0.01f + gradation * length(at) * 1.1f) << at.x;
    }
    // Past the ceiling the other sizes hold.
    EXPECT_EQ(grid.at(0, 0, 0), 7.0f);
}

// A strip of two long facets whose corners ask for a fine size is as fine between its ends as
// at them: a leading edge of span-long facets is no coarser between its corners.
TEST(SizeSpread, FacetsCarryTheirCornersSizesAcrossThem) {
    const std::vector<Vec3f> points = {{0, 0, 0}, {4, 0, 0}, {4, 0.01f, 0}, {0, 0.01f, 0}};
    const std::vector<float> sizes = {0.01f, 0.01f, 0.02f, 0.02f};
    const std::vector<std::uint32_t> facets = {0, 1, 2, 0, 2, 3};
    const float gradation = 0.25f;
    const CurvatureSizing::SizeGrid grid =
        CurvatureSizing::spread(points, sizes, 0.1f, 1.0f, gradation, 100000, facets);
    ASSERT_FALSE(grid.values.empty());
    const float diagonal = std::sqrt(3.0f) * grid.spacing;
    for (float x = 0; x <= 4; x += 0.1f)
        EXPECT_LE(grid.interpolated({x, 0, 0}), 0.01f + 0.5f * gradation * diagonal) << x;
    // The corners alone leave the middle at the ceiling's size.
    EXPECT_GT(CurvatureSizing::spread(points, sizes, 0.1f, 1.0f, gradation, 100000)
                  .interpolated({2, 0, 0}),
              0.09f);
}

TEST(SizeSpread, NothingUnderTheCeilingGivesNoGrid) {
    const std::vector<Vec3f> points = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(
        CurvatureSizing::spread(points, {1.0f, 2.0f}, 1.0f, 5.0f, 0.25f, 1000).values.empty());
}

TEST(SizeSpread, ALargeSpaceGetsCoarserNodesWithinTheBudget) {
    const std::vector<Vec3f> points = {{0, 0, 0}, {100, 40, 3}};
    const CurvatureSizing::SizeGrid grid =
        CurvatureSizing::spread(points, {1e-3f, 1e-3f}, 1.0f, 9.0f, 0.2f, 20000);
    EXPECT_LE(grid.values.size(), 20000u);
    EXPECT_GT(grid.spacing, 1.0f);
    EXPECT_LT(grid.interpolated({100, 40, 3}), 1.0f);
}

// A grid of `n`³ nodes `spacing` apart from `origin`, each asking for `size`.
CurvatureSizing::SizeGrid cube(Vec3f origin, float spacing, int n, float size) {
    return {origin, spacing, {n, n, n}, std::vector<float>(std::size_t(n * n * n), size)};
}

// Tetrahedra of edge `size` in `nodes` nodes' shares of space, `spacing` apart.
double tetrahedra(int nodes, float spacing, float size) {
    return nodes * 6 * std::numbers::sqrt2 * std::pow(double(spacing) / double(size), 3);
}

struct AskedCase {
    std::string name;
    std::vector<CurvatureSizing::SizeGrid> grids;
    float floor;
    double cells;
};

class CellsAsked : public ::testing::TestWithParam<AskedCase> {};

// Each place counts once, at the finest size any grid asks for there: a finer grid around the
// finest parts of a coarser one replaces the coarser one's nodes inside it, not adds to them.
TEST_P(CellsAsked, CountEachPlaceOnceAtTheFinestSizeAskedThere) {
    const AskedCase& c = GetParam();
    std::vector<const CurvatureSizing::SizeGrid*> grids;
    for (const CurvatureSizing::SizeGrid& grid : c.grids)
        grids.push_back(&grid);
    EXPECT_NEAR(CurvatureSizing::cellsAsked(grids, 1.0f, c.floor), c.cells, 1e-4 * c.cells + 1e-9);
}

// The coarse grid: 10³ nodes 0.1 apart from the origin. The fine one: 5³ nodes 0.05 apart from
// 0.15, holding 2³ of the coarse nodes (0.2 and 0.3 on each axis) and none on its faces.
INSTANTIATE_TEST_SUITE_P(
    Grids, CellsAsked,
    ::testing::Values(
        AskedCase{"one", {cube({0, 0, 0}, 0.1f, 10, 0.05f)}, 0, tetrahedra(1000, 0.1f, 0.05f)},
        AskedCase{"at_the_ceiling", {cube({0, 0, 0}, 0.1f, 10, 1.0f)}, 0, 0},
        AskedCase{"under_a_floor",
                  {cube({0, 0, 0}, 0.1f, 10, 0.05f)},
                  0.1f,
                  tetrahedra(1000, 0.1f, 0.1f)},
        AskedCase{"finer_inside",
                  {cube({0, 0, 0}, 0.1f, 10, 0.08f), cube({0.15f, 0.15f, 0.15f}, 0.05f, 5, 0.02f)},
                  0,
                  tetrahedra(1000 - 8, 0.1f, 0.08f) + tetrahedra(125, 0.05f, 0.02f)},
        AskedCase{"finer_outside",
                  {cube({0.15f, 0.15f, 0.15f}, 0.05f, 5, 0.02f), cube({0, 0, 0}, 0.1f, 10, 0.08f)},
                  0,
                  tetrahedra(1000 - 8, 0.1f, 0.08f) + tetrahedra(125, 0.05f, 0.02f)},
        AskedCase{"inside_asks_nothing",
                  {cube({0, 0, 0}, 0.1f, 10, 0.08f), cube({0.15f, 0.15f, 0.15f}, 0.05f, 5, 7.0f)},
                  0,
                  tetrahedra(1000, 0.1f, 0.08f)},
        AskedCase{"the_same_twice",
                  {cube({0, 0, 0}, 0.1f, 10, 0.05f), cube({0, 0, 0}, 0.1f, 10, 0.05f)},
                  0,
                  tetrahedra(1000, 0.1f, 0.05f)}),
    [](const auto& info) { return info.param.name; });

TEST(BudgetFloor, TheSmallestFloorThatKeepsTheCellsWithinTheBudget) {
    // Half the nodes ask for 0.01, half for 0.05: about 8.5 million cells.
    CurvatureSizing::SizeGrid grid = cube({0, 0, 0}, 0.1f, 10, 0.05f);
    std::fill(grid.values.begin(), grid.values.begin() + 500, 0.01f);
    const CurvatureSizing::SizeGrid* grids[] = {&grid};
    const double all = CurvatureSizing::cellsAsked(grids, 1.0f);
    EXPECT_EQ(CurvatureSizing::budgetFloor(grids, 1.0f, all), 0.0f);
    for (const double budget : {0.5 * all, 0.01 * all, 1.5 * tetrahedra(1000, 0.1f, 0.05f)}) {
        const float floor = CurvatureSizing::budgetFloor(grids, 1.0f, budget);
        EXPECT_LE(CurvatureSizing::cellsAsked(grids, 1.0f, floor), budget) << budget;
        EXPECT_GT(CurvatureSizing::cellsAsked(grids, 1.0f, 0.98f * floor), budget) << budget;
    }
    // Beyond what the ceiling itself asks for, the floor is the ceiling: nothing finer.
    EXPECT_EQ(CurvatureSizing::budgetFloor(grids, 1.0f, 1.0), 1.0f);
}

} // namespace
} // namespace brisvane
