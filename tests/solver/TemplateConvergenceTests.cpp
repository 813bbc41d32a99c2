// The application's body templates, filled as a body run fills them, end a run once its drag and
// lift have settled, whatever the residuals.
#include "BoxRun.h"
#include "pipeline/SU2ConfigTemplate.h"
#include "solver/driver/ConfigFile.h"
#include "solver/driver/ConvergenceMonitor.h"
#include "solver/driver/RunSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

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
        inputs.turbulenceModel = brisvane::TurbulenceModel::laminar;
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
        // Stopped by the coefficients, once they had settled over a whole window of the
        // template's: by then CD and CL had drifted by less than 1 % of the force over it.
        const auto window = static_cast<std::size_t>(
            readRunSettings(ConfigFile::parse(config)).convergence.cauchyElements);
        ASSERT_GT(run.rows.size(), window);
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
            EXPECT_LT(std::fabs(value(n - 1, name) - value(n - window, name)), 1e-2 * force)
                << name;
    }
}

// The 3-D template's criterion on series shaped as the samples' drag and lift histories. Once
// the coefficients have settled its window is delay only, so it must stop a settled run within
// 50 iterations; the rate it asks for must hold a drifting or swinging run however short the
// window, and a pause amid the transient must not pass for the end of it.
TEST(TemplateConvergence, SettledSeriesStopSoonButDriftCyclesAndPausesDoNot) {
    constexpr double pi = 3.14159265358979;
    // A free stream along x: the force's coefficients are the drag's and the lift's.
    const auto at = [](double cd, double cl) {
        return ForceCoefficients{.cd = cd, .cl = cl, .cfx = cd, .cfz = cl};
    };
    struct Series {
        const char* name;
        std::function<ForceCoefficients(int)> coefficients;
        int settledFrom; // from here on every change is under 1e-4, or -1: never
    };
    const std::vector<Series> table{
        // A sphere's drag approaching its value.
        {"decaying transient", [&](int k) { return at(0.14 - 0.07 * std::exp(-k / 25.0), -0.024); },
         132},
        // A transient that ends abruptly must not hold the mean up for long: a window of 100
        // waited another 100 iterations here.
        {"transient ending abruptly",
         [&](int k) { return at(0.10 + 0.04 * std::min(k, 100) / 100.0, -0.024); }, 100},
        // The box's drag stood still for some 40 iterations while its lift moved on.
        {"a pause, then a late transient",
         [&](int k) {
             const double rise = std::clamp((k - 10) / 70.0, 0.0, 1.0);
             const double late = std::clamp((k - 120) / 40.0, 0.0, 1.0);
             return at(0.10 + 0.03 * rise + 0.01 * late, -0.024);
         },
         160},
        // A box's lift drifting through zero, by 1.5e-4 of the force each iteration.
        {"lift drifting", [&](int k) { return at(0.14, 0.02 - 0.14 * 1.5e-4 * k); }, -1},
        {"drag swinging by 1 % every 12 iterations",
         [&](int k) { return at(0.14 * (1.0 + 0.01 * std::sin(2.0 * pi * k / 12.0)), -0.024); },
         -1},
        // So slow that the window sees half a period at most, turning in its middle.
        {"lift swinging by 1 % of the force every 100 iterations",
         [&](int k) { return at(0.14, -0.024 + 0.0014 * std::sin(2.0 * pi * k / 100.0)); }, -1},
    };
    const std::string text = test::readFile(brisvane::test::sourceDir() / "resources" / "su2" /
                                            "templates" / "incompressible_rans_sa_3d.cfg");
    SimulationInputs inputs;
    inputs.velocity = 50.0;
    inputs.density = 1.225;
    inputs.maxIterations = 200;
    std::string config = SU2ConfigTemplate::render(text, inputs, "mesh.su2", 3);
    SU2ConfigTemplate::fillReferenceArea(config, 1.0);
    const ConvergenceSettings settings = readRunSettings(ConfigFile::parse(config)).convergence;
    for (const Series& c : table) {
        SCOPED_TRACE(c.name);
        ConvergenceMonitor monitor(settings);
        const auto none = [](const std::string&) -> std::optional<double> {
            return {};
        };
        std::optional<int> stop;
        for (int k = 0; k < 400 && !stop; ++k)
            if (monitor.converged(k, none, c.coefficients(k)))
                stop = k;
        if (c.settledFrom < 0) {
            EXPECT_FALSE(stop) << *stop;
        } else {
            ASSERT_TRUE(stop);
            EXPECT_GE(*stop, c.settledFrom);
            EXPECT_LE(*stop, c.settledFrom + 50);
        }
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
    for (const brisvane::TurbulenceModel model :
         {brisvane::TurbulenceModel::spalartAllmaras, brisvane::TurbulenceModel::sst}) {
        SCOPED_TRACE(model == brisvane::TurbulenceModel::sst ? "SST" : "SA");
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
