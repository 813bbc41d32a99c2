#include "BoxRun.h"
#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "support/TestPaths.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace brisvane::solver {
namespace {

using test::BoxMeshLayout;
using test::CellKind;
namespace fs = std::filesystem;

std::string configText(int iterations, const std::string& extra = "") {
    return "% test case\n"
           "SOLVER= INC_NAVIER_STOKES\n"
           "KIND_TURB_MODEL= NONE\n"
           "INC_DENSITY_INIT= 1.2\n"
           "INC_VELOCITY_INIT= ( 2.0, 0.0, 0.5 )\n"
           "VISCOSITY_MODEL= CONSTANT_VISCOSITY\n"
           "MU_CONSTANT= 0.05\n"
           "ITER= " +
           std::to_string(iterations) +
           "\n"
           "MESH_FILENAME= mesh.su2\n"
           "REF_AREA= 1.0\n"
           "REF_LENGTH= 1.0\n"
           "MARKER_HEATFLUX= ( body, 0.0 )\n"
           "MARKER_FAR= ( farfield )\n"
           "MARKER_PLOTTING= ( body )\n"
           "MARKER_MONITORING= ( body )\n"
           "CONV_FIELD= RMS_PRESSURE\n"
           "CONV_RESIDUAL_MINVAL= -12\n"
           "CONV_FILENAME= history\n"
           "TABULAR_FORMAT= CSV\n"
           "VOLUME_FILENAME= flow\n"
           "SURFACE_FILENAME= surface_flow\n"
           "OUTPUT_FILES= (RESTART, PARAVIEW_ASCII, SURFACE_PARAVIEW_ASCII)\n" +
           extra;
}

using test::lines;
using test::split;

bool finiteNumber(const std::string& text) {
    double v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && p == text.data() + text.size() && std::isfinite(v);
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

struct Case {
    brisvane::test::ScratchDir dir{"brisvane-solver"};
    Case(const BoxMeshLayout& layout, const std::string& config) {
        test::writeText((dir / "mesh.su2").string(), test::boxMeshText(layout));
        test::writeText((dir / "run.cfg").string(), config);
    }
    test::ProcessResult run(double terminateAfter = 0.0) {
        return test::runSolver(dir.path(), "run.cfg", terminateAfter);
    }
};

void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto pos = text.find(from);
    ASSERT_NE(pos, std::string::npos) << from;
    text.replace(pos, from.size(), to);
}

const std::string capLine5 = "Maximum number of iterations reached (ITER = 5) before convergence.";

TEST(SolverRun, ThreeDimensionalRunWritesEveryFileToTheContract) {
    BoxMeshLayout layout; // tetrahedra around a block body
    Case c(layout, configText(5));
    const auto r = c.run();
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const auto out = lines(r.output);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().rfind(
                  "Brisvane flow solver 0.1 · incompressible Navier–Stokes (laminar) · 3-D · ", 0),
              0u)
        << out.front();
    EXPECT_EQ(out.back(), capLine5);
    EXPECT_EQ(countOf(r.output, "Maximum number of iterations reached"), 1);
    EXPECT_EQ(countOf(r.output, "All convergence criteria satisfied."), 0);

    const auto history = lines(test::readFile(c.dir / "history.csv"));
    ASSERT_EQ(history.size(), 6u);
    EXPECT_EQ(history[0],
              "\"Inner_Iter\",\"rms[P]\",\"rms[U]\",\"rms[V]\",\"rms[W]\",\"CD\",\"CL\","
              "\"CSF\",\"CMx\",\"CMy\",\"CMz\",\"CFx\",\"CFy\",\"CFz\"");
    for (std::size_t row = 1; row < history.size(); ++row) {
        const auto fields = split(history[row]);
        ASSERT_EQ(fields.size(), 14u) << history[row];
        EXPECT_EQ(fields[0], std::to_string(row - 1));
        for (const auto& f : fields)
            EXPECT_TRUE(finiteNumber(f)) << history[row];
    }
    // A block in a stream feels drag.
    EXPECT_GT(std::stod(split(history.back())[5]), 0.0);

    const std::string surface = test::readFile(c.dir / "surface_flow.vtk");
    EXPECT_EQ(surface.rfind(
                  "# vtk DataFile Version 3.0\nvtk output\nASCII\nDATASET UNSTRUCTURED_GRID\n", 0),
              0u);
    EXPECT_NE(surface.find("SCALARS Pressure_Coefficient double 1\nLOOKUP_TABLE default\n"),
              std::string::npos);
    EXPECT_NE(surface.find("SCALARS Y_Plus double 1\nLOOKUP_TABLE default\n"), std::string::npos);
    EXPECT_EQ(surface.find("nan"), std::string::npos);
    EXPECT_EQ(surface.find("inf"), std::string::npos);
    // Only triangles (cell type 5) on the plotted wall.
    const auto types = surface.substr(surface.find("CELL_TYPES"));
    const auto typeLines = lines(types.substr(0, types.find("POINT_DATA")));
    for (std::size_t k = 1; k < typeLines.size(); ++k)
        ASSERT_EQ(typeLines[k], "5");

    const std::string volume = test::readFile(c.dir / "flow.vtk");
    EXPECT_EQ(volume.rfind("# vtk DataFile Version 3.0\nvtk output\n", 0), 0u);
    EXPECT_NE(volume.find("VECTORS Velocity double\n"), std::string::npos);
    EXPECT_EQ(volume.find("nan"), std::string::npos);
}

TEST(SolverRun, TwoDimensionalRunHasNoZColumnAndFlatFiles) {
    BoxMeshLayout layout;
    layout.kind = CellKind::Quadrilateral;
    Case c(layout, configText(5));
    const auto r = c.run();
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(lines(r.output).front().find(" · 2-D · "), std::string::npos);
    EXPECT_EQ(lines(r.output).back(), capLine5);
    const auto history = lines(test::readFile(c.dir / "history.csv"));
    EXPECT_EQ(history[0], "\"Inner_Iter\",\"rms[P]\",\"rms[U]\",\"rms[V]\",\"CD\",\"CL\",\"CSF\","
                          "\"CMx\",\"CMy\",\"CMz\",\"CFx\",\"CFy\",\"CFz\"");
    // Every point of flow.vtk has z exactly 0, and the surface is made of line segments.
    const std::string volume = test::readFile(c.dir / "flow.vtk");
    std::istringstream in(volume.substr(volume.find("POINTS")));
    std::string word, type;
    std::size_t count = 0;
    in >> word >> count >> type;
    for (std::size_t p = 0; p < count; ++p) {
        std::string x, y, z;
        in >> x >> y >> z;
        ASSERT_EQ(z, "0");
    }
    const std::string surface = test::readFile(c.dir / "surface_flow.vtk");
    const auto types = surface.substr(surface.find("CELL_TYPES"));
    EXPECT_EQ(lines(types.substr(0, types.find("POINT_DATA")))[1], "3");
}

TEST(SolverRun, ConvergedRunSaysSoOnce) {
    BoxMeshLayout layout;
    layout.kind = CellKind::Hexahedron;
    std::string config = configText(500);
    config.replace(config.find("CONV_RESIDUAL_MINVAL= -12"), 25, "CONV_RESIDUAL_MINVAL= -5");
    Case c(layout, config);
    const auto r = c.run();
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(lines(r.output).back(), "All convergence criteria satisfied.");
    EXPECT_EQ(countOf(r.output, "All convergence criteria satisfied."), 1);
    EXPECT_EQ(countOf(r.output, "Maximum number of iterations reached"), 0);
    const auto history = lines(test::readFile(c.dir / "history.csv"));
    EXPECT_LT(std::stod(split(history.back())[1]), -5.0);
}

TEST(SolverRun, ConvergedForcesDoNotDependOnTheThreadCount) {
    BoxMeshLayout layout;
    layout.kind = CellKind::Hexahedron;
    // Over 8,000 points, so that the solver uses four threads when allowed to.
    layout.nx = 28, layout.ny = 18, layout.nz = 18;
    layout.bx0 = 8, layout.bx1 = 12, layout.by0 = 7, layout.by1 = 11, layout.bz0 = 7,
    layout.bz1 = 11;
    std::string config = configText(500);
    replace(config, "CONV_RESIDUAL_MINVAL= -12", "CONV_RESIDUAL_MINVAL= -11");
    std::vector<double> drag, lift;
    std::vector<std::string> volume;
    for (int threads : {1, 4}) {
        Case c(layout, config);
        const auto r = test::runSolver(c.dir.path(), "run.cfg", 0.0, threads);
        ASSERT_EQ(r.exitStatus, 0) << r.output;
        ASSERT_EQ(lines(r.output).back(), "All convergence criteria satisfied.");
        EXPECT_NE(r.output.find(", " + std::to_string(threads) +
                                (threads == 1 ? " thread." : " threads.")),
                  std::string::npos);
        const auto last = split(lines(test::readFile(c.dir / "history.csv")).back());
        drag.push_back(std::stod(last[5]));
        lift.push_back(std::stod(last[6]));
        volume.push_back(test::readFile(c.dir / "flow.vtk"));
    }
    EXPECT_NEAR(drag[1], drag[0], 1e-6 * std::fabs(drag[0]));
    EXPECT_NEAR(lift[1], lift[0], 1e-6 * std::fabs(drag[0]));
    // With threads the points are numbered part by part; the volume file has the one-thread
    // numbering back: the same points and cells in the same order, with the same field values.
    const auto fieldsAt = [](const std::string& vtk) {
        return vtk.find("POINT_DATA");
    };
    ASSERT_NE(fieldsAt(volume[0]), std::string::npos);
    EXPECT_EQ(volume[1].substr(0, fieldsAt(volume[1])), volume[0].substr(0, fieldsAt(volume[0])));
    for (const char* name : {"Pressure", "Pressure_Coefficient"}) {
        const auto one = test::scalarValues(volume[0], name),
                   four = test::scalarValues(volume[1], name);
        ASSERT_EQ(four.size(), one.size()) << name;
        ASSERT_FALSE(one.empty()) << name;
        double scale = 0.0;
        for (double v : one)
            scale = std::max(scale, std::fabs(v));
        for (std::size_t i = 0; i < one.size(); ++i)
            ASSERT_NEAR(four[i], one[i], 1e-6 * scale) << name << " at point " << i;
    }
}

TEST(SolverRun, UnknownKeyIsAWarningNotAnError) {
    Case c(BoxMeshLayout{}, configText(2, "SOME_FUTURE_KEY= 3\n"));
    const auto r = c.run();
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("SOME_FUTURE_KEY"), std::string::npos);
}

TEST(SolverRun, TerminationSignalEndsTheRunPromptly) {
    BoxMeshLayout layout;
    layout.kind = CellKind::Hexahedron;
    layout.nx = 24;
    layout.ny = 16;
    layout.nz = 16;
    layout.bx0 = 8, layout.bx1 = 12, layout.by0 = 6, layout.by1 = 10, layout.bz0 = 6,
    layout.bz1 = 10;
    std::string config = configText(1000000);
    replace(config, "CONV_RESIDUAL_MINVAL= -12", "CONV_RESIDUAL_MINVAL= -300");
    Case c(layout, config);
    const auto r = c.run(1.0);
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_LT(r.seconds, 0.5) << r.output;
    EXPECT_EQ(countOf(r.output, "Maximum number of iterations reached"), 0);
}

// Bad input: each a clear message and a non-zero status, never a crash or a stop line.
struct BadInput {
    const char* name;
    std::function<void(std::string& config, std::string& mesh, const fs::path& dir)> spoil;
    const char* message;
};

TEST(SolverRun, BadInputEndsWithAMessageAndNonZeroStatus) {
    const std::vector<BadInput> rows{
        {"mesh truncated after a whole line",
         [](auto&, auto& mesh, auto&) {
             mesh.resize(mesh.find('\n', mesh.find("NPOIN=") + 200) + 1);
         },
         "Mesh file ends early: NPOIN holds"},
        {"mesh truncated inside a line",
         [](auto&, auto& mesh, auto&) {
             mesh.resize(mesh.find('\n', mesh.find("NPOIN=") + 200) - 3);
         },
         "Mesh file"},
        {"mesh truncated inside the markers",
         [](auto&, auto& mesh, auto&) { mesh.resize(mesh.find("MARKER_TAG= body") + 30); },
         "Mesh file"},
        {"element count larger than the elements",
         [](auto&, auto& mesh, auto&) {
             const auto pos = mesh.find("NELEM= ") + 7;
             const auto end = mesh.find('\n', pos);
             mesh.replace(pos, end - pos,
                          std::to_string(std::stoi(mesh.substr(pos, end - pos)) + 3));
         },
         "expected an element"},
        {"point count smaller than the points",
         [](auto&, auto& mesh, auto&) {
             const auto pos = mesh.find("NPOIN= ") + 7;
             const auto end = mesh.find('\n', pos);
             mesh.replace(pos, end - pos,
                          std::to_string(std::stoi(mesh.substr(pos, end - pos)) - 1));
         },
         "Mesh file"},
        {"node index beyond the points",
         [](auto&, auto& mesh, auto&) { replace(mesh, "\n10 ", "\n10 999999 "); }, "Mesh file"},
        {"unknown element type", [](auto&, auto& mesh, auto&) { replace(mesh, "\n10 ", "\n11 "); },
         "unknown element type"},
        {"mesh marker without a boundary condition",
         [](auto&, auto& mesh, auto&) { replace(mesh, "MARKER_TAG= body", "MARKER_TAG= inlet"); },
         "Mesh marker inlet has no boundary condition"},
        {"configured marker missing from the mesh",
         [](auto& config, auto&, auto&) {
             replace(config, "( farfield )", "( farfield, outlet )");
         },
         "outlet"},
        {"missing viscosity",
         [](auto& config, auto&, auto&) { replace(config, "MU_CONSTANT= 0.05\n", ""); },
         "MU_CONSTANT"},
        {"missing solver",
         [](auto& config, auto&, auto&) { replace(config, "SOLVER= INC_NAVIER_STOKES\n", ""); },
         "SOLVER"},
        {"unknown solver",
         [](auto& config, auto&, auto&) { replace(config, "INC_NAVIER_STOKES", "INC_EULERISH"); },
         "Unknown value INC_EULERISH for SOLVER"},
        {"unknown numerics value",
         [](auto& config, auto&, auto&) { config += "SLOPE_LIMITER_FLOW= MAGIC\n"; },
         "Unknown value MAGIC for SLOPE_LIMITER_FLOW"},
        {"reconstruction gradients the solver does not form",
         [](auto& config, auto&, auto&) { config += "NUM_METHOD_GRAD_RECON= CUBIC\n"; },
         "Unknown value CUBIC for NUM_METHOD_GRAD_RECON"},
        {"viscous gradients the solver does not form",
         [](auto& config, auto&, auto&) { config += "NUM_METHOD_GRAD= GREEN_GAUSS\n"; },
         "NUM_METHOD_GRAD= GREEN_GAUSS is not available"},
        {"zero iterations",
         [](auto& config, auto&, auto&) { replace(config, "ITER= 5", "ITER= 0"); },
         "ITER must be at least 1"},
        {"negative density",
         [](auto& config, auto&, auto&) { replace(config, "INIT= 1.2", "INIT= -1.2"); },
         "INC_DENSITY_INIT must be positive"},
        {"speed not a number",
         [](auto& config, auto&, auto&) {
             replace(config, "( 2.0, 0.0, 0.5 )", "( nan, 0.0, 0.5 )");
         },
         "not finite"},
        {"infinite speed",
         [](auto& config, auto&, auto&) {
             replace(config, "( 2.0, 0.0, 0.5 )", "( inf, 0.0, 0.5 )");
         },
         "not finite"},
        {"zero speed",
         [](auto& config, auto&, auto&) { replace(config, "( 2.0, 0.0, 0.5 )", "( 0, 0, 0 )"); },
         "speed"},
        {"turbulent run without a model",
         [](auto& config, auto&, auto&) { replace(config, "INC_NAVIER_STOKES", "INC_RANS"); },
         "needs a turbulence model"},
        {"ratio of specific heats not above one",
         [](auto& config, auto&, auto&) {
             replace(config, "INC_NAVIER_STOKES", "RANS");
             replace(config, "KIND_TURB_MODEL= NONE", "KIND_TURB_MODEL= SA");
             config += "MACH_NUMBER= 0.15\nFREESTREAM_PRESSURE= 101325\nFREESTREAM_TEMPERATURE= "
                       "288.15\nGAMMA_VALUE= 1.0\n";
         },
         "GAMMA_VALUE must be greater than 1"},
        {"negative free-stream temperature",
         [](auto& config, auto&, auto&) { config += "FREESTREAM_TEMPERATURE= -5\n"; },
         "FREESTREAM_TEMPERATURE must be positive"},
        {"missing mesh file",
         [](auto& config, auto&, auto&) { replace(config, "mesh.su2", "other.su2"); },
         "Cannot open the mesh file other.su2"},
        {"unwritable history",
         [](auto&, auto&, const fs::path& dir) { fs::create_directory(dir / "history.csv"); },
         "Cannot write history.csv"},
        {"configuration line without a value",
         [](auto& config, auto&, auto&) { config += "JUST A LINE\n"; },
         "not of the form KEY= value"},
        // A reference area of 0 was taken for 1 m² and a negative one for 1 m² as well.
        {"zero reference area",
         [](auto& config, auto&, auto&) { replace(config, "REF_AREA= 1.0", "REF_AREA= 0"); },
         "REF_AREA= 0 asks for a reference area"},
        {"negative reference area",
         [](auto& config, auto&, auto&) { replace(config, "REF_AREA= 1.0", "REF_AREA= -2"); },
         "REF_AREA must be positive"},
        // Coefficients that overflow were written as 0 and the run ended as a success.
        {"reference area so small the coefficients overflow",
         [](auto& config, auto&, auto&) { replace(config, "REF_AREA= 1.0", "REF_AREA= 1e-320"); },
         "at iteration 0: REF_AREA or REF_LENGTH is too small to divide the forces by."},
        {"reference length so small the moments overflow",
         [](auto& config, auto&, auto&) {
             replace(config, "REF_LENGTH= 1.0", "REF_LENGTH= 1e-320");
         },
         "at iteration 0: REF_AREA or REF_LENGTH is too small to divide the forces by."},
        // One output written over another or over the mesh lost it without a word.
        {"surface file named as the volume file",
         [](auto& config, auto&, auto&) { config += "SURFACE_FILENAME= flow.vtk\n"; },
         "VOLUME_FILENAME and SURFACE_FILENAME name the same file, flow.vtk"},
        {"volume file named as the mesh",
         [](auto& config, auto&, auto&) {
             replace(config, "MESH_FILENAME= mesh.su2", "MESH_FILENAME= ./flow.vtk");
         },
         "MESH_FILENAME and VOLUME_FILENAME name the same file"},
        {"surface file named as the mesh by its full path",
         [](auto& config, auto&, const fs::path& dir) {
             replace(config, "MESH_FILENAME= mesh.su2",
                     "MESH_FILENAME= " + (dir / "surface_flow.vtk").string());
         },
         "MESH_FILENAME and SURFACE_FILENAME name the same file"},
        // Inputs that are not regular files: a FIFO blocked the solver for ever, /dev/zero
        // grew its memory without end.
        {"mesh that is a FIFO",
         [](auto& config, auto&, const fs::path& dir) {
             replace(config, "mesh.su2", "fifo.su2");
             ASSERT_EQ(mkfifo((dir / "fifo.su2").c_str(), 0600), 0);
         },
         "The mesh file fifo.su2 is not a regular file."},
        {"mesh that is a device",
         [](auto& config, auto&, const fs::path& dir) {
             replace(config, "mesh.su2", "zero.su2");
             fs::create_symlink("/dev/zero", dir / "zero.su2");
         },
         "The mesh file zero.su2 is not a regular file."},
        {"mesh larger than any mesh could be",
         [](auto& config, auto&, const fs::path& dir) {
             replace(config, "mesh.su2", "huge.su2");
             std::ofstream(dir / "huge.su2").put('N');
             fs::resize_file(dir / "huge.su2", std::uintmax_t{9} << 30); // sparse
         },
         "The mesh file huge.su2 is too large: 9216 MiB, at most 8192 MiB."},
    };
    for (const auto& row : rows) {
        std::string config = configText(5);
        std::string mesh = test::boxMeshText(BoxMeshLayout{});
        brisvane::test::ScratchDir dir("brisvane-bad");
        row.spoil(config, mesh, dir.path());
        test::writeText((dir / "mesh.su2").string(), mesh);
        test::writeText((dir / "run.cfg").string(), config);
        // Stopped after a while should it block.
        const auto r = test::runSolver(dir.path(), "run.cfg", 60.0);
        EXPECT_EQ(r.signal, 0) << row.name << "\n" << r.output;
        EXPECT_GT(r.exitStatus, 0) << row.name << "\n" << r.output;
        EXPECT_LT(r.exitStatus, 128) << row.name;
        EXPECT_NE(r.output.find(row.message), std::string::npos) << row.name << "\n" << r.output;
        EXPECT_EQ(countOf(r.output, "Maximum number of iterations reached"), 0) << row.name;
        EXPECT_EQ(countOf(r.output, "All convergence criteria satisfied."), 0) << row.name;
    }
}

TEST(SolverRun, ConfigurationMustBeABoundedRegularFile) {
    brisvane::test::ScratchDir dir("brisvane-bad");
    ASSERT_EQ(mkfifo((dir / "fifo.cfg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.cfg");
    fs::create_directory(dir / "folder.cfg");
    std::ofstream(dir / "huge.cfg") << configText(5);
    fs::resize_file(dir / "huge.cfg", std::uintmax_t{2} << 20);
    const std::pair<const char*, const char*> rows[] = {
        {"absent.cfg", "Cannot open the configuration file absent.cfg"},
        {"fifo.cfg", "The configuration file fifo.cfg is not a regular file."},
        {"zero.cfg", "The configuration file zero.cfg is not a regular file."},
        {"folder.cfg", "The configuration file folder.cfg is not a regular file."},
        {"huge.cfg", "The configuration file huge.cfg is too large: 2 MiB, at most 1 MiB."}};
    for (const auto& [name, message] : rows) {
        const auto r = test::runSolver(dir.path(), name, 60.0);
        EXPECT_EQ(r.exitStatus, 1) << name << "\n" << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << name << "\n" << r.output;
    }
}

// After it restarts itself with its thread settings, the solver is still called SU2_CFD, so
// that ps, top and pgrep -x SU2_CFD find it.
TEST(SolverRun, KeepsItsNameWhileItRuns) {
    std::string config = configText(1000000);
    replace(config, "CONV_RESIDUAL_MINVAL= -12", "CONV_RESIDUAL_MINVAL= -300");
    Case c(BoxMeshLayout{}, config);
    EXPECT_EQ(test::runningProcessName(c.dir.path(), "run.cfg"), "SU2_CFD");
}

} // namespace
} // namespace brisvane::solver
