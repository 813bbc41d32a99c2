#include "MeshFixtures.h"
#include "core/geometry/SampleBodies.h"
#include "core/geometry/SurfaceSimplification.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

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

Vec3d toDouble(const Vec3f& p) {
    return {p.x, p.y, p.z};
}

// The smallest corner angle of any facet, in degrees.
double smallestAngle(const TriangleMesh& mesh) {
    double smallest = 180;
    const auto& p = mesh.positions();
    for (std::size_t i = 0; i + 2 < p.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3d a = toDouble(p[i + k]);
            const Vec3d u = toDouble(p[i + (k + 1) % 3]) - a;
            const Vec3d v = toDouble(p[i + (k + 2) % 3]) - a;
            const double c = dot(u, v) / (length(u) * length(v));
            smallest =
                std::min(smallest, std::acos(std::clamp(c, -1.0, 1.0)) * 180 / std::numbers::pi);
        }
    return smallest;
}

// How far a point lies from a triangle.
double distanceToTriangle(const Vec3d& p, const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    const Vec3d n = cross(b - a, c - a);
    const double area = length(n);
    if (area > 0) {
        const Vec3d unit = n / area;
        const Vec3d onPlane = p - unit * dot(p - a, unit);
        // Inside when on the inner side of all three edges.
        if (dot(cross(b - a, onPlane - a), n) >= 0 && dot(cross(c - b, onPlane - b), n) >= 0 &&
            dot(cross(a - c, onPlane - c), n) >= 0)
            return std::abs(dot(p - a, unit));
    }
    double nearest = std::numeric_limits<double>::max();
    for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        const Vec3d e = v - u;
        const double t = std::clamp(dot(p - u, e) / std::max(dot(e, e), 1e-300), 0.0, 1.0);
        nearest = std::min(nearest, length(p - (u + e * t)));
    }
    return nearest;
}

// How far the farthest corner of `mesh` lies from `reference`'s surface.
double farthestFrom(const TriangleMesh& mesh, const TriangleMesh& reference) {
    const auto& r = reference.positions();
    double farthest = 0;
    for (const Vec3f& corner : mesh.positions()) {
        double nearest = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i + 2 < r.size(); i += 3)
            nearest = std::min(nearest, distanceToTriangle(toDouble(corner), toDouble(r[i]),
                                                           toDouble(r[i + 1]), toDouble(r[i + 2])));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

// The largest turn, in degrees, between two facets that share an edge: a fold shows as nearly
// 180°.
double largestTurn(const TriangleMesh& mesh) {
    const WeldedMesh welded = mesh.welded(0.0f);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<Vec3d>> normals;
    for (std::size_t i = 0; i + 2 < welded.indices.size(); i += 3) {
        const Vec3d a = toDouble(welded.positions[welded.indices[i]]);
        const Vec3d n =
            normalizedOrZero(cross(toDouble(welded.positions[welded.indices[i + 1]]) - a,
                                   toDouble(welded.positions[welded.indices[i + 2]]) - a));
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t u = welded.indices[i + k];
            const std::uint32_t v = welded.indices[i + (k + 1) % 3];
            normals[{std::min(u, v), std::max(u, v)}].push_back(n);
        }
    }
    double largest = 0;
    for (const auto& [edge, n] : normals)
        if (n.size() == 2)
            largest = std::max(largest, std::acos(std::clamp(dot(n[0], n[1]), -1.0, 1.0)) * 180 /
                                            std::numbers::pi);
    return largest;
}

// A wing of chord 1 and span 2 with a biconvex section 6 % thick, sharp at both edges (they
// turn by 166°), and one facet per strip along the span: near its edges the two sides lie
// within the tolerance of each other.
TriangleMesh sharpBiconvexWing(int chordPoints) {
    std::vector<Vec3f> points;
    const auto at = [chordPoints](int i, int side, int end) {
        // Leading and trailing edges are shared by both sides.
        if (i == 0 || i == chordPoints - 1)
            return std::uint32_t(end * (2 * chordPoints - 2) + (i == 0 ? 0 : 1));
        return std::uint32_t(end * (2 * chordPoints - 2) + 2 + 2 * (i - 1) + side);
    };
    for (int end = 0; end < 2; ++end) {
        const float z = end == 0 ? -1.0f : 1.0f;
        points.push_back({0, 0, z});
        points.push_back({1, 0, z});
        for (int i = 1; i + 1 < chordPoints; ++i) {
            const float x = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * float(i) /
                                                   float(chordPoints - 1));
            const float y = 0.12f * x * (1 - x);
            points.push_back({x, y, z});
            points.push_back({x, -y, z});
        }
    }
    std::vector<test::Triangle> faces;
    for (int i = 0; i + 1 < chordPoints; ++i) {
        for (int end = 0; end < 2; ++end) {
            const std::uint32_t a = at(i, 0, end), b = at(i + 1, 0, end);
            const std::uint32_t c = at(i + 1, 1, end), d = at(i, 1, end);
            // The sides, upper then lower, from one end to the other.
            if (end == 0) {
                faces.push_back({a, at(i, 0, 1), at(i + 1, 0, 1)});
                faces.push_back({a, at(i + 1, 0, 1), b});
                faces.push_back({d, at(i + 1, 1, 1), at(i, 1, 1)});
                faces.push_back({d, c, at(i + 1, 1, 1)});
            }
            // The flat tips, strip by strip across the section, facing out of the span.
            auto tip = [&faces, end](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
                faces.push_back(end == 0 ? test::Triangle{p, q, r} : test::Triangle{p, r, q});
            };
            if (i == 0)
                tip(a, b, c);
            else if (i + 2 == chordPoints)
                tip(a, b, d);
            else {
                tip(a, b, c);
                tip(a, c, d);
            }
        }
    }
    return test::meshOf(points, faces);
}

// The corners of `mesh` that `reference` does not have, each within `distance` of another corner.
std::vector<Vec3f> newCornersCloserThan(const TriangleMesh& mesh, const TriangleMesh& reference,
                                        float distance) {
    const auto cell = [distance](const Vec3f& p) {
        return std::array<long, 3>{long(std::floor(p.x / distance)),
                                   long(std::floor(p.y / distance)),
                                   long(std::floor(p.z / distance))};
    };
    const WeldedMesh corners = mesh.welded(0.0f);
    std::map<std::array<long, 3>, std::vector<Vec3f>> grid;
    for (const Vec3f& p : corners.positions)
        grid[cell(p)].push_back(p);
    std::set<std::array<float, 3>> own;
    for (const Vec3f& p : reference.positions())
        own.insert({p.x, p.y, p.z});
    std::vector<Vec3f> crowded;
    for (const Vec3f& p : corners.positions) {
        if (own.contains({p.x, p.y, p.z}))
            continue;
        const auto c = cell(p);
        bool near = false;
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    const auto found = grid.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (found != grid.end())
                        for (const Vec3f& q : found->second)
                            near = near || (q != p && length(q - p) < distance);
                }
        if (near)
            crowded.push_back(p);
    }
    return crowded;
}

// A sharp trailing edge whose last strip of facets is a few hundred-thousandths of the chord
// wide: evened, its long edges were halved there, and the halves on the upper and lower sides
// came within gmsh's merging distance of each other; gmsh made them one corner and found edges
// of three facets. No corner the evening makes comes that close to another.
TEST(SurfaceSimplification, EvenedCornersStayApartAtAThinSharpEdge) {
    const TriangleMesh wing = sharpBiconvexWing(200);
    ASSERT_TRUE(closedManifold(wing));
    const TriangleMesh even = SurfaceSimplification::evened(
        wing, [](const Vec3f&) { return 0.1f; }, 0.1f / 25, 0.004f, 20'000);
    ASSERT_NE(even, wing);
    EXPECT_TRUE(closedManifold(even));
    // gmsh merged corners 9 µm apart on a wing 3 m across.
    const std::vector<Vec3f> crowded = newCornersCloserThan(even, wing, 8e-6f);
    EXPECT_TRUE(crowded.empty()) << crowded.size()
                                 << " corners, the first at x = " << crowded.front().x
                                 << ", y = " << crowded.front().y;
}

// Bodies whose facets a volume mesher would keep as they are: a wing of one span-long facet
// per strip (needles up to 700 times longer than wide), a box of two facets per face ten cells
// across, a lens and a sharp-edged wing whose sides lie within the tolerance of each other near
// their rims.
// Evened, each stays closed and where it was, its facets near the size asked for or finer, and
// none a needle.
TEST(SurfaceSimplification, EvenedFacetsAreNearTheSizeAskedAndNoneIsANeedle) {
    const TriangleMesh sphere = SampleBodies::icosphere(1.0f, 3);
    std::vector<Vec3f> flat = sphere.positions();
    for (Vec3f& p : flat)
        p.y *= 0.05f;
    struct Case {
        std::string name;
        TriangleMesh body;
        float size;
        float tolerance;
        double smallestAngleBefore;
        double smallestAngleAfter;
    };
    const std::vector<Case> cases = {
        {"wing", SampleBodies::ellipticWing(1, 6, 0.12f, 48, 1), 0.3f, 0.006f, 1.0, 1.5},
        {"box", test::cube(0, 1), 0.1f, 0.002f, 90.0, 30.0},
        {"lens", TriangleMesh(flat, sphere.normals()), 0.1f, 0.002f, 5.0, 1.5},
        // Its sharp edges' ends stay where they are: the facets there stay thinner. A strip of
        // needles along a sharp edge stayed one (0.56°) while its short edges' collapses were
        // refused for the neighbours they stretched.
        {"sharp wing", sharpBiconvexWing(40), 0.1f, 0.004f, 0.1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(closedManifold(c.body));
        ASSERT_LT(smallestAngle(c.body), c.smallestAngleBefore);
        const TriangleMesh even = SurfaceSimplification::evened(
            c.body, [&c](const Vec3f&) { return c.size; }, c.size / 25, c.tolerance, 1'000'000);
        EXPECT_TRUE(closedManifold(even));
        EXPECT_GT(smallestAngle(even), c.smallestAngleAfter);
        EXPECT_NEAR(even.enclosedVolume(), c.body.enclosedVolume(),
                    0.01 * std::abs(c.body.enclosedVolume()));
        EXPECT_LE(farthestFrom(even, c.body), c.tolerance);
        const auto& p = even.positions();
        double longest = 0;
        for (std::size_t i = 0; i < p.size(); ++i)
            longest = std::max(longest, double(length(p[i] - p[i - i % 3 + (i + 1) % 3])));
        EXPECT_LE(longest, 4.0 / 3.0 * c.size * 1.001);
        // Outward still, as every body here was, and folded nowhere: a sharp edge's sides,
        // within the tolerance of each other, pushed through each other turn by nearly 180°,
        // more than the body's own sharpest edge.
        EXPECT_GT(even.enclosedVolume(), 0);
        EXPECT_LE(largestTurn(even), std::max(largestTurn(c.body) + 1.0, 150.0));
    }
}

} // namespace
} // namespace brisvane
