// Meshing with the real gmsh and the installed geometry script.
#include "MeshingSupport.h"
#include "TestBodies.h"
#include "core/geometry/STLParser.h"
#include "pipeline/GMSHError.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/SolverFrame.h"
#include "support/TestPaths.h"

#include <QRegularExpression>

#include <array>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace brisvane {
namespace {

using Level = LogStore::Level;

class Meshing : public testing::Test {
protected:
    LogStore log{{}};
    test::ScratchDir folder{"brisvane-mesh"};
    GMSHRunner runner{test::installRoot()};
};

TEST_F(Meshing, AUnitCubeGetsTheFarFieldBoxAndTheLogLines) {
    const auto output =
        test::meshOnWorker(runner, test::box({0, 0, 0}, {1, 1, 1}), folder.path(), log);

    ASSERT_TRUE(output.header.has_value());
    EXPECT_EQ(output.header->dimensions, 3);
    EXPECT_EQ(output.meshURL, folder / "mesh.su2");
    EXPECT_EQ(test::meshMarkers(output.meshURL), (std::set<std::string>{"body", "farfield"}));

    const auto lines = test::linesOf(log);
    ASSERT_GE(lines.size(), 9u);
    const QString gmsh =
        QString::fromStdString((test::installRoot() / "libexec/brisvane/gmsh").string());
    const std::vector<test::LoggedLine> head = {
        {Level::info, u"Using gmsh: "_qs + gmsh},
        {Level::info, u"Body extent (solver frame, Z up): 1.00 \u00D7 1.00 \u00D7 1.00 m"_qs},
        {Level::info, u"Far-field pads: \u22125.00 / +15.00 (X), \u00B14.00 (Y/Z) \u00B7 5.0 c "
                      u"upstream, 15.0 c down"_qs},
        {Level::info, u"Far-field box: [-5.00, -4.00, -4.00] \u2192 [16.00, 5.00, 5.00]"_qs},
        {Level::info, u"Mesh size: lc=[0.0500, 1.0000]"_qs},
        {Level::info, u"Curvature sizes: none; no curve asks for cells under 0.05 m"_qs},
        {Level::info, u"gmsh \u00B7 external aero volume mesh"_qs}};
    EXPECT_EQ(std::vector<test::LoggedLine>(lines.begin(), lines.begin() + 7), head);
    for (std::size_t i = 7; i + 2 < lines.size(); ++i)
        EXPECT_EQ(lines[i].first, Level::su2) << lines[i].second.toStdString();
    // The cells' shape goes with their count.
    const QRegularExpression quality(
        u"^Mesh quality: "_qs +
        QRegularExpression::escape(LogStore::grouped(output.header->elements)) +
        u" cells, dihedral angles [0-9]+\\.[0-9]\u00B0 to "
        u"[0-9]+\\.[0-9]\u00B0$"_qs);
    EXPECT_EQ(lines[lines.size() - 2].first, Level::info);
    EXPECT_TRUE(quality.match(lines[lines.size() - 2].second).hasMatch())
        << lines[lines.size() - 2].second.toStdString();
    ASSERT_TRUE(output.quality.has_value());
    EXPECT_GT(output.quality->smallestDihedralDegrees, 1.0);
    EXPECT_EQ(output.attempt, 1);
    EXPECT_EQ(lines.back().first, Level::ok);
    const QRegularExpression built(
        u"^Mesh built \u00B7 [0-9 ]+ cells \u00B7 3-D \u00B7 [0-9]+\\.[0-9] s$"_qs);
    EXPECT_TRUE(built.match(lines.back().second).hasMatch()) << lines.back().second.toStdString();
    EXPECT_TRUE(lines.back().second.contains(LogStore::grouped(output.header->elements)));

    const std::string text = test::readFile(folder / "mesh.geo");
    for (const char* value : {"-5.000000", "16.000000", "-4.000000", "5.000000", "0.050000",
                              "1.000000", "\"input.stl\""})
        EXPECT_NE(text.find(value), std::string::npos) << value;
    EXPECT_EQ(text.find("{{"), std::string::npos);
}

// A flow solve of this many cells still runs on a desktop; a wing's resolved leading and
// trailing edges take it past 400 000.
constexpr std::int64_t maxDesktopCells = 800000;

struct Body {
    const char* name;
    TriangleMesh mesh; // application frame
};

void PrintTo(const Body& body, std::ostream* os) {
    *os << body.name;
}

class BodyMeshing
    : public Meshing
    , public testing::WithParamInterface<Body> {};

// Bodies not made for this script: fine and coarse facets, sharp and blunt edges, a thin trailing
// edge. Each must give a usable volume mesh of a size a flow solver can take on a desktop.
TEST_P(BodyMeshing, GivesAVolumeMeshOfUsableSize) {
    const TriangleMesh solverMesh = SolverFrame::toSolver(GetParam().mesh);
    const auto output = test::meshOnWorker(runner, solverMesh, folder.path(), log);
    ASSERT_TRUE(output.header.has_value());
    EXPECT_EQ(output.header->dimensions, 3);
    EXPECT_GE(output.header->elements, 50000);
    EXPECT_LE(output.header->elements, maxDesktopCells);
    EXPECT_EQ(test::meshMarkers(output.meshURL), (std::set<std::string>{"body", "farfield"}));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyMeshing,
    testing::Values(Body{"fine_sphere", test::sphere(1.0f, 160)},
                    Body{"coarse_sphere", test::sphere(1.0f, 10)},
                    Body{"rounded_box", test::roundedBox({1.0f, 0.5f, 0.5f}, 64)},
                    Body{"sharp_box", test::box({-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f})},
                    Body{"fine_naca_wing", test::nacaWing(1.0f, 2.0f, 100, 40)},
                    Body{"coarse_naca_wing", test::nacaWing(1.0f, 2.0f, 12, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

class SampleMeshing
    : public Meshing
    , public testing::WithParamInterface<const char*> {};

TEST_P(SampleMeshing, TheInstalledSampleGivesAVolumeMesh) {
    const auto path = test::installRoot() / "share/brisvane/samples" / GetParam();
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no sample " << path;
    const std::string bytes = test::readFile(path);
    const TriangleMesh body = STLParser::parse(std::as_bytes(std::span(bytes)));
    const auto output = test::meshOnWorker(runner, SolverFrame::toSolver(body), folder.path(), log);
    ASSERT_TRUE(output.header.has_value());
    EXPECT_EQ(output.header->dimensions, 3);
    EXPECT_GE(output.header->elements, 50000);
    EXPECT_LE(output.header->elements, maxDesktopCells);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleMeshing,
                         testing::Values("sphere.stl", "rounded_box.stl", "simple_wing.stl"));

// The points of a mesh file's body marker.
std::vector<std::array<double, 3>> bodyPoints(const std::filesystem::path& mesh) {
    std::ifstream in(mesh);
    std::vector<std::array<double, 3>> points;
    std::set<std::int64_t> onBody;
    std::string line;
    bool inBody = false;
    while (std::getline(in, line)) {
        if (line.rfind("NPOIN=", 0) == 0) {
            const long long count = std::stoll(line.substr(6));
            for (long long i = 0; i < count && std::getline(in, line); ++i) {
                std::istringstream row(line);
                std::array<double, 3> p{};
                row >> p[0] >> p[1] >> p[2];
                points.push_back(p);
            }
        } else if (line.rfind("MARKER_TAG=", 0) == 0) {
            inBody = line.find("body") != std::string::npos;
        } else if (inBody && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            std::istringstream row(line);
            std::int64_t type = 0, a = 0, b = 0, c = 0;
            if (row >> type >> a >> b >> c)
                onBody.insert({a, b, c});
        }
    }
    std::vector<std::array<double, 3>> body;
    for (const std::int64_t i : onBody)
        if (i >= 0 && std::size_t(i) < points.size())
            body.push_back(points[std::size_t(i)]);
    return body;
}

// A body whose surface gmsh cannot remesh (a CAD part's patches, say) gets a second run on its
// own facets, evened first (a slender cone's are needles at the tip), and the log says why the
// first failed. An installation whose remeshing script fails stands in for such a body.
TEST_F(Meshing, ABodyThatCannotBeRemeshedGetsASoundMeshFromTheSecondRun) {
    test::ScratchDir root("brisvane-root");
    const std::filesystem::path tools = root / "libexec/brisvane";
    const std::filesystem::path templates = root / "share/brisvane/su2/templates";
    std::filesystem::create_directories(tools);
    std::filesystem::create_directories(templates);
    std::filesystem::create_symlink(test::installRoot() / "libexec/brisvane/gmsh", tools / "gmsh");
    std::filesystem::copy_file(test::installRoot() /
                                   "share/brisvane/su2/templates/stl_external_aero_facets.geo",
                               templates / "stl_external_aero_facets.geo");
    std::ofstream(templates / "stl_external_aero.geo")
        << "Error(\"Wrong topology of boundary mesh for parametrization\");\nExit;\n";
    const auto output =
        test::meshOnWorker(GMSHRunner(root.path()), SolverFrame::toSolver(test::cone(0.1f, 2, 40)),
                           folder.path(), log);
    ASSERT_TRUE(output.header.has_value());
    EXPECT_GT(output.header->elements, 0);
    EXPECT_EQ(output.attempt, 2);
    ASSERT_TRUE(output.quality.has_value());
    EXPECT_GT(output.quality->smallestDihedralDegrees, 1.0);
    EXPECT_EQ(test::meshMarkers(output.meshURL), (std::set<std::string>{"body", "farfield"}));
    bool explained = false;
    for (const auto& [level, text] : test::linesOf(log))
        explained =
            explained || (level == Level::warn &&
                          text.startsWith(u"Remeshing the body's surface failed: gmsh "_qs));
    EXPECT_TRUE(explained);
}

// A slender cone's tip, where the surface turns at a point alone, is kept: a remeshed surface
// would cut it off about a cell below.
TEST_F(Meshing, AConesTipIsKept) {
    const float height = 1;
    const TriangleMesh cone = SolverFrame::toSolver(test::cone(0.5f, height, 59));
    const auto output = test::meshOnWorker(runner, cone, folder.path(), log);
    ASSERT_TRUE(output.header.has_value());
    const Vec3f axis = SolverFrame::toSolver(Vec3f{0, 1, 0});
    double highest = 0;
    for (const auto& p : bodyPoints(output.meshURL))
        highest = std::max(highest, p[0] * axis.x + p[1] * axis.y + p[2] * axis.z);
    // The cells there are a twentieth of the height.
    EXPECT_GT(highest, 0.99 * height);
}

// A wing's section must be resolved: more of the body's cells sit at its leading and trailing
// edges than the body's size alone would give.
TEST_F(Meshing, ASharpTrailingEdgeWingIsMeshedFinerAtItsEdges) {
    const TriangleMesh wing = test::sharpWing(1, 2, 0.12f, 60, 10);
    const auto output = test::meshOnWorker(runner, SolverFrame::toSolver(wing), folder.path(), log);
    ASSERT_TRUE(output.header.has_value());
    EXPECT_EQ(output.attempt, 1);
    // Body surface points per unit chord near the leading edge against mid-chord.
    // Leading edge at x = 0, trailing edge at x = 1 (chord along the flow).
    int nearLeading = 0, middle = 0;
    for (const auto& p : bodyPoints(output.meshURL)) {
        nearLeading += p[0] < 0.1 ? 1 : 0;
        middle += (p[0] > 0.45 && p[0] < 0.55) ? 1 : 0;
    }
    EXPECT_GT(nearLeading, 2 * middle) << nearLeading << " vs " << middle;
}

// The number of the body's surface facets in a mesh file.
std::int64_t bodyFacets(const std::filesystem::path& mesh) {
    std::ifstream in(mesh);
    std::string line;
    bool inBody = false;
    while (std::getline(in, line)) {
        if (line.rfind("MARKER_TAG=", 0) == 0)
            inBody = line.find("body") != std::string::npos;
        else if (inBody && line.rfind("MARKER_ELEMS=", 0) == 0)
            return std::stoll(line.substr(13));
    }
    return 0;
}

struct ThinBody {
    const char* name;
    TriangleMesh mesh;         // application frame
    std::int64_t leastFacets;  // what its faces at the finest size take, about
    const char16_t* sizesLine; // how the log says its curvature sized it
};

void PrintTo(const ThinBody& body, std::ostream* os) {
    *os << body.name;
}

class ThinBodyMeshing
    : public Meshing
    , public testing::WithParamInterface<ThinBody> {};

// Gmsh's own curvature sizing spread the curvature of a thin plate's rim over its whole faces,
// and remeshing them ran into the first run's time bound, a minute; sharp wings took as long.
// With the curvature measured on the body's facets, across smooth edges only, both remesh at
// once, their faces at the body's sizes.
TEST_P(ThinBodyMeshing, RemeshesItsSurfaceAtTheGeometrysSizes) {
    const auto output =
        test::meshOnWorker(runner, SolverFrame::toSolver(GetParam().mesh), folder.path(), log);
    ASSERT_TRUE(output.header.has_value());
    EXPECT_EQ(output.attempt, 1);
    EXPECT_GE(bodyFacets(output.meshURL), GetParam().leastFacets);
    bool named = false;
    for (const auto& [level, text] : test::linesOf(log)) {
        EXPECT_FALSE(text.startsWith(u"Remeshing the"_qs)) << text.toStdString();
        named = named ||
                (level == Level::info && text.startsWith(QString::fromUtf16(GetParam().sizesLine)));
    }
    EXPECT_TRUE(named);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ThinBodyMeshing,
    testing::Values(
        // 1 m square faces at lcMin = 0.05 m: 400 cells each, two facets a cell.
        ThinBody{"plate_facing_the_flow", test::box({0, -0.5f, -0.5f}, {1e-4f, 0.5f, 0.5f}), 1600,
                 u"Curvature sizes: none"},
        ThinBody{"plate_edge_on", test::box({0, -0.5f, 0}, {1, 0.5f, 1e-3f}), 1600,
                 u"Curvature sizes: none"},
        // A span of 4: lcMin = 0.2 m; its leading edge curves far tighter.
        ThinBody{"sharp_wing", test::sharpWing(1, 4, 0.06f, 40, 12), 400, u"Curvature sizes: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Meshing, AnOpenSurfaceIsRefused) {
    const TriangleMesh open = test::withoutLastFacets(test::sphere(1.0f, 24), 10);
    try {
        test::meshOnWorker(runner, open, folder.path(), log);
        FAIL() << "meshed an open surface";
    } catch (const GMSHError& e) {
        EXPECT_EQ(e.kind(), GMSHError::Kind::meshNotProduced);
        EXPECT_TRUE(std::string(e.what()).starts_with("gmsh exited with code "));
        EXPECT_NE(std::string(e.what()).find("and produced no usable mesh (Error"),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("not closed"), std::string::npos) << e.what();
    }
}

// Either way the run fails with a mesh error that the run's owner reports with the water-tight
// hint; a mesh without cells is never reported as built with warnings, whichever run made it.
TEST_F(Meshing, IntersectingFacetsAreRefused) {
    const TriangleMesh sphere = test::sphere(1.0f, 24);
    const TriangleMesh twoSpheres = test::merged(sphere, test::translated(sphere, {0.8f, 0, 0}));
    try {
        test::meshOnWorker(runner, twoSpheres, folder.path(), log);
        FAIL() << "meshed intersecting facets";
    } catch (const GMSHError& e) {
        EXPECT_TRUE(e.kind() == GMSHError::Kind::emptyVolumeMesh ||
                    e.kind() == GMSHError::Kind::meshNotProduced)
            << e.what();
    }
    for (const auto& [level, text] : test::linesOf(log)) {
        if (level == Level::warn) {
            EXPECT_TRUE(text.startsWith(u"Remeshing the body's surface failed: "))
                << text.toStdString();
        }
        EXPECT_FALSE(text.startsWith(u"Mesh built"));
    }
}

} // namespace
} // namespace brisvane
