// The application's body templates, filled as a body run fills them, end a run once its drag and
// lift have settled, whatever the residuals.
#include "BoxRun.h"
#include "pipeline/SU2ConfigTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace brisvane::solver {
namespace {

TEST(TemplateConvergence, SettledCoefficientsEndTheRun) {
    struct Case {
        const char* file;
        FlowRegime regime;
        double speed;
    };
    for (const Case& c : {Case{"incompressible_rans_sa_3d.cfg", FlowRegime::incompressible, 0.05},
                          Case{"compressible_rans_sa_3d.cfg", FlowRegime::compressible, 30.0}}) {
        SCOPED_TRACE(c.file);
        const std::string text = test::readFile(brisvane::test::sourceDir() / "resources" / "su2" /
                                                "templates" / c.file);
        ASSERT_FALSE(text.empty());
        SimulationInputs inputs;
        inputs.regime = c.regime;
        inputs.turbulenceModel = TurbulenceModel::laminar;
        inputs.velocity = c.speed;
        inputs.alpha = 4;
        inputs.density = 1.225;
        inputs.maxIterations = 600;
        std::string config = SU2ConfigTemplate::render(text, inputs, "mesh.su2", 3);
        SU2ConfigTemplate::fillReferenceArea(config, 4.0);
        test::BoxMeshLayout layout;
        layout.kind = test::CellKind::Hexahedron;
        const test::BoxRun run(layout, config, "brisvane-template-convergence");
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.output;
        ASSERT_EQ(test::lines(run.result.output).back(), "All convergence criteria satisfied.");
        // Stopped by the coefficients, once they had settled over a whole window of 100
        // iterations: by then CD and CL had drifted by less than 1 % of the force over it.
        ASSERT_GT(run.rows.size(), 100u);
        EXPECT_LT(run.rows.size(), 600u);
        const auto column = [&](const char* name) {
            return static_cast<std::size_t>(
                std::find(run.header.begin(), run.header.end(), std::string("\"") + name + "\"") -
                run.header.begin());
        };
        const auto value = [&](std::size_t row, const char* name) {
            return *test::number(run.rows.at(row).at(column(name)));
        };
        const std::size_t n = run.rows.size();
        const double force = std::hypot(value(n - 1, "CD"), value(n - 1, "CL"));
        for (const char* name : {"CD", "CL"})
            EXPECT_LT(std::fabs(value(n - 1, name) - value(n - 100, name)), 1e-2 * force) << name;
    }
}

// A sphere with prism layers grown from its wall under coarse tetrahedra, as the application
// meshes a body: the 3-D template's numerics must converge on it at second order, with either
// model. Face values extrapolated from the layers' steep wall-normal change into the large
// cells above held the residuals three orders up and the drag jittering, and the run reached
// the cap.
TEST(TemplateConvergence, LayeredSphereConvergesWithinTheCap) {
    brisvane::test::ScratchDir dir("brisvane-layered-sphere");
    std::string geo =
        test::readFile(brisvane::test::sourceDir() / "bench" / "solver" / "sphere_layers.geo");
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"wall = 0.07;", "wall = 0.2;"},
          {"first = 3e-5;", "first = 1e-4;"},
          {"layers = 16;", "layers = 10;"}}) {
        const auto at = geo.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        geo.replace(at, from.size(), to);
    }
    // Sizes from the points and a wake box only: gmsh's distance field costs seconds.
    const auto fields = geo.find("Field[1] = Distance;");
    ASSERT_NE(fields, std::string::npos);
    geo.resize(fields);
    geo += "Field[1] = Box;\nField[1].VIn = 0.4;\nField[1].VOut = 4;\n"
           "Field[1].XMin = -1; Field[1].XMax = 4;\nField[1].YMin = -1.2; Field[1].YMax = 1.2;\n"
           "Field[1].ZMin = -1.2; Field[1].ZMax = 1.2;\nBackground Field = 1;\n"
           "Mesh.CharacteristicLengthExtendFromBoundary = 0;\nMesh.CharacteristicLengthMax = 4;\n";
    test::writeText((dir / "mesh.geo").string(), geo);
    const auto gmsh = brisvane::test::installRoot() / "libexec" / "brisvane" / "gmsh";
    const std::string command = "cd '" + dir.path().string() + "' && '" + gmsh.string() +
                                "' -3 mesh.geo -format su2 -o mesh.su2 > gmsh.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(dir / "gmsh.log");
    const std::string text = test::readFile(brisvane::test::sourceDir() / "resources" / "su2" /
                                            "templates" / "incompressible_rans_sa_3d.cfg");
    for (const TurbulenceModel model : {TurbulenceModel::spalartAllmaras, TurbulenceModel::sst}) {
        SCOPED_TRACE(model == TurbulenceModel::sst ? "SST" : "SA");
        SimulationInputs inputs;
        inputs.turbulenceModel = model;
        inputs.velocity = 15.0; // Re 1 million on the unit diameter
        inputs.density = 1.225;
        inputs.maxIterations = 200;
        std::string config = SU2ConfigTemplate::render(text, inputs, "mesh.su2", 3);
        SU2ConfigTemplate::fillReferenceArea(config, 0.785398163397);
        test::writeText((dir / "run.cfg").string(), config);
        const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, 2);
        ASSERT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(test::lines(r.output).back(), "All convergence criteria satisfied.");
        const auto history = test::lines(test::readFile(dir / "history.csv"));
        ASSERT_GT(history.size(), 50u);
        const auto header = test::split(history.front());
        const auto column = [&](const char* name) {
            return static_cast<std::size_t>(
                std::find(header.begin(), header.end(), std::string("\"") + name + "\"") -
                header.begin());
        };
        const auto value = [&](std::size_t row, const char* name) {
            return *test::number(test::split(history.at(row)).at(column(name)));
        };
        // Converged, not merely settled: the residuals fall by four orders, and the drag of the
        // last 20 iterations moves by less than 0.01 %. Stalled, they fell by one.
        const std::size_t n = history.size() - 1;
        EXPECT_LT(value(n, "rms[P]"), value(1, "rms[P]") - 4.0);
        double low = value(n, "CD"), high = low;
        for (std::size_t row = n - 19; row <= n; ++row) {
            low = std::min(low, value(row, "CD"));
            high = std::max(high, value(row, "CD"));
        }
        EXPECT_LT(high - low, 1e-4 * high);
        EXPECT_GT(low, 0.05);
    }
}

} // namespace
} // namespace brisvane::solver
