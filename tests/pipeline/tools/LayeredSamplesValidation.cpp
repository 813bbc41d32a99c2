// The installed samples, meshed with near-wall layers at the default free stream and solved by
// the bundled solver at the default settings: the wall is resolved well enough that the y+
// verdict is silent or marginal, never "too coarse", and the total pressure stays bounded by
// the free stream's. Minutes per sample: outside CI.
#include "MeshingSupport.h"
#include "WorkerThread.h"
#include "core/fields/Spatial3DGrid.h"
#include "core/fields/VTKLegacyParser.h"
#include "core/geometry/STLParser.h"
#include "pipeline/BundledTool.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/LineForwarder.h"
#include "pipeline/ManagedProcess.h"
#include "pipeline/SU2ConfigTemplate.h"
#include "pipeline/SolverFrame.h"
#include "pipeline/SolverRunner.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace brisvane {
namespace {

// One sample meshed and solved at the defaults; each sample is run once for all the checks.
struct SolvedSample {
    SimulationInputs inputs;
    test::ScratchDir folder{"brisvane-layered-sample"};
    long long cells = 0;
    double meshSeconds = 0.0;
    double solveSeconds = 0.0;
    std::string failure; // empty when the run ended with its files written
};

const SolvedSample& solved(const std::string& name) {
    static std::map<std::string, std::unique_ptr<SolvedSample>> runs;
    auto& slot = runs[name];
    if (slot)
        return *slot;
    slot = std::make_unique<SolvedSample>();
    SolvedSample& run = *slot;
    run.inputs.velocity = 50;
    run.inputs.density = 1.225;
    run.inputs.maxIterations = 200;

    const auto solver = locate(BundledTool::su2, test::installRoot());
    const std::string bytes = test::readFile(test::installRoot() / "share/brisvane/samples" / name);
    const TriangleMesh body =
        SolverFrame::toSolver(STLParser::parse(std::as_bytes(std::span(bytes))));
    LogStore log{{}};
    const auto meshStart = std::chrono::steady_clock::now();
    const auto mesh = test::meshOnWorker(
        GMSHRunner(test::installRoot(), std::nullopt,
                   GMSHRunner::FreeStream{run.inputs.velocity, run.inputs.density}),
        body, run.folder.path(), log);
    run.meshSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - meshStart).count();
    if (!mesh.header.has_value()) {
        run.failure = "no mesh";
        return run;
    }
    run.cells = static_cast<long long>(mesh.header->elements);

    std::string config = SU2ConfigTemplate::render(
        test::readFile(test::installRoot() /
                       "share/brisvane/su2/templates/incompressible_rans_sa_3d.cfg"),
        run.inputs, "mesh.su2", 3);
    SU2ConfigTemplate::replaceAll(config, "{{REF_AREA}}", "1");
    std::ofstream(run.folder / "run.cfg") << config;
    QStringList lines;
    LineForwarder forwarder([&](const QString& line) { lines.push_back(line); }, nullptr);
    ManagedProcess::Outcome outcome;
    const auto solveStart = std::chrono::steady_clock::now();
    test::runOnWorker([&](std::stop_token stop) {
        outcome = ManagedProcess::run(*solver, {"run.cfg"}, run.folder.path(), forwarder, stop);
    });
    run.solveSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - solveStart).count();
    if (outcome.status != 0)
        run.failure = lines.join(u'\n').toStdString();
    return run;
}

class LayeredSample : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locate(BundledTool::su2, test::installRoot()) ||
            !std::filesystem::exists(test::installRoot() / "share/brisvane/samples" / GetParam()))
            GTEST_SKIP() << "no SU2_CFD or no sample " << GetParam();
    }
};

TEST_P(LayeredSample, YPlusVerdictIsNotTooCoarseAtDefaults) {
    const SolvedSample& run = solved(GetParam());
    ASSERT_EQ(run.failure, "");
    const ScalarFieldStats yPlus =
        VTKLegacyParser::extractScalarStats(run.folder / "surface_flow.vtk", "Y_Plus");
    std::printf("%s: %lld cells, meshed in %.1f s, solved in %.1f s, y+ p95 %.2f max %.2f\n",
                GetParam(), run.cells, run.meshSeconds, run.solveSeconds, double(yPlus.p95),
                double(yPlus.max));
    LogStore verdict{{}};
    SolverRunner::reportYPlus(run.folder / "surface_flow.vtk", run.inputs.turbulenceModel,
                              SolverRunner::NearWallLayers::grown, verdict);
    for (const auto& line : verdict.lines())
        EXPECT_FALSE(line.text.startsWith(u"Wall mesh too coarse"_qs)) << line.text.toStdString();
}

// Nothing in an incompressible flow raises the total pressure above the free stream's: the
// wall's stagnation point holds the dynamic pressure, and in the flow p + rho |u|²/2 over the
// free stream's stays within 2 % of the dynamic pressure, in the wall layers as beyond them.
TEST_P(LayeredSample, TotalPressureStaysWithinTheFreeStreamsAtDefaults) {
    const SolvedSample& run = solved(GetParam());
    ASSERT_EQ(run.failure, "");
    const SurfaceField wall =
        VTKLegacyParser::parseSurface(run.folder / "surface_flow.vtk", "Pressure_Coefficient");
    const float stagnation = *std::max_element(wall.scalar.begin(), wall.scalar.end());
    EXPECT_GE(stagnation, 0.97f);
    EXPECT_LE(stagnation, 1.03f);

    const VolumeField flow = VTKLegacyParser::parseVolume(run.folder / "flow.vtk", "Velocity");
    const SurfaceField pressure =
        VTKLegacyParser::parseSurface(run.folder / "flow.vtk", "Pressure_Coefficient");
    ASSERT_EQ(pressure.scalar.size(), flow.velocity().size());
    const double speed2 = run.inputs.velocity * run.inputs.velocity;
    // The worst point, and the worst by distance to the nearest wall point: within 2 cm (the
    // wall layers, about a centimetre at defaults), beyond 2, 5 and 10 cm.
    const Spatial3DGrid nearWall(wall.positions, 128);
    const double beyond[] = {0.02, 0.05, 0.10};
    double band[] = {-1e9, -1e9, -1e9, -1e9};
    double worst = -1e9;
    std::size_t at = 0;
    for (std::size_t i = 0; i < flow.velocity().size(); ++i) {
        const Vec3f u = flow.velocity()[i];
        const double u2 = double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z;
        if (u2 == 0.0) // the wall, held above
            continue;
        const double excess = pressure.scalar[i] + u2 / speed2 - 1.0;
        if (excess > worst) {
            worst = excess;
            at = i;
        }
        // Beyond 10 cm is also beyond 5 and 2: no band below both of these can rise.
        if (excess <= std::min(band[0], band[3]))
            continue;
        const auto nearest = nearWall.findKNearest(flow.positions()[i], wall.positions, 1);
        if (nearest.empty())
            continue;
        const double distance =
            length(flow.positions()[i] - wall.positions[static_cast<std::size_t>(nearest[0])]);
        if (distance < beyond[0])
            band[0] = std::max(band[0], excess);
        for (int b = 0; b < 3; ++b)
            if (distance >= beyond[b])
                band[b + 1] = std::max(band[b + 1], excess);
    }
    const Vec3f x = flow.positions()[at];
    std::printf("%s: stagnation Cp %.4f, total pressure at most %.4f q above the free stream's "
                "at (%.3f, %.3f, %.3f); within 2 cm of the wall %.4f, beyond 2 cm %.4f, beyond "
                "5 cm %.4f, beyond 10 cm %.4f\n",
                GetParam(), double(stagnation), worst, double(x.x), double(x.y), double(x.z),
                band[0], band[1], band[2], band[3]);
    EXPECT_LE(worst, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Samples, LayeredSample,
                         testing::Values("sphere.stl", "rounded_box.stl", "simple_wing.stl"));

} // namespace
} // namespace brisvane
