// Near-wall prism layers through the real gmsh and the installed geometry script.
#include "MeshingSupport.h"
#include "TestBodies.h"
#include "core/geometry/SampleBodies.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/SolverFrame.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace brisvane {
namespace {

using Level = LogStore::Level;

// What the checks need from a mesh in the solver's format: points, prisms, tetrahedra and the
// body marker's points.
struct Mesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 6>> prisms;
    std::size_t tetrahedra = 0;
    std::set<int> wall;
};

Mesh readMesh(const std::filesystem::path& path) {
    Mesh mesh;
    std::ifstream in(path);
    std::string marker;
    for (std::string line; std::getline(in, line);) {
        auto count = [&] {
            return std::stoll(line.substr(line.find('=') + 1));
        };
        if (line.starts_with("NELEM=")) {
            for (long long i = count(); i > 0 && std::getline(in, line); --i) {
                std::istringstream row(line);
                int type = 0;
                row >> type;
                if (type == 13) {
                    std::array<int, 6> p{};
                    for (int& v : p)
                        row >> v;
                    mesh.prisms.push_back(p);
                } else if (type == 10) {
                    ++mesh.tetrahedra;
                }
            }
        } else if (line.starts_with("NPOIN=")) {
            for (long long i = count(); i > 0 && std::getline(in, line); --i) {
                std::istringstream row(line);
                std::array<double, 3> x{};
                row >> x[0] >> x[1] >> x[2];
                mesh.points.push_back(x);
            }
        } else if (line.starts_with("MARKER_TAG=")) {
            marker = line.substr(line.find_first_not_of(" ", 11));
        } else if (line.starts_with("MARKER_ELEMS=")) {
            for (long long i = count(); i > 0 && std::getline(in, line); --i) {
                std::istringstream row(line);
                int type = 0, v = 0;
                row >> type;
                while (marker == "body" && row >> v)
                    mesh.wall.insert(v);
            }
        }
    }
    return mesh;
}

// An L-shaped block, 2 × 1.5 in x and z, 1 deep in y, with outward facets: its inner edge is
// a right-angled hollow.
TriangleMesh lShape() {
    const std::array<std::array<float, 2>, 6> outline{
        {{0, 0}, {2, 0}, {2, 0.5f}, {0.5f, 0.5f}, {0.5f, 1.5f}, {0, 1.5f}}};
    const std::size_t hollow = 3;
    std::vector<Vec3f> p;
    auto at = [&](std::size_t i, float y) {
        return Vec3f{outline[i % 6][0], y, outline[i % 6][1]};
    };
    for (std::size_t i = 0; i < 6; ++i) {
        p.insert(p.end(), {at(i, -0.5f), at(i + 1, -0.5f), at(i + 1, 0.5f)});
        p.insert(p.end(), {at(i, -0.5f), at(i + 1, 0.5f), at(i, 0.5f)});
        if (i == hollow || (i + 1) % 6 == hollow)
            continue;
        // The outline is star-shaped about its hollow corner: fans from there close the ends.
        p.insert(p.end(), {at(hollow, -0.5f), at(i + 1, -0.5f), at(i, -0.5f)});
        p.insert(p.end(), {at(hollow, 0.5f), at(i, 0.5f), at(i + 1, 0.5f)});
    }
    std::vector<Vec3f> normals(p.size());
    TriangleMesh mesh(p, normals);
    if (mesh.enclosedVolume() > 0)
        return mesh;
    for (std::size_t i = 0; i < p.size(); i += 3)
        std::swap(p[i + 1], p[i + 2]);
    return TriangleMesh(p, normals);
}

class LayeredMeshing : public testing::Test {
protected:
    LogStore log{{}};
    test::ScratchDir folder{"brisvane-layers"};
    GMSHRunner runner{test::installRoot(), std::nullopt, GMSHRunner::FreeStream{50, 1.225}};
};

TriangleMesh facingOut(const TriangleMesh& mesh, bool out) {
    if ((mesh.enclosedVolume() > 0) == out)
        return mesh;
    std::vector<Vec3f> flipped = mesh.positions();
    for (std::size_t i = 0; i < flipped.size(); i += 3)
        std::swap(flipped[i + 1], flipped[i + 2]);
    return TriangleMesh(flipped, mesh.normals());
}

class LayeredSphere
    : public LayeredMeshing
    , public testing::WithParamInterface<bool> {};

// Every wall triangle carries a stack of prisms whose first layer has the height asked for and
// grows away from the body, into the fluid, whichever way the facets face.
TEST_P(LayeredSphere, GetsPrismsOfTheAskedFirstHeight) {
    const TriangleMesh sphere =
        facingOut(SolverFrame::toSolver(test::sphere(0.5f, 24)), GetParam());
    const auto [layers, none] = GMSHRunner::layersFor(
        sphere, GMSHRunner::farField(sphere.boundingMin(), sphere.boundingMax()),
        GMSHRunner::FreeStream{50, 1.225});
    ASSERT_GT(layers.count, 0) << none;

    const auto output = test::meshOnWorker(runner, sphere, folder.path(), log);
    const Mesh mesh = readMesh(output.meshURL);
    ASSERT_FALSE(mesh.prisms.empty());
    EXPECT_GT(mesh.tetrahedra, 0u);
    EXPECT_EQ(mesh.prisms.size() % std::size_t(layers.count), 0u);
    EXPECT_EQ(output.header->elements, std::int64_t(mesh.prisms.size() + mesh.tetrahedra));

    std::size_t onWall = 0;
    for (const auto& p : mesh.prisms) {
        const bool bottom =
            mesh.wall.contains(p[0]) && mesh.wall.contains(p[1]) && mesh.wall.contains(p[2]);
        const bool top =
            mesh.wall.contains(p[3]) && mesh.wall.contains(p[4]) && mesh.wall.contains(p[5]);
        if (!bottom && !top)
            continue;
        ++onWall;
        for (int k = 0; k < 3; ++k) {
            const auto& a = mesh.points[std::size_t(p[bottom ? k : k + 3])];
            const auto& b = mesh.points[std::size_t(p[bottom ? k + 3 : k])];
            const double ra = std::hypot(a[0], a[1], a[2]);
            const double rb = std::hypot(b[0], b[1], b[2]);
            const double h = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
            const double first = std::abs(layers.firstHeight);
            EXPECT_NEAR(h, first, 1e-3 * first);
            EXPECT_GT(rb, ra + 0.5 * first);
        }
    }
    EXPECT_EQ(onWall * std::size_t(layers.count), mesh.prisms.size());

    const auto lines = test::linesOf(log);
    const auto said = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.second.startsWith(u"Near-wall layers: "_qs);
    });
    ASSERT_NE(said, lines.end());
    EXPECT_EQ(said->first, Level::info);
    EXPECT_TRUE(said->second.startsWith(u"Near-wall layers: "_qs + QString::number(layers.count) +
                                        u" \u00B7 first "_qs))
        << said->second.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Facing, LayeredSphere, testing::Bool(),
                         [](const auto& info) { return info.param ? "out" : "in"; });

// gmsh's normal extrusion folds the layers over a sharp trailing edge: such a body meshes as
// before, without layers, and the log says why.
TEST_F(LayeredMeshing, ASharpTrailingEdgeMeshesWithoutLayers) {
    const auto output = test::meshOnWorker(
        runner, SolverFrame::toSolver(test::nacaWing(1.0f, 2.0f, 40, 8)), folder.path(), log);
    const Mesh mesh = readMesh(output.meshURL);
    EXPECT_TRUE(mesh.prisms.empty());
    EXPECT_GT(mesh.tetrahedra, 0u);
    const auto lines = test::linesOf(log);
    const auto said = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.second.startsWith(u"Near-wall layers off: "_qs);
    });
    ASSERT_NE(said, lines.end());
    EXPECT_EQ(said->first, Level::warn);
    EXPECT_TRUE(said->second.endsWith(
        u" edges sharper than 60\u00B0; the volume mesh starts at the wall"_qs))
        << said->second.toStdString();
}

// The sample wing's remeshed surface is where layers are most easily lost: with fewer cells
// along its patches' borders, its layers ran into each other where the tip meets the leading
// edge, and the default run meshed without them.
TEST_F(LayeredMeshing, TheSampleWingKeepsItsLayers) {
    const auto output = test::meshOnWorker(
        runner, SolverFrame::toSolver(SampleBodies::simpleWing()), folder.path(), log);
    const Mesh mesh = readMesh(output.meshURL);
    EXPECT_FALSE(mesh.prisms.empty());
    for (const auto& [level, text] : test::linesOf(log))
        EXPECT_FALSE(text.startsWith(u"Near-wall layers failed"_qs)) << text.toStdString();
}

// Fifty times the sample wing's size, the 36 layers that reach its boundary layer fold at its
// trailing edge: the mesh is made again with the usual 30, which do not, rather than none.
TEST_F(LayeredMeshing, DeepLayersThatFoldFallBackToTheUsualCount) {
    const TriangleMesh wing = SolverFrame::toSolver(SampleBodies::simpleWing());
    std::vector<Vec3f> scaled = wing.positions();
    for (Vec3f& p : scaled)
        p = p * 50.0f;
    const auto output =
        test::meshOnWorker(runner, TriangleMesh(scaled, wing.normals()), folder.path(), log);
    ASSERT_TRUE(output.quality.has_value());
    EXPECT_EQ(output.quality->foldedPrisms, 0);
    const Mesh mesh = readMesh(output.meshURL);
    EXPECT_EQ(mesh.prisms.size() % std::size_t(WallLayerSizing::usualLayers), 0u);
    EXPECT_EQ(mesh.prisms.size() / std::size_t(WallLayerSizing::usualLayers),
              mesh.wall.size() * 2 - 4)
        << "a closed wall of " << mesh.wall.size() << " points";
    const auto lines = test::linesOf(log);
    const auto retried = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.first == Level::warn && line.second.startsWith(u"Near-wall layers failed ("_qs);
    });
    ASSERT_NE(retried, lines.end());
    EXPECT_TRUE(retried->second.contains(u"Meshing again with 30 layers"_qs))
        << retried->second.toStdString();
}

// In a right-angled hollow the layers of the two faces close in on each other. The mesh has
// either whole, unfolded layers there or, when gmsh fails with them, none, and the log says so.
TEST_F(LayeredMeshing, AHollowMeshesWithUnfoldedLayersOrWithoutThem) {
    const auto output = test::meshOnWorker(runner, lShape(), folder.path(), log);
    const Mesh mesh = readMesh(output.meshURL);
    EXPECT_GT(mesh.tetrahedra, 0u);
    ASSERT_TRUE(output.quality.has_value());
    EXPECT_EQ(output.quality->foldedPrisms, 0);
    const auto lines = test::linesOf(log);
    const bool dropped = std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.first == Level::warn && line.second.startsWith(u"Near-wall layers failed ("_qs);
    });
    EXPECT_NE(mesh.prisms.empty(), !dropped);
}

} // namespace
} // namespace brisvane
