// Whole runs with the real gmsh and the bundled solver, capped at a few iterations.
#include "../tools/TestBodies.h"
#include "RunHarness.h"
#include "core/fields/Cancelled.h"
#include "core/fields/IsoSurface.h"
#include "core/fields/Streamlines.h"
#include "core/fields/SurfaceField.h"
#include "core/fields/VolumeField.h"
#include "core/geometry/SampleBodies.h"
#include "core/geometry/TriangleMesh.h"
#include "pipeline/ResultExporter.h"
#include "pipeline/RunStageError.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace brisvane {
namespace {

using Kind = SolverRunner::Event::Kind;

SolverRunner::Places realPlaces(const test::ScratchDir& runs) {
    return {test::installRoot(), runs.path()};
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The lines of the run in order, each found after the one before.
void expectInOrder(const test::RunRecord& record, const std::vector<QString>& prefixes) {
    qsizetype from = 0;
    for (const QString& prefix : prefixes) {
        qsizetype found = -1;
        for (qsizetype i = from; i < record.lines.size(); ++i) {
            if (record.lines[i].startsWith(prefix)) {
                found = i;
                break;
            }
        }
        ASSERT_GE(found, 0) << "missing or out of order: " << prefix.toStdString();
        from = found + 1;
    }
}

TEST(RunEndToEnd, SampleSphereFromMeshToVortexSurface) {
    test::ScratchDir runs("brisvane-e2e-runs");
    SimulationInputs inputs = test::smallRunInputs(2); // Spalart–Allmaras
    inputs.velocity = 1.0;
    test::RunOptions options;
    options.stl =
        SolverRunner::STLContext{test::installRoot() / "share/brisvane/samples/sphere.stl",
                                 std::make_shared<const TriangleMesh>(SampleBodies::sphere())};
    const test::RunRecord record = test::runToEnd(realPlaces(runs), inputs, options);
    ASSERT_FALSE(record.error) << describe(record.error);
    const SimulationResult& result = *record.result;

    ASSERT_EQ(record.events.size(), 5u);
    EXPECT_EQ(record.events[0], SolverRunner::Event::phase(RunPhase::meshing()));
    EXPECT_EQ(record.events[1].kind(), Kind::runDirectory);
    EXPECT_EQ(record.events[2].kind(), Kind::meshCells);
    EXPECT_EQ(record.events[3], SolverRunner::Event::phase(RunPhase::solving()));
    EXPECT_EQ(record.events[4], SolverRunner::Event::phase(RunPhase::postProcessing()));
    EXPECT_EQ(result.runDirectory, record.events[1].directory());
    EXPECT_EQ(result.meshCells, record.events[2].cellCount());
    EXPECT_GT(*result.meshCells, 1000);

    expectInOrder(record,
                  {
                      QStringLiteral("Using solver: "),
                      QStringLiteral("Working dir: "),
                      QStringLiteral("Regime: Incompressible (M < 0.3)"),
                      QStringLiteral("Geometry turned into the solver frame (app Y up → SU2 Z up)"),
                      QStringLiteral("Body checked · 1 part, closed · "),
                      QStringLiteral("Using gmsh: "),
                      QStringLiteral("Reference area (planform, top view): "),
                      QStringLiteral("V=1.00 m/s, α=0.00°, β=0.00°, ρ=1.225 kg/m³, ITER=2"),
                      QStringLiteral("Launching SU2_CFD…"),
                      QStringLiteral("SU2_CFD finished in "),
                      QStringLiteral("Surface: "),
                      QStringLiteral("y⁺ on body: "),
                      QStringLiteral("Volume: "),
                      QStringLiteral("Generating streamlines…"),
                      // 20 asked for: the square rake places 4 × 4.
                      QStringLiteral("Streamlines: 16 seeds → "),
                      QStringLiteral("Extracting vortex iso-surface (Q-criterion)…"),
                  });

    // The sample sphere has radius 1: a planform of about π, whichever way is up.
    const QString area = record.lines[record.indexOf(QStringLiteral("Reference area"))];
    const QString value = area.section(u' ', 5, 5);
    EXPECT_NEAR(value.toDouble(), 3.14159, 0.05) << area.toStdString();
    EXPECT_TRUE(area.endsWith(QStringLiteral(" m²")));
    EXPECT_EQ(value.section(u'.', 1).size(), 4) << "four decimals";

    ASSERT_TRUE(result.surfaceField);
    EXPECT_EQ(result.surfaceField->primitive, SurfaceField::Primitive::triangle);
    // Back in the application's frame: the sphere is round about the origin in every axis.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(result.surfaceField->boundingMax[static_cast<std::size_t>(axis)], 1.0f, 0.02f);
        EXPECT_NEAR(result.surfaceField->boundingMin[static_cast<std::size_t>(axis)], -1.0f, 0.02f);
    }
    ASSERT_TRUE(result.volumeField);
    ASSERT_TRUE(result.streamlines);
    EXPECT_GT(result.streamlines->indexCount, 0);
    EXPECT_EQ(result.streamlines->seedCount, 16);
    ASSERT_TRUE(result.vortex);
    EXPECT_GE(record.indexOf(QStringLiteral("Vortex: ")), 0);
    ASSERT_TRUE(result.stopReason);
    EXPECT_EQ(*result.stopReason, SU2Output::StopReason::iterationCap(2));
    ASSERT_TRUE(result.historyCSV);
    ASSERT_TRUE(result.configFile);
    // Followed live and read once more at the end: never fewer points than before.
    ASSERT_FALSE(record.historySizes.empty());
    EXPECT_TRUE(std::is_sorted(record.historySizes.begin(), record.historySizes.end()));
    EXPECT_EQ(record.historySizes.back(), 2u * 5u); // two rows of P, U, V, W and nu
    for (const QString& line : record.lines) {
        if (line.startsWith(QStringLiteral("y⁺")) || line.startsWith(QStringLiteral("Wall mesh"))) {
            std::printf("%s\n", line.toStdString().c_str());
        }
    }
    std::printf("%lld cells; stage wall times: %s\n", static_cast<long long>(*result.meshCells),
                record.stageTimes().c_str());
}

bool wasCancelled(const test::RunRecord& record) {
    try {
        std::rethrow_exception(record.error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(RunEndToEnd, CancelWhileGmshMeshesStopsBeforeTheSolver) {
    test::ScratchDir runs("brisvane-e2e-runs");
    test::RunOptions options;
    options.stl =
        SolverRunner::STLContext{test::installRoot() / "share/brisvane/samples/simple_wing.stl",
                                 std::make_shared<const TriangleMesh>(SampleBodies::simpleWing())};
    std::optional<std::chrono::steady_clock::time_point> cancelledAt;
    options.cancelWhen = [&](const test::RunRecord& record) {
        // gmsh is running once its first output line is in the log.
        if (std::find(record.levels.begin(), record.levels.end(), LogStore::Level::su2) !=
            record.levels.end()) {
            cancelledAt = std::chrono::steady_clock::now();
            return true;
        }
        return false;
    };
    const test::RunRecord record =
        test::runToEnd(realPlaces(runs), test::smallRunInputs(2), options);
    ASSERT_TRUE(cancelledAt);
    EXPECT_LT(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *cancelledAt).count(),
        3.5);
    EXPECT_TRUE(wasCancelled(record)) << describe(record.error);
    for (const auto& event : record.events) {
        EXPECT_NE(event, SolverRunner::Event::phase(RunPhase::solving()));
    }
    EXPECT_LT(record.indexOf(QStringLiteral("Launching SU2_CFD")), 0);
    ASSERT_GE(record.events.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(record.events[1].directory())); // left for pruning
    EXPECT_FALSE(std::filesystem::exists(record.events[1].directory() / "run.cfg"));
}

TEST(RunEndToEnd, CancelWhileTheSolverRunsEndsPromptly) {
    test::ScratchDir runs("brisvane-e2e-runs");
    test::RunOptions options;
    std::optional<std::chrono::steady_clock::time_point> cancelledAt;
    options.cancelWhen = [&](const test::RunRecord& record) {
        if (record.indexOf(QStringLiteral("Brisvane flow solver")) >= 0) { // its first line
            cancelledAt = std::chrono::steady_clock::now();
            return true;
        }
        return false;
    };
    const test::RunRecord record =
        test::runToEnd(realPlaces(runs), test::smallRunInputs(50), options);
    ASSERT_TRUE(cancelledAt);
    const double after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *cancelledAt).count();
    EXPECT_TRUE(wasCancelled(record)) << describe(record.error);
    EXPECT_LT(after, 3.5);
    EXPECT_LT(record.indexOf(QStringLiteral("SU2_CFD finished in")), 0);
}

// A sharp trailing edge keeps the near-wall layers off: the first cells off the wall are as tall
// as they are wide, and the y+ verdict must not send the user to refine a surface that the mesher
// sizes itself.
TEST(RunEndToEnd, BodyWithoutNearWallLayersIsToldSoByTheYPlusVerdict) {
    test::ScratchDir runs("brisvane-e2e-runs");
    SimulationInputs inputs = test::smallRunInputs(2);
    inputs.velocity = 50.0;
    test::RunOptions options;
    options.stl = SolverRunner::STLContext{
        runs / "wing.stl",
        std::make_shared<const TriangleMesh>(test::sharpWing(1, 1, 0.12f, 24, 4))};
    const test::RunRecord record = test::runToEnd(realPlaces(runs), inputs, options);
    ASSERT_FALSE(record.error) << describe(record.error);
    expectInOrder(record, {QStringLiteral("Near-wall layers off: "),
                           QStringLiteral("Wall mesh too coarse for y⁺ ≲ 5 (SA, low-Re) · ")});
    const QString verdict = record.lines[record.indexOf(QStringLiteral("Wall mesh too coarse"))];
    EXPECT_TRUE(verdict.endsWith(QStringLiteral("The mesh has no near-wall layers (the meshing "
                                                "lines say why): a finer body surface would not "
                                                "resolve the wall.")))
        << verdict.toStdString();
}

TEST(RunEndToEnd, BodyGmshCannotMeshFailsInTheMeshStage) {
    test::ScratchDir runs("brisvane-e2e-runs");
    // One lone triangle: no closed surface, so no volume to mesh.
    const std::vector<Vec3f> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vec3f> normals(3, Vec3f{0, 0, 1});
    test::RunOptions options;
    options.stl = SolverRunner::STLContext{
        runs / "triangle.stl", std::make_shared<const TriangleMesh>(positions, normals)};
    const test::RunRecord record =
        test::runToEnd(realPlaces(runs), test::smallRunInputs(2), options);
    ASSERT_TRUE(record.error);
    try {
        std::rethrow_exception(record.error);
    } catch (const RunStageError& error) {
        EXPECT_EQ(error.stage(), RunStage::mesh) << error.what();
        EXPECT_NE(std::string(error.what()), "");
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not a staged error: " << error.what();
    }
    for (const auto& event : record.events) {
        EXPECT_NE(event, SolverRunner::Event::phase(RunPhase::solving()));
    }
}

TEST(RunEndToEnd, DemoGivesATwoDimensionalResultWithoutVortexSurface) {
    test::ScratchDir runs("brisvane-e2e-runs");
    SimulationInputs inputs = test::smallRunInputs(1);
    inputs.turbulenceModel = TurbulenceModel::laminar;
    inputs.regime = FlowRegime::compressible; // the demo is incompressible whatever is chosen
    const test::RunRecord record = test::runToEnd(realPlaces(runs), inputs);
    ASSERT_FALSE(record.error) << describe(record.error);
    const SimulationResult& result = *record.result;

    ASSERT_EQ(record.events.size(), 4u);
    EXPECT_EQ(record.events[0], SolverRunner::Event::phase(RunPhase::solving()));
    EXPECT_EQ(record.events[1].kind(), Kind::runDirectory);
    EXPECT_EQ(record.events[2], SolverRunner::Event::meshCells(896 * 256));
    EXPECT_EQ(record.events[3], SolverRunner::Event::phase(RunPhase::postProcessing()));
    expectInOrder(record, {
                              QStringLiteral("Using solver: "),
                              QStringLiteral("Working dir: "),
                              QStringLiteral("V=10.00 m/s, α=0.00°, ρ=1.225 kg/m³, ITER=1"),
                              QStringLiteral("Launching SU2_CFD…"),
                              QStringLiteral("SU2_CFD finished in "),
                              QStringLiteral("Surface: "),
                              QStringLiteral("Volume: "),
                              QStringLiteral("Generating streamlines…"),
                              QStringLiteral("Streamlines: 20 seeds → "),
                          });
    EXPECT_LT(record.indexOf(QStringLiteral("Regime: ")), 0);
    EXPECT_LT(record.indexOf(QStringLiteral("Extracting vortex")), 0);

    ASSERT_TRUE(result.surfaceField);
    EXPECT_EQ(result.surfaceField->primitive, SurfaceField::Primitive::line);
    // Still in the solver's frame, flat in z: the chord runs along x from 0 to 1.
    EXPECT_NEAR(result.surfaceField->boundingMin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(result.surfaceField->boundingMax.x, 1.0f, 1e-4f);
    EXPECT_EQ(result.surfaceField->boundingMin.z, 0.0f);
    EXPECT_EQ(result.surfaceField->boundingMax.z, 0.0f);
    EXPECT_TRUE(result.volumeField);
    EXPECT_TRUE(result.streamlines);
    EXPECT_FALSE(result.vortex);
    EXPECT_EQ(result.meshCells, 896 * 256);

    // Exported twice into one folder: the second copies take the next free names.
    test::ScratchDir out("brisvane-e2e-export");
    const auto first = ResultExporter::exportResult(result, out.path());
    const auto second = ResultExporter::exportResult(result, out.path());
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].filename(), "surface_flow 2.vtk");
    EXPECT_EQ(second[1].filename(), "flow 2.vtk");
    EXPECT_EQ(second[2].filename(), "history 2.csv");
    EXPECT_EQ(second[3].filename(), "run 2.cfg");
    EXPECT_EQ(std::filesystem::file_size(second[1]), std::filesystem::file_size(result.flowVTK));
}

} // namespace
} // namespace brisvane
