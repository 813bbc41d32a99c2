// The mesher driver's own logic, with a stand-in for gmsh where gmsh cannot be made to fail.
#include "MeshingSupport.h"
#include "TestBodies.h"
#include "WorkerThread.h"
#include "core/fields/Cancelled.h"
#include "core/geometry/STLParser.h"
#include "core/geometry/SampleBodies.h"
#include "pipeline/GMSHError.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/ManagedProcess.h"
#include "pipeline/SolverFrame.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <thread>

namespace brisvane {
namespace {

namespace fs = std::filesystem;
using Level = LogStore::Level;
using FarField = GMSHRunner::FarField;

struct FarFieldCase {
    Vec3f min, max;
    FarField expected;
};

TEST(GMSHRunnerFarField, WorkedExamples) {
    const FarFieldCase cases[] = {
        {{0, 0, 0}, {1, 1, 1}, {{-5, -4, -4}, {16, 5, 5}, 5, 15, 4, 0.05f, 1}},
        {{-1, -0.05f, -0.5f},
         {1, 0.05f, 0.5f},
         {{-11, -8.05f, -8.5f}, {31, 8.05f, 8.5f}, 10, 30, 8, 0.1f, 2}},
        // Taller and wider than long: the room of a cube as wide, not of 5 lengths.
        {{0, -1.5f, -1.5f},
         {1, 1.5f, 1.5f},
         {{-15, -13.5f, -13.5f}, {46, 13.5f, 13.5f}, 15, 45, 12, 0.15f, 3}},
        // A 1 m plate 0.1 mm thick facing the flow: the room of a 1 m cube.
        {{0, -0.5f, -0.5f},
         {0.0001f, 0.5f, 0.5f},
         {{-5, -4.5f, -4.5f}, {15.0001f, 4.5f, 4.5f}, 5, 15, 4, 0.05f, 1}},
        // A wing along its span stands as thick as its section: its chord sets the room.
        {{0, -2, -0.06f},
         {1, 2, 0.06f},
         {{-10, -12, -10.06f}, {21, 12, 10.06f}, 10, 20, 10, 0.2f, 4}},
    };
    for (const FarFieldCase& c : cases) {
        const FarField f = GMSHRunner::farField(c.min, c.max);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(f.boxMin[std::size_t(i)], c.expected.boxMin[std::size_t(i)]);
            EXPECT_FLOAT_EQ(f.boxMax[std::size_t(i)], c.expected.boxMax[std::size_t(i)]);
        }
        EXPECT_FLOAT_EQ(f.upstreamPad, c.expected.upstreamPad);
        EXPECT_FLOAT_EQ(f.downstreamPad, c.expected.downstreamPad);
        EXPECT_FLOAT_EQ(f.lateralPad, c.expected.lateralPad);
        EXPECT_FLOAT_EQ(f.lcMin, c.expected.lcMin);
        EXPECT_FLOAT_EQ(f.lcMax, c.expected.lcMax);
    }
}

TEST(GMSHRunnerFarField, DegenerateBodies) {
    const FarField flat = GMSHRunner::farField({0, 0, 0}, {2, 0, 0});
    EXPECT_FLOAT_EQ(flat.lateralPad, 8.0f); // 4 c
    const FarField tiny = GMSHRunner::farField({0, 0, 0}, {0.0005f, 0.0002f, 0.0001f});
    EXPECT_FLOAT_EQ(tiny.lcMin, 0.001f);
    EXPECT_LT(tiny.lcMax, tiny.lcMin);
}

TEST(GMSHRunnerFarField, FillsEveryPlaceholderWithSixDecimals) {
    const FarField f = GMSHRunner::farField({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(GMSHRunner::fillTemplate("{{XMIN}} {{XMIN}} {{XMAX}} {{YMIN}} {{YMAX}} {{ZMIN}} "
                                       "{{ZMAX}} {{LC_MIN}} {{LC_MAX}} {{STL_FILENAME}} {{OTHER}}",
                                       f),
              "-5.000000 -5.000000 16.000000 -4.000000 5.000000 -4.000000 5.000000 0.050000 "
              "1.000000 input.stl {{OTHER}}");
}

TEST(GMSHRunnerFarField, FillsTheLayersAndPatchesInTheirShortestExactForm) {
    const FarField f = GMSHRunner::farField({0, 0, 0}, {1, 1, 1});
    const char* layers = "{{LAYER_COUNT}} {{LAYER_FIRST}} {{LAYER_GROWTH}} {{PATCH_FACETS}}";
    EXPECT_EQ(GMSHRunner::fillTemplate(layers, f, WallLayers{7.886e-6, 1.27, 30}),
              "30 7.886e-06 1.27 1000");
    EXPECT_EQ(GMSHRunner::fillTemplate(layers, f, WallLayers{-1.2345678901234e-7, 1.3, 1},
                                       GMSHRunner::wholePatches),
              "1 -1.2345678901234e-07 1.3 250000");
    EXPECT_EQ(GMSHRunner::fillTemplate(layers, f), "0 0 1 1000");
}

// At the default free stream a smooth body gets layers, its inside-out copy gets them with the
// first height negated, and a sharp trailing edge gets none, with the reason.
TEST(GMSHRunnerFarField, LayersFollowTheBody) {
    const GMSHRunner::FreeStream air{50, 1.225};
    const TriangleMesh sphere = test::sphere(1, 24);
    const FarField around = GMSHRunner::farField(sphere.boundingMin(), sphere.boundingMax());
    const auto [layers, none] = GMSHRunner::layersFor(sphere, around, air);
    EXPECT_EQ(none, "");
    EXPECT_GT(layers.count, 0);
    // The test sphere's facets face inward: the layers grow the other way along them.
    EXPECT_EQ(layers.firstHeight > 0, sphere.enclosedVolume() > 0);

    std::vector<Vec3f> flipped = sphere.positions();
    for (std::size_t i = 0; i < flipped.size(); i += 3)
        std::swap(flipped[i + 1], flipped[i + 2]);
    const auto inward = GMSHRunner::layersFor(TriangleMesh(flipped, sphere.normals()), around, air);
    EXPECT_EQ(inward.first.firstHeight, -layers.firstHeight);

    const TriangleMesh wing = test::nacaWing(1, 2, 40, 8);
    const auto sharp = GMSHRunner::layersFor(
        wing, GMSHRunner::farField(wing.boundingMin(), wing.boundingMax()), air);
    EXPECT_EQ(sharp.first, WallLayers{});
    EXPECT_NE(sharp.second.find("sharper than 60"), std::string::npos) << sharp.second;

    EXPECT_EQ(GMSHRunner::layersFor(sphere, around, {0, 1.225}).first, WallLayers{});
}

// The sample wing's section (an ellipse of 12 % thickness, its leading edge's radius b²/a) on
// span-long facets, as CAD exports a straight wing: where the flow stops and turns at the
// leading edge, between the facets' ends as well as at them and beside the flat tips, each cell
// turns by a few degrees; 30° per cell leaves the stagnation pressure half a dynamic pressure
// too high. The trailing edge, as round but left by the flow, asks for fewer.
TEST(GMSHRunnerCurvature, ALeadingEdgeOfLongFacetsGetsCellsOfAFewDegreesAlongItsSpan) {
    constexpr float chord = 1, span = 2, thickness = 0.12f;
    const TriangleMesh wing = SampleBodies::ellipticWing(chord, span, thickness, 128, 4);
    const FarField f = GMSHRunner::farField(wing.boundingMin(), wing.boundingMax());
    const WeldedMesh corners = wing.welded();
    const GMSHRunner::CurvatureGrids grids =
        GMSHRunner::curvatureGrids(corners, GMSHRunner::curvatureSizes(corners, f), f);
    const float a = chord / 2, b = thickness * chord / 2, radius = b * b / a;
    constexpr float degrees = 180 / std::numbers::pi_v<float>;
    // Out to the tips, where the flat caps meet the edge.
    for (float z = -0.475f * span; z <= 0.475f * span; z += 0.025f * span)
        EXPECT_LE(grids.at({-a, 0, z}, f.lcMax) / radius * degrees, 15) << "z " << z;
    EXPECT_GT(grids.at({a, 0, 0}, f.lcMax), 1.5f * grids.at({-a, 0, 0}, f.lcMax));
}

// A CAD part's small round features all over it, each sized for its own curvature, ask for
// millions of cells (a 27 000-facet part got 5.3 million, ten gigabytes for the solver): the
// sizes are held at the floor that keeps them within the budget. The samples keep theirs: the
// wing's leading edge is sized for its curvature alone.
TEST(GMSHRunnerCurvature, SmallRoundFeaturesAllOverABodyAreHeldToTheBudgetAndTheSamplesAreNot) {
    TriangleMesh features;
    for (const float x : {0.0f, 0.5f, 1.0f})
        for (const float y : {0.0f, 0.5f, 1.0f})
            for (const float z : {0.0f, 0.5f, 1.0f})
                features =
                    test::merged(features, test::translated(test::sphere(0.002f, 8), {x, y, z}));
    const std::pair<std::string, TriangleMesh> bodies[] = {
        {"features", features},
        {"simple wing", SolverFrame::toSolver(SampleBodies::simpleWing())},
        {"sphere", SolverFrame::toSolver(SampleBodies::sphere())},
        {"rounded box", SolverFrame::toSolver(SampleBodies::roundedBox())}};
    for (const auto& [name, body] : bodies) {
        const FarField f = GMSHRunner::farField(body.boundingMin(), body.boundingMax());
        const WeldedMesh corners = body.welded();
        std::vector<float> sizes = GMSHRunner::curvatureSizes(corners, f);
        const std::vector<float> asked = sizes;
        GMSHRunner::CurvatureGrids grids = GMSHRunner::curvatureGrids(corners, sizes, f);
        const double cells = GMSHRunner::cellsAsked(grids, f);
        const float floor = GMSHRunner::holdToCellBudget(corners, sizes, grids, f);
        if (name != "features") {
            EXPECT_EQ(floor, 0.0f) << name << ": " << cells << " cells";
            EXPECT_EQ(sizes, asked) << name;
            continue;
        }
        EXPECT_GT(cells, 4 * GMSHRunner::curvatureCells);
        EXPECT_LE(GMSHRunner::cellsAsked(grids, f), GMSHRunner::curvatureCells);
        EXPECT_GT(floor, *std::min_element(asked.begin(), asked.end()));
        for (std::size_t v = 0; v < sizes.size(); ++v)
            EXPECT_EQ(sizes[v], std::max(asked[v], floor)) << v;
    }
}

// The script refines along the body's sharp edges alone. Along every border of gmsh's patches
// (a smooth surface cut up for flattening), a million-facet sphere got twice the cells and the
// coarse sphere 58 % more.
TEST(GMSHRunnerSharpEdges, OnlyTheSharpEdgesReachTheScriptInPiecesNoLongerThanAsked) {
    struct Case {
        std::string name;
        TriangleMesh body;
        float longest;
        int lines;
    };
    const Case cases[] = {
        {"smooth sphere", test::sphere(1, 24), 0.1f, 0},
        {"box, whole edges", test::box({0, 0, 0}, {1, 2, 3}), 10, 12},
        // Four edges each of 1, 2 and 3 in pieces of 0.5.
        {"box in pieces", test::box({0, 0, 0}, {1, 2, 3}), 0.5f, 4 * (2 + 4 + 6)},
    };
    for (const Case& c : cases) {
        const std::string script = GMSHRunner::sharpEdgesScript(c.body, c.longest);
        int lines = 0;
        for (std::size_t at = script.find("Line("); at != std::string::npos;
             at = script.find("Line(", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.lines) << c.name;
        if (c.lines == 0) {
            EXPECT_EQ(script, "bodyEdges[] = {};\n") << c.name;
            continue;
        }
        EXPECT_NE(script.find("bodyEdges[] = {2000001:" + std::to_string(2000000 + c.lines) +
                              "};\nTransfinite Curve{bodyEdges[]} = 2;\n"),
                  std::string::npos)
            << c.name;
        // Each piece's ends on the box's rims, where two of its coordinates are extremes.
        std::istringstream in(script);
        std::string line;
        while (std::getline(in, line)) {
            float x = 0, y = 0, z = 0;
            long tag = 0;
            if (std::sscanf(line.c_str(), "Point(%ld) = {%f, %f, %f};", &tag, &x, &y, &z) != 4)
                continue;
            const int onFaces =
                int(x == 0 || x == 1) + int(y == 0 || y == 2) + int(z == 0 || z == 3);
            EXPECT_GE(onFaces, 2) << c.name << ": " << line;
        }
    }
}

TEST(GMSHRunnerFarField, NumbersIgnoreTheUsersLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const std::string text =
        GMSHRunner::fillTemplate("{{LC_MIN}} {{XMIN}}", GMSHRunner::farField({0, 0, 0}, {1, 1, 1}));
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "0.050000 -5.000000");
}

// An installation root whose gmsh is a shell script.
class FakeGmsh : public testing::Test {
protected:
    test::ScratchDir root{"brisvane-root"};
    test::ScratchDir folder{"brisvane-run"};
    LogStore log{{}};

    void SetUp() override {
        fs::create_directories(root / "share/brisvane/su2/templates");
        fs::copy_file(GMSHRunner::templatePath(test::installRoot()),
                      GMSHRunner::templatePath(root.path()));
    }
    void withFacetsScript() {
        fs::copy_file(GMSHRunner::facetsTemplatePath(test::installRoot()),
                      GMSHRunner::facetsTemplatePath(root.path()));
    }
    void script(const std::string& body) {
        fs::create_directories(root / "libexec/brisvane");
        std::ofstream(root / "libexec/brisvane/gmsh") << "#!/bin/sh\necho \"$*\" > args.txt\n"
                                                      << body << "\n";
        fs::permissions(root / "libexec/brisvane/gmsh", fs::perms::owner_all);
    }
    // Shell commands that write a whole mesh file of `elements` cells (and one marker facet).
    static std::string wholeMesh(int elements) {
        return "{ printf 'NDIME= 3\\nNELEM= " + std::to_string(elements) +
               "\\n'; yes '10 0 1 2 3 0' | head -n " + std::to_string(elements) +
               "; printf 'NPOIN= 4\\n0 0 0 0\\n1 0 0 1\\n0 1 0 2\\n0 0 1 3\\nNMARK= "
               "1\\nMARKER_TAG= body\\nMARKER_ELEMS= 1\\n5 0 1 2\\n'; } > mesh.su2";
    }
    GMSHRunner::Output mesh(std::optional<double> timeBound = std::nullopt) {
        return test::meshOnWorker(GMSHRunner(root.path(), timeBound),
                                  test::box({0, 0, 0}, {1, 1, 1}), folder.path(), log);
    }
    GMSHError meshError(std::optional<double> timeBound = std::nullopt) {
        try {
            mesh(timeBound);
        } catch (const GMSHError& e) {
            return e;
        }
        ADD_FAILURE() << "no GMSHError";
        return GMSHError::binaryNotFound();
    }
    std::vector<test::LoggedLine> lines() { return test::linesOf(log); }
};

TEST_F(FakeGmsh, AMissingGmshFailsBeforeAnythingIsDone) {
    EXPECT_EQ(meshError().kind(), GMSHError::Kind::binaryNotFound);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(FakeGmsh, AMissingTemplateFailsAfterNamingGmsh) {
    script("exit 0");
    fs::remove(GMSHRunner::templatePath(root.path()));
    EXPECT_EQ(meshError().kind(), GMSHError::Kind::templateNotFound);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_TRUE(lines()[0].second.startsWith(u"Using gmsh: "));
}

TEST_F(FakeGmsh, RunsInTheRunFolderWithItsArgumentsAndReplacesAnOldBody) {
    std::ofstream(folder / "input.stl")
        << "an old body that is much longer than the new one " << std::string(4000, 'x');
    script(wholeMesh(640));
    const auto output = mesh();
    EXPECT_EQ(test::readFile(folder / "args.txt"), "mesh.geo -3 -o mesh.su2 -nopopup\n");
    EXPECT_EQ(fs::file_size(folder / "input.stl"), 84u + 50u * 12u);
    EXPECT_EQ(output.header, (SU2Output::MeshHeader{3, 640}));
}

TEST_F(FakeGmsh, NoMeshFileGivesTheFirstErrorLineAsDetail) {
    script("echo 'Info : start'; echo '  Error : indented'; echo 'Error : first'; "
           "echo 'Error : second'; exit 0");
    GMSHError e = meshError();
    EXPECT_EQ(e.kind(), GMSHError::Kind::meshNotProduced);
    EXPECT_STREQ(e.what(), "gmsh exited with code 0 and produced no usable mesh (Error : first)");
    EXPECT_EQ(lines().back(), (test::LoggedLine{Level::su2, u"Error : second"_qs}));
}

TEST_F(FakeGmsh, AnEmptyMeshFileCountsAsMissing) {
    script(": > mesh.su2; exit 3");
    EXPECT_STREQ(meshError().what(), "gmsh exited with code 3 and produced no usable mesh");
}

TEST_F(FakeGmsh, AGmshKilledBySignalProducedNoMesh) {
    script("printf 'NDIME= 3\\nNELEM= 640\\n' > mesh.su2; kill -9 $$");
    GMSHError e = meshError();
    EXPECT_EQ(e.kind(), GMSHError::Kind::meshNotProduced);
    EXPECT_EQ(e.exitCode(), -9);
}

TEST_F(FakeGmsh, ANonZeroStatusWithAMeshIsAWarning) {
    script(wholeMesh(1234567) + "; exit 1");
    mesh();
    auto all = lines();
    ASSERT_GE(all.size(), 2u);
    const test::LoggedLine warning{
        Level::warn, u"gmsh exited with code 1 \u00B7 non-fatal warnings, mesh still produced"_qs};
    EXPECT_NE(std::find(all.begin(), all.end() - 1, warning), all.end() - 1);
    EXPECT_EQ(all.back().first, Level::ok);
    EXPECT_TRUE(
        all.back().second.startsWith(u"Mesh built \u00B7 1 234 567 cells \u00B7 3-D \u00B7 "));
}

TEST_F(FakeGmsh, AMeshWithoutCellsFailsWithoutAWarning) {
    script("printf 'NDIME= 3\\nNELEM= 0\\n' > mesh.su2; exit 1");
    EXPECT_EQ(meshError().kind(), GMSHError::Kind::emptyVolumeMesh);
    for (const auto& [level, text] : lines())
        EXPECT_NE(level, Level::warn) << text.toStdString();
}

TEST_F(FakeGmsh, AMeshShorterThanItsCountsFails) {
    // As gmsh leaves it on a full disk: exit 0, the file cut off in its element list.
    script(wholeMesh(1000) + "; truncate -s 2000 mesh.su2");
    const GMSHError e = meshError();
    EXPECT_EQ(e.kind(), GMSHError::Kind::meshIncomplete);
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
        u"gmsh wrote an incomplete mesh (it ends in its element list, after "_qs))
        << e.what();
    for (const auto& [level, text] : lines())
        EXPECT_FALSE(text.startsWith(u"Mesh built"_qs));
}

TEST_F(FakeGmsh, AnUnreadableHeaderStillSucceedsWithTheFileSize) {
    script("head -c 3145728 /dev/zero > mesh.su2");
    const auto output = mesh();
    EXPECT_FALSE(output.header.has_value());
    const QRegularExpression line(u"^Mesh built \u00B7 3\\.0 MB \u00B7 [0-9]+\\.[0-9] s$"_qs);
    EXPECT_TRUE(line.match(lines().back().second).hasMatch())
        << lines().back().second.toStdString();
}

// The first script fails for some bodies; the second, on the body's own facets, then runs.
TEST_F(FakeGmsh, AFailedRemeshingIsFollowedByARunOnTheBodysFacets) {
    withFacetsScript();
    script("if [ \"$1\" = mesh.geo ]; then echo 'Error   : Duplicated triangle'; exit 1; fi\n" +
           wholeMesh(640));
    const auto output = mesh();
    EXPECT_EQ(output.attempt, 2);
    EXPECT_EQ(output.header, (SU2Output::MeshHeader{3, 640}));
    EXPECT_EQ(test::readFile(folder / "args.txt"), "mesh-facets.geo -3 -o mesh.su2 -nopopup\n");
    // It meshes the body's facets evened, closed as they were.
    EXPECT_NE(test::readFile(folder / "mesh-facets.geo").find("\"input-facets.stl\""),
              std::string::npos);
    const std::string evened = test::readFile(folder / "input-facets.stl");
    TriangleMesh facets = STLParser::parse(std::as_bytes(std::span(evened.data(), evened.size())));
    EXPECT_GT(facets.triangleCount(), 0u);
    EXPECT_EQ(facets.openEdgeCount(), 0);
    const auto all = lines();
    const auto warning =
        std::find_if(all.begin(), all.end(), [](const auto& l) { return l.first == Level::warn; });
    ASSERT_NE(warning, all.end());
    EXPECT_EQ(warning->second,
              u"Remeshing the body's surface failed: gmsh exited with code 1 and produced no "
              u"usable mesh (Error   : Duplicated triangle). Meshing again on the body's own "
              u"facets"_qs);
    EXPECT_EQ(all.back().first, Level::ok);
}

// Layers that fold over themselves, or a gmsh that fails with them, get one more run of the
// same script without layers, before the body's own facets.
TEST_F(FakeGmsh, FailedLayersAreMeshedAgainWithoutThem) {
    withFacetsScript();
    // A tetrahedron and a prism on (0,0,0), (1,0,0), (0,1,0) whose top corner over (1,0,0) is
    // at this height: below the bottom it is folded.
    auto cells = [](const char* height) {
        return std::string("printf 'NDIME= 3\\nNELEM= 2\\n10 0 1 2 3 0\\n13 0 1 2 4 5 6 1\\n"
                           "NPOIN= 7\\n0 0 0 0\\n1 0 0 1\\n0 1 0 2\\n0 0 -1 3\\n0 0 0.1 4\\n1 0 ") +
               height +
               " 5\\n0 1 0.1 6\\nNMARK= 1\\nMARKER_TAG= body\\nMARKER_ELEMS= 1\\n5 0 1 2\\n' > "
               "mesh.su2";
    };
    const QString again = u"). Meshing again without them; the volume mesh starts at the wall"_qs;
    const struct {
        const char* name;
        std::string withLayers;
        std::vector<QString> warnings;
    } cases[] = {{"folded",
                  cells("-0.05"),
                  {u"Near-wall layers failed (1 prisms folded over themselves"_qs + again}},
                 {"failed",
                  "echo 'Error   : HXT 3D mesh failed'; exit 1",
                  {u"Near-wall layers failed (gmsh exited with code 1 and produced no usable mesh "
                   u"(Error   : "
                   u"HXT 3D mesh failed)"_qs +
                   again}},
                 {"left prisms alone",
                  cells("0.1") + "; exit 1",
                  {u"Near-wall layers failed (gmsh exited with code 1"_qs + again}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "runs.txt");
        const qsizetype from = log.lines().size();
        script("echo $1 >> runs.txt\nif grep -q '^layers = 0;' $1; then " + cells("0.1") +
               "; else " + c.withLayers + "; fi");
        const auto output = test::meshOnWorker(
            GMSHRunner(root.path(), std::nullopt, GMSHRunner::FreeStream{50, 1.225}),
            test::box({0, 0, 0}, {1, 1, 1}), folder.path(), log);
        EXPECT_EQ(output.attempt, 1);
        ASSERT_TRUE(output.quality.has_value());
        EXPECT_EQ(output.quality->foldedPrisms, 0);
        EXPECT_EQ(test::readFile(folder / "runs.txt"), "mesh.geo\nmesh.geo\n");
        EXPECT_NE(test::readFile(folder / "mesh.geo").find("\nlayers = 0;"), std::string::npos);
        std::vector<QString> warnings;
        for (const auto& [level, text] : test::linesOf(log, from))
            if (level == Level::warn)
                warnings.push_back(text);
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(FakeGmsh, AnOpenBodyGetsNoSecondRun) {
    withFacetsScript();
    script("echo $1 >> runs.txt; echo 'Error : not closed'; exit 1");
    EXPECT_THROW(test::meshOnWorker(GMSHRunner(root.path()),
                                    test::withoutLastFacets(test::box({0, 0, 0}, {1, 1, 1}), 1),
                                    folder.path(), log),
                 GMSHError);
    EXPECT_EQ(test::readFile(folder / "runs.txt"), "mesh.geo\n");
}

TEST_F(FakeGmsh, WhenBothRunsFailTheSecondsErrorIsThrown) {
    withFacetsScript();
    script("echo \"Error : $1 failed\"; exit 1");
    GMSHError e = meshError();
    EXPECT_EQ(e.detail(), "Error : mesh-facets.geo failed");
    for (const auto& [level, text] : lines())
        EXPECT_FALSE(text.startsWith(u"Mesh built"));
}

TEST_F(FakeGmsh, AMeshLeftByTheFirstRunDoesNotPassForTheSecondOnes) {
    withFacetsScript();
    script("if [ \"$1\" = mesh.geo ]; then printf 'NDIME= 3\\nNELEM= 0\\n' > mesh.su2; fi");
    EXPECT_EQ(meshError().kind(), GMSHError::Kind::meshNotProduced);
    EXPECT_FALSE(fs::exists(folder / "mesh.su2"));
}

// gmsh can ignore the termination signal while it loops: the driver kills it and says what it
// was doing.
TEST_F(FakeGmsh, AGmshThatOutlivesItsBoundIsKilledWithWhatItWasDoing) {
    script("trap '' TERM; echo 'Info    : Meshing 3D...'; while :; do sleep 0.1; done");
    const auto started = std::chrono::steady_clock::now();
    GMSHError e = meshError(1.0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(e.kind(), GMSHError::Kind::meshNotProduced);
    EXPECT_EQ(e.detail(), "stopped after 1 s, the bound for 12 facets, while: Meshing 3D...");
    EXPECT_LT(seconds, 1.0 + ManagedProcess::killDelaySeconds + 3.0);
}

TEST_F(FakeGmsh, EndlessPartitioningIsStoppedLongBeforeTheBound) {
    withFacetsScript();
    script("if [ \"$1\" = mesh.geo ]; then trap '' TERM; while :; do echo 'Info    :  - Level 7 "
           "partition with 4 triangles split in 2 parts because poincare characteristic 2 is not "
           "0'; done; fi\n" +
           wholeMesh(640));
    const auto started = std::chrono::steady_clock::now();
    const auto output = mesh(600.0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(output.attempt, 2);
    EXPECT_LT(seconds, 60.0);
    bool named = false;
    for (const auto& [level, text] : lines())
        named = named || (level == Level::warn && text.contains(u"split the surface 1012 times"));
    EXPECT_TRUE(named);
}

// gmsh goes on for minutes after it finds a patch it cannot parametrize, and ends without a
// mesh: the driver goes to the body's own facets at once, not to the same script without layers.
TEST_F(FakeGmsh, ASurfaceThatCannotBeParametrizedGoesToTheFacetsAtOnce) {
    withFacetsScript();
    script("echo $1 >> runs.txt\nif [ \"$1\" = mesh.geo ]; then echo 'Error   : Wrong topology of "
           "boundary mesh for parametrization'; trap '' TERM; while :; do sleep 0.1; done; fi\n" +
           wholeMesh(640));
    const auto started = std::chrono::steady_clock::now();
    const auto output =
        test::meshOnWorker(GMSHRunner(root.path(), 600.0, GMSHRunner::FreeStream{50, 1.225}),
                           test::box({0, 0, 0}, {1, 1, 1}), folder.path(), log);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(output.attempt, 2);
    EXPECT_EQ(test::readFile(folder / "runs.txt"), "mesh.geo\nmesh-facets.geo\n");
    EXPECT_LT(seconds, 30.0);
    bool named = false;
    for (const auto& [level, text] : lines())
        named = named || (level == Level::warn &&
                          text.contains(u"stopped: Wrong topology of boundary mesh for "
                                        u"parametrization). Meshing again on the body's own"_qs));
    EXPECT_TRUE(named);
}

// Facets thinner than a tenth of an equilateral one's height for its edges.
std::size_t needles(const TriangleMesh& mesh) {
    std::size_t count = 0;
    const auto& p = mesh.positions();
    for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
        const Vec3f a = p[i], b = p[i + 1], c = p[i + 2];
        const float sum = lengthSquared(b - a) + lengthSquared(c - b) + lengthSquared(a - c);
        count += 2 * std::sqrt(3.0f) * length(cross(b - a, c - a)) < 0.1f * sum;
    }
    return count;
}

// gmsh took 11 minutes over a million-facet sphere, most of them parametrizing its facets, and
// 40 s over a wing of 51,000 needles at its leading edge: a body of far finer facets than its
// cells reaches gmsh with fewer, about the cells' sizes, still closed and of the same extent;
// the wing's needles, split along its span and collapsed along its chord, leave a tenth as many.
TEST_F(FakeGmsh, AFinelyFacetedBodyReachesGmshWithFewerFacets) {
    struct Case {
        const char* name;
        TriangleMesh body;
        bool simplified;
    };
    const Case cases[] = {
        {"million-facet sphere", test::sphere(1.0f, 500), true},
        {"wing of needles", test::sharpWing(1, 3, 0.12f, 250, 50), false},
    };
    script(wholeMesh(640));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.body.triangleCount() > GMSHRunner::simplifiedAbove, c.simplified);
        const qsizetype from = log.lines().size();
        test::meshOnWorker(GMSHRunner(root.path()), c.body, folder.path(), log);
        const std::string bytes = test::readFile(folder / "input.stl");
        const TriangleMesh sent =
            STLParser::parse(std::as_bytes(std::span(bytes.data(), bytes.size())));
        if (c.simplified) {
            EXPECT_LT(sent.triangleCount(), c.body.triangleCount());
        }
        EXPECT_LT(needles(sent), std::max<std::size_t>(needles(c.body) / 10, 10));
        EXPECT_GT(sent.triangleCount(), 1000u);
        EXPECT_EQ(sent.openEdgeCount(), 0);
        const Vec3f extent = sent.boundingMax() - sent.boundingMin();
        const Vec3f expected = c.body.boundingMax() - c.body.boundingMin();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(extent[axis], expected[axis], 1e-3f);
        bool simplified = false;
        bool evened = false;
        for (const auto& [level, text] : test::linesOf(log, from)) {
            simplified = simplified || text.startsWith(u"Body simplified for meshing: "_qs);
            evened = evened || text.startsWith(u"Facets evened to the cells' sizes: "_qs);
        }
        EXPECT_EQ(simplified, c.simplified);
        EXPECT_TRUE(evened);
    }
}

// Evening a CAD body's facets takes seconds, and where it leaves more (long facets split) the
// first run keeps the body's own: gmsh starts on those at once, and again on the evened facets
// only where they are fewer. The fake gmsh never ends on facets far finer than the cells, so the
// run on them must be stopped, not waited for.
TEST_F(FakeGmsh, TheFirstRunStartsOnTheBodysOwnFacetsAndAgainOnFewerEvenedOnes) {
    struct Case {
        const char* name;
        TriangleMesh body;
        bool again;
    };
    const Case cases[] = {
        {"finely faceted sphere", test::sphere(1.0f, 160), true},
        {"box of long facets", test::box({0, 0, 0}, {1, 1, 1}), false},
    };
    script("stat -c %s input.stl >> runs.txt\n"
           "if [ $(stat -c %s input.stl) -gt 500000 ]; then while :; do sleep 0.1; done; fi\n" +
           wholeMesh(640));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "runs.txt");
        const qsizetype from = log.lines().size();
        const auto output =
            test::meshOnWorker(GMSHRunner(root.path(), 600.0), c.body, folder.path(), log);
        EXPECT_EQ(output.attempt, 1);
        std::istringstream runs(test::readFile(folder / "runs.txt"));
        std::vector<std::size_t> sizes;
        for (std::size_t size = 0; runs >> size;)
            sizes.push_back(size);
        ASSERT_EQ(sizes.size(), c.again ? 2u : 1u);
        EXPECT_EQ(sizes[0], 84 + 50 * c.body.triangleCount());
        if (c.again) {
            EXPECT_LT(sizes[1], 500000u);
            EXPECT_EQ(sizes[1], fs::file_size(folder / "input.stl"));
        }
        bool again = false;
        for (const auto& [level, text] : test::linesOf(log, from))
            again = again || (text.startsWith(u"Facets evened to the cells' sizes: "_qs) &&
                              text.endsWith(u"; gmsh starts again on those"_qs));
        EXPECT_EQ(again, c.again);
    }
}

// Small patches spare gmsh's surface mesher its slow fallback on long ones, but which patch
// fails depends on where the cuts fall: evened facets that fail get the body's own facets in
// gmsh's whole patches, the way they meshed before, and only then the facets as they stand.
TEST_F(FakeGmsh, EvenedFacetsThatFailAreRemeshedAsTheBodysOwnInWholePatches) {
    withFacetsScript();
    script(
        "grep -o 'ReparamMaxTriangles = [0-9]*' $1 >> runs.txt\n"
        "if [ $(wc -l < runs.txt) = 1 ]; then echo 'Error   : HXT 3D mesh failed'; exit 1; fi\n" +
        wholeMesh(640));
    // Its span in three facets, each many of its leading edge's cells long: evened first.
    const TriangleMesh wing = test::sharpWing(1, 4, 0.06f, 40, 3);
    const auto output = test::meshOnWorker(GMSHRunner(root.path()), SolverFrame::toSolver(wing),
                                           folder.path(), log);
    EXPECT_EQ(output.attempt, 1);
    EXPECT_EQ(test::readFile(folder / "runs.txt"),
              "ReparamMaxTriangles = 1000\nReparamMaxTriangles = 250000\n");
    const std::string bytes = test::readFile(folder / "input.stl");
    EXPECT_EQ(
        STLParser::parse(std::as_bytes(std::span(bytes.data(), bytes.size()))).triangleCount(),
        wing.triangleCount());
    std::vector<QString> warnings;
    for (const auto& [level, text] : lines())
        if (level == Level::warn)
            warnings.push_back(text);
    EXPECT_EQ(warnings,
              std::vector<QString>{u"Remeshing the evened facets failed: gmsh exited with code 1 "
                                   u"and produced no usable mesh (Error   : HXT 3D mesh failed). "
                                   u"Remeshing the body's own facets in whole patches"_qs});
}

TEST_F(FakeGmsh, CancellingStopsTheRunWithoutASecondOne) {
    withFacetsScript();
    script("echo $1 >> runs.txt; trap '' TERM; while :; do sleep 0.1; done");
    EXPECT_THROW(test::runOnWorker(
                     [&](std::stop_token stop) {
                         GMSHRunner(root.path(), 600.0)
                             .makeMesh(test::box({0, 0, 0}, {1, 1, 1}), folder.path(), log, stop);
                     },
                     [&](std::stop_source& source) {
                         // The log's lines are delivered here: wait until gmsh runs.
                         for (int i = 0; i < 2000 && !fs::exists(folder / "runs.txt"); ++i) {
                             QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                         }
                         source.request_stop();
                     }),
                 Cancelled);
    EXPECT_EQ(test::readFile(folder / "runs.txt"), "mesh.geo\n");
}

} // namespace
} // namespace brisvane
