#include "core/geometry/FeatureEdges.h"
#include "core/geometry/STLParser.h"
#include "core/geometry/SampleBodies.h"
#include "support/TestPaths.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <numbers>

using namespace brisvane;

namespace {

struct Sample {
    const char* id;
    std::function<TriangleMesh()> build;
    Vec3f size;
    double volume;          // of the smooth body
    double volumeTolerance; // relative: the facets cut inside curved parts
};

const double pi = std::numbers::pi;
// A box with rounded edges and corners: inner box grown by the fillet radius r (Minkowski sum).
double roundedBoxVolume(double x, double y, double z, double r) {
    const double a = x - 2 * r, b = y - 2 * r, c = z - 2 * r;
    return a * b * c + 2 * r * (a * b + b * c + c * a) + pi * r * r * (a + b + c) +
           4.0 / 3.0 * pi * r * r * r;
}

const Sample samples[] = {
    {"sphere", [] { return SampleBodies::sphere(); }, {2, 2, 2}, 4.0 / 3.0 * pi, 0.02},
    {"rounded_box",
     [] { return SampleBodies::roundedBox(); },
     {2, 1, 1},
     roundedBoxVolume(2, 1, 1, 0.12),
     0.001},
    {"simple_wing",
     [] { return SampleBodies::simpleWing(); },
     {1, 0.12f, 2},
     pi * 0.5 * 0.06 * 2.0,
     0.002},
};

std::vector<std::byte> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

} // namespace

TEST(SampleBodies, AreClosedManifoldCentredAndOutward) {
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.id);
        const TriangleMesh mesh = s.build();
        EXPECT_EQ(mesh.openEdgeCount(), 0);
        const FeatureEdges edges = FeatureEdges::extract(mesh.welded(), 30);
        EXPECT_EQ(edges.boundaryCount(), 0);
        EXPECT_EQ(edges.nonManifoldCount(), 0);

        const Vec3f size = mesh.boundingMax() - mesh.boundingMin();
        const Vec3f centre = (mesh.boundingMax() + mesh.boundingMin()) * 0.5f;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(size[k], s.size[k], 1e-5f) << "axis " << k;
            EXPECT_NEAR(centre[k], 0.0f, 1e-6f) << "axis " << k;
        }
        // Outward winding gives a positive enclosed volume, close to the smooth body's.
        const double volume = mesh.enclosedVolume();
        EXPECT_GT(volume, 0.0);
        EXPECT_NEAR(volume / s.volume, 1.0, s.volumeTolerance) << volume;

        // Every stored normal is the unit normal of its facet's winding, so it points out.
        const auto& p = mesh.positions();
        const auto& n = mesh.normals();
        for (std::size_t i = 0; i < p.size(); i += 3) {
            const Vec3f face = normalizedOrZero(cross(p[i + 1] - p[i], p[i + 2] - p[i]));
            ASSERT_NEAR(dot(n[i], face), 1.0f, 1e-5f) << "facet " << i / 3;
            ASSERT_GT(dot(face, p[i] + p[i + 1] + p[i + 2]), 0.0f) << "facet " << i / 3;
        }
    }
}

TEST(SampleBodies, SphereIsAThriceSubdividedIcosahedronOfUnitRadius) {
    const TriangleMesh sphere = SampleBodies::sphere();
    EXPECT_EQ(sphere.triangleCount(), 1280u);
    EXPECT_EQ(sphere.welded().positions.size(), 642u);
    for (const Vec3f& p : sphere.positions()) {
        ASSERT_NEAR(length(p), 1.0f, 1e-6f);
    }
    // Neighbouring facets differ by far less than 30°: a smooth body shows no feature edges.
    EXPECT_EQ(FeatureEdges::extract(sphere.welded(), 30), FeatureEdges::empty());
}

TEST(SampleBodies, FilletsAreSmoothAndTheWingTipsAreSharp) {
    // The rounded box has no crease anywhere; the wing's only creases are the rims of its
    // flat tips (and none along its thin leading and trailing edges).
    EXPECT_EQ(FeatureEdges::extract(SampleBodies::roundedBox().welded(), 30).creaseCount(), 0);
    const FeatureEdges wing = FeatureEdges::extract(SampleBodies::simpleWing().welded(), 30);
    EXPECT_GT(wing.creaseCount(), 0);
    for (std::size_t i = 0; i < wing.positions().size(); ++i) {
        ASSERT_EQ(std::fabs(wing.positions()[i].z), 1.0f) << "point " << i;
    }
}

TEST(SampleBodies, InstalledFilesAreTheGeneratedBodies) {
    const auto folder = test::installRoot() / "share" / "brisvane" / "samples";
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.id);
        const auto path = folder / (std::string(s.id) + ".stl");
        const std::vector<std::byte> bytes = readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        const TriangleMesh mesh = s.build();
        // Binary by the size rule, so the facet count can be read from the header alone.
        EXPECT_EQ(bytes.size(), 84 + 50 * mesh.triangleCount());
        EXPECT_EQ(STLParser::parse(bytes), mesh);
    }
}

TEST(SampleBodies, BuildersRejectArgumentsThatMakeNoBody) {
    const float nanValue = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(SampleBodies::icosphere(0, 3), std::invalid_argument);
    EXPECT_THROW(SampleBodies::icosphere(1, -1), std::invalid_argument);
    EXPECT_THROW(SampleBodies::roundedBox({2, 1, 1}, 0.6f, 0.1f, 3), std::invalid_argument);
    EXPECT_THROW(SampleBodies::roundedBox({2, 1, 1}, 0.1f, 0, 3), std::invalid_argument);
    EXPECT_THROW(SampleBodies::roundedBox({2, nanValue, 1}, 0.1f, 0.1f, 3), std::invalid_argument);
    EXPECT_THROW(SampleBodies::ellipticWing(1, 2, 0.12f, 2, 4), std::invalid_argument);
    EXPECT_THROW(SampleBodies::ellipticWing(1, -2, 0.12f, 64, 4), std::invalid_argument);
    EXPECT_EQ(SampleBodies::ellipticWing(1, 2, 0.12f, 3, 1).openEdgeCount(), 0);
}
