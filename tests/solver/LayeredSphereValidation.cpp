// The benchmark's layered sphere (16 prism layers, y+ about 1) at Re 1 million, solved with the
// application's 3-D incompressible template as a body run fills it, against OpenFOAM's
// simpleFoam on the same mesh with the same model. Minutes: outside CI.
#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "pipeline/SU2ConfigTemplate.h"
#include "pipeline/WallLayers.h"
#include "support/TestPaths.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>

namespace brisvane::solver {
namespace {

namespace fs = std::filesystem;

int threads() {
    const char* t = std::getenv("OMP_NUM_THREADS");
    return t ? std::max(1, std::atoi(t)) : 4;
}

// simpleFoam (OpenFOAM 1912) on the same mesh as gmsh 4.8.4 makes it (97 957 cells, 25 787
// points), by bench/solver/run_openfoam_rans.sh: linear-upwind velocity under Venkatakrishnan's
// limiter, first-order upwind turbulence variables, SIMPLEC.
// Spalart–Allmaras without ft2, free-stream ν̃ = 3ν, 2 processes: its drag swings between 0.183
// and 0.196 over iterations 300 to 533 and still creeps up; this is the mean of iterations 431 to
// 533 (an earlier run of the same script gave 0.194).
// SST (MODEL=kOmegaSST), intensity 5 % and ν_t = 10ν in the free stream, 3 processes: its drag
// swings between 0.178 and 0.185 over iterations 200 to 450 and settles to ±0.33 % by 500 to
// 600; this is the mean of the last 100.
struct PeerCase {
    brisvane::TurbulenceModel model;
    double drag;
};
constexpr PeerCase peers[] = {{brisvane::TurbulenceModel::spalartAllmaras, 0.1927},
                              {brisvane::TurbulenceModel::sst, 0.1786}};

TEST(LayeredSphere, DragMeetsSimpleFoamOnTheSameMesh) {
    brisvane::test::ScratchDir dir("brisvane-layered-sphere");
    const auto gmsh = brisvane::test::installRoot() / "libexec" / "brisvane" / "gmsh";
    const auto geo = brisvane::test::sourceDir() / "bench" / "solver" / "sphere_layers.geo";
    const std::string command = "cd '" + dir.path().string() + "' && '" + gmsh.string() + "' -3 '" +
                                geo.string() + "' -format su2 -o mesh.su2 > gmsh.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(dir / "gmsh.log");

    for (const auto& peer : peers) {
        const bool sst = peer.model == brisvane::TurbulenceModel::sst;
        SCOPED_TRACE(sst ? "SST" : "SA");
        // Re = ρ V D / μ = 1 million for the unit sphere in the template's air.
        SimulationInputs inputs;
        inputs.turbulenceModel = peer.model;
        inputs.density = 1.225;
        inputs.velocity = 1e6 * WallLayerSizing::airViscosity / inputs.density;
        const char* cap = std::getenv("BRISVANE_VALIDATION_ITER");
        inputs.maxIterations = cap ? std::max(1, std::atoi(cap)) : 1000;
        std::string config = SU2ConfigTemplate::render(
            test::readFile(brisvane::test::installRoot() /
                           "share/brisvane/su2/templates/incompressible_rans_sa_3d.cfg"),
            inputs, "mesh.su2", 3);
        SU2ConfigTemplate::fillReferenceArea(config, std::numbers::pi / 4);
        test::writeText((dir / "run.cfg").string(), config);

        const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, threads());
        ASSERT_EQ(r.exitStatus, 0) << r.output;
        const auto rows = test::lines(test::readFile(dir / "history.csv"));
        ASSERT_GE(rows.size(), 2u);
        const auto header = test::split(rows.front());
        const auto last = test::split(rows.back());
        double cd = NAN;
        for (std::size_t i = 0; i < header.size() && i < last.size(); ++i)
            if (header[i] == "\"CD\"")
                cd = std::strtod(last[i].c_str(), nullptr);
        const bool converged =
            r.output.find("All convergence criteria satisfied.") != std::string::npos;
        std::printf("layered sphere, %s: CD %.5f against simpleFoam's %.5f (%+.1f %%), %s after "
                    "%zu iterations, %.0f s on %d threads\n",
                    sst ? "SST" : "SA", cd, peer.drag, 100 * (cd / peer.drag - 1),
                    converged ? "converged" : "at the cap", rows.size() - 1, r.seconds, threads());
        EXPECT_NEAR(cd, peer.drag, 0.10 * peer.drag);
    }
}

} // namespace
} // namespace brisvane::solver
