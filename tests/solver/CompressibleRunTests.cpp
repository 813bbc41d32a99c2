#include "AirfoilCase.h"
#include "BoxRun.h"
#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "TrailingEdgeCheck.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brisvane::solver {
namespace {

using test::BoxMeshLayout;
using test::BoxRun;
using test::CellKind;
using test::lines;
using test::number;
using test::scalarValues;
using test::split;

std::string configText(double mach, int iterations, const std::string& model = "NONE",
                       const std::string& extra = "") {
    return "SOLVER= " + std::string(model == "NONE" ? "NAVIER_STOKES" : "RANS") +
           "\n"
           "KIND_TURB_MODEL= " +
           model + "\n" + extra + "MACH_NUMBER= " + std::to_string(mach) +
           "\n"
           "AOA= 5.0\n"
           "SIDESLIP_ANGLE= 0.0\n"
           "FREESTREAM_PRESSURE= 101325.0\n"
           "FREESTREAM_TEMPERATURE= 288.15\n"
           "GAS_CONSTANT= 287.058\n"
           "GAMMA_VALUE= 1.4\n" +
           (extra.find("VISCOSITY_MODEL") == std::string::npos
                ? "VISCOSITY_MODEL= CONSTANT_VISCOSITY\nMU_CONSTANT= 0.05\n"
                : "") +
           "ITER= " + std::to_string(iterations) +
           "\n"
           "MESH_FILENAME= mesh.su2\n"
           "MARKER_HEATFLUX= ( body, 0.0 )\n"
           "MARKER_FAR= ( farfield )\n"
           "MARKER_PLOTTING= ( body )\n"
           "MARKER_MONITORING= ( body )\n"
           "CONV_NUM_METHOD_FLOW= ROE\n"
           "CONV_FIELD= RMS_PRESSURE\n"
           "CONV_RESIDUAL_MINVAL= -20\n"
           "CONV_FILENAME= history\n"
           "TABULAR_FORMAT= CSV\n"
           "VOLUME_FILENAME= flow\n"
           "SURFACE_FILENAME= surface_flow\n"
           "OUTPUT_FILES= ( PARAVIEW_ASCII, SURFACE_PARAVIEW_ASCII )\n";
}

bool finiteNumber(const std::string& text) {
    const auto v = number(text);
    return v && std::isfinite(*v);
}

std::vector<std::string> quoted(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names)
        out.push_back("\"" + std::string(n) + "\"");
    return out;
}

TEST(CompressibleRun, RunsToTheCapWithTheCompressibleColumnsAndFiniteValues) {
    struct RunCase {
        CellKind kind;
        double mach;
        const char* header;
    };
    const RunCase cases[] = {
        {CellKind::Tetrahedron, 0.3,
         "\"Inner_Iter\",\"rms[Rho]\",\"rms[RhoU]\",\"rms[RhoV]\",\"rms[RhoW]\",\"rms[RhoE]\","
         "\"rms[P]\",\"CD\",\"CL\",\"CSF\",\"CMx\",\"CMy\",\"CMz\",\"CFx\",\"CFy\",\"CFz\""},
        {CellKind::Triangle, 1.5,
         "\"Inner_Iter\",\"rms[Rho]\",\"rms[RhoU]\",\"rms[RhoV]\",\"rms[RhoE]\",\"rms[P]\","
         "\"CD\",\"CL\",\"CSF\",\"CMx\",\"CMy\",\"CMz\",\"CFx\",\"CFy\",\"CFz\""},
    };
    for (const auto& c : cases) {
        BoxMeshLayout layout;
        layout.kind = c.kind;
        const BoxRun run(layout, configText(c.mach, 25), "brisvane-compressible");
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.output;
        EXPECT_NE(run.result.output.find("compressible Navier–Stokes (laminar)"),
                  std::string::npos);
        EXPECT_NE(run.result.output.find("Maximum number of iterations reached (ITER = 25)"),
                  std::string::npos)
            << run.result.output;

        const auto history = lines(test::readFile(run.dir / "history.csv"));
        ASSERT_EQ(history.size(), 26u);
        EXPECT_EQ(history[0], c.header);
        for (const auto& row : run.rows)
            for (const auto& field : row)
                EXPECT_TRUE(finiteNumber(field)) << field;
        // The body feels a drag.
        EXPECT_GT(run.last("CD"), 0.0);

        const std::string surface = test::readFile(run.dir / "surface_flow.vtk");
        for (const char* field : {"Pressure_Coefficient", "Y_Plus", "Pressure"})
            EXPECT_NE(surface.find(field), std::string::npos) << field;
        const std::string volume = test::readFile(run.dir / "flow.vtk");
        for (const char* field : {"Velocity", "Pressure_Coefficient"})
            EXPECT_NE(volume.find(field), std::string::npos) << field;
        EXPECT_EQ(volume.find("nan"), std::string::npos);
    }
}

// A compressible run stops on a settled coefficient as on a residual, and a residual it does not
// solve for never counts as converged.
TEST(CompressibleRun, StopsWhenItsConvergenceFieldsAreMet) {
    struct Row {
        const char* criteria;
        bool converges;
    };
    for (const Row& row :
         {Row{"CONV_FIELD= DRAG\nCONV_CAUCHY_ELEMS= 5\nCONV_CAUCHY_EPS= 1E-2\n", true},
          Row{"CONV_FIELD= ( LIFT, DRAG )\nCONV_CAUCHY_ELEMS= 5\n"
              "CONV_CAUCHY_EPS= 1E-2\n",
              true},
          Row{"CONV_FIELD= RMS_VELOCITY-X\nCONV_RESIDUAL_MINVAL= 10\n", false}}) {
        SCOPED_TRACE(row.criteria);
        std::string config = configText(0.3, 150);
        const std::string fixed = "CONV_FIELD= RMS_PRESSURE\n";
        config.replace(config.find(fixed), fixed.size(), row.criteria);
        const BoxRun run(BoxMeshLayout{}, config, "brisvane-compressible");
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.output;
        const auto said = lines(run.result.output);
        if (row.converges) {
            EXPECT_EQ(said.back(), "All convergence criteria satisfied.");
            EXPECT_LT(run.rows.size(), 150u);
        } else {
            EXPECT_EQ(said.back(),
                      "Maximum number of iterations reached (ITER = 150) before convergence.");
            EXPECT_EQ(run.rows.size(), 150u);
        }
    }
}

TEST(CompressibleRun, EachTurbulenceModelRunsInTwoAndThreeDimensions) {
    struct ModelCase {
        const char* name;
        CellKind kind;
        double mach;
        std::string model;
        std::string options;
        std::string description;          // in the first line
        std::vector<std::string> columns; // turbulence residual columns
        std::vector<std::string> fields;  // turbulence fields in flow.vtk
    };
    const auto sa = quoted({"rms[nu]"}), sst = quoted({"rms[k]", "rms[w]"});
    const std::vector<std::string> saFields{"Nu_Tilde", "Eddy_Viscosity"},
        sstFields{"Turb_Kin_Energy", "Omega", "Eddy_Viscosity"};
    const ModelCase cases[] = {
        {"SA in 3-D", CellKind::Tetrahedron, 0.3, "SA", "", "compressible RANS (SA) · 3-D", sa,
         saFields},
        {"SA with both options in 3-D", CellKind::Prism, 0.15, "SA",
         "SA_OPTIONS= (ROTATION, BCM)\n",
         "compressible RANS (SA, rotation correction, BCM transition) · 3-D", sa, saFields},
        {"SST in 3-D", CellKind::Hexahedron, 0.8, "SST", "", "compressible RANS (SST) · 3-D", sst,
         sstFields},
        {"SA in 2-D, supersonic", CellKind::Quadrilateral, 1.5, "SA", "SA_OPTIONS= (ROTATION)\n",
         "compressible RANS (SA, rotation correction) · 2-D", sa, saFields},
        {"SST in 2-D", CellKind::Triangle, 0.3, "SST", "", "compressible RANS (SST) · 2-D", sst,
         sstFields},
    };
    for (const auto& m : cases) {
        SCOPED_TRACE(m.name);
        BoxMeshLayout layout;
        layout.kind = m.kind;
        const BoxRun run(layout, configText(m.mach, 12, m.model, m.options),
                         "brisvane-compressible");
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.output;
        const auto out = lines(run.result.output);
        EXPECT_NE(out.front().find(m.description), std::string::npos) << out.front();
        EXPECT_EQ(out.back(),
                  "Maximum number of iterations reached (ITER = 12) before convergence.");

        const bool threeD = m.kind != CellKind::Quadrilateral && m.kind != CellKind::Triangle;
        auto expected = quoted({"Inner_Iter", "rms[Rho]", "rms[RhoU]", "rms[RhoV]"});
        if (threeD)
            expected.push_back("\"rms[RhoW]\"");
        for (const auto& c : quoted({"rms[RhoE]", "rms[P]"}))
            expected.push_back(c);
        expected.insert(expected.end(), m.columns.begin(), m.columns.end());
        for (const auto& c : quoted({"CD", "CL", "CSF", "CMx", "CMy", "CMz", "CFx", "CFy", "CFz"}))
            expected.push_back(c);
        EXPECT_EQ(run.header, expected);
        ASSERT_EQ(run.rows.size(), 12u);
        for (const auto& row : run.rows) {
            ASSERT_EQ(row.size(), expected.size());
            for (const auto& v : row)
                EXPECT_TRUE(finiteNumber(v)) << v;
        }

        test::expectTurbulentOutputs(run, m.fields);
    }
}

// Each model, option and viscosity law changes the solution (nothing is silently solved as
// something else), and a large eddy viscosity reaches the mean flow as a larger drag.
TEST(CompressibleRun, ModelsOptionsAndViscosityLawEachChangeTheForces) {
    BoxMeshLayout layout;
    layout.kind = CellKind::Hexahedron;
    const std::string quiet = "FREESTREAM_TURBULENCEINTENSITY= 0.001\n";
    const std::string sutherland = "VISCOSITY_MODEL= SUTHERLAND\nMU_REF= 0.05\nMU_T_REF= "
                                   "288.15\nSUTHERLAND_CONSTANT= 110.4\n";
    struct Row {
        const char* name;
        const char* model;
        std::string extra;
    };
    const Row rows[] = {
        {"laminar", "NONE", ""},
        {"laminar, Sutherland", "NONE", sutherland},
        {"SA", "SA", quiet},
        {"SA rotation", "SA", quiet + "SA_OPTIONS= (ROTATION)\n"},
        {"SA transition", "SA", quiet + "SA_OPTIONS= (BCM)\n"},
        {"SST", "SST", quiet},
        {"SA, large free-stream nu~", "SA", "FREESTREAM_NU_FACTOR= 2000\n"},
    };
    std::map<std::string, double> drag;
    for (const auto& row : rows) {
        const BoxRun run(layout, configText(0.3, 25, row.model, row.extra),
                         "brisvane-compressible");
        ASSERT_EQ(run.result.exitStatus, 0) << row.name << "\n" << run.result.output;
        drag[row.name] = run.last("CD");
        ASSERT_TRUE(std::isfinite(drag[row.name])) << row.name;
    }
    for (auto a = drag.begin(); a != drag.end(); ++a)
        for (auto b = std::next(a); b != drag.end(); ++b)
            EXPECT_GT(std::fabs(a->second - b->second), 1e-9 * std::fabs(a->second))
                << a->first << " and " << b->first << " give the same drag " << a->second;
    // mu_t of about a hundred times mu near the body: a far more viscous flow than the same
    // model's with a quiet free stream. (Not than the laminar one: the body's wall cells lie
    // beyond the viscous sublayer, so a turbulent wall takes the law of the wall's shear.)
    EXPECT_GT(drag["SA, large free-stream nu~"], 1.3 * drag["SA"]);
}

// SA at Mach 0.15 and Re 6 million on a thinned copy of the demo airfoil grid, 150 steps;
// alpha in degrees as written; numerics: extra lines; stop: the rms[P] level that ends the run
// early.
std::string coarseAirfoilRansConfig(const std::string& alpha, const std::string& numerics,
                                    int stop) {
    return "SOLVER= RANS\nKIND_TURB_MODEL= SA\nMACH_NUMBER= 0.15\nAOA= " + alpha +
           "\nSIDESLIP_ANGLE= 0.0\nFREESTREAM_PRESSURE= 101325.0\n"
           "FREESTREAM_TEMPERATURE= 288.15\nVISCOSITY_MODEL= CONSTANT_VISCOSITY\n"
           "MU_CONSTANT= 1.042159E-05\nITER= 150\nMESH_FILENAME= mesh.su2\n"
           "REF_AREA= 1.0\nREF_LENGTH= 1.0\nREF_ORIGIN_MOMENT_X= 0.25\n"
           "MARKER_HEATFLUX= ( airfoil, 0.0 )\nMARKER_FAR= ( farfield )\n"
           "MARKER_PLOTTING= ( airfoil )\nMARKER_MONITORING= ( airfoil )\n" +
           numerics +
           "CFL_NUMBER= 10.0\nCFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 1000.0 )\n"
           "LINEAR_SOLVER_ITER= 10\nCONV_FIELD= RMS_PRESSURE\nCONV_RESIDUAL_MINVAL= " +
           std::to_string(stop) + "\nTABULAR_FORMAT= CSV\nOUTPUT_FILES= ( PARAVIEW_ASCII )\n";
}

// The NACA 0012 demo grid thinned to every 8th line (113 x 33 points, with the demo mesh's sharp
// trailing edge and wall cells a few millionths of a chord thick) at Mach 0.15, 10 degrees and
// Re 6 million with SA. The limiter is off away from shocks, and unbounded face values along
// the long sides of the thin wall cells once drove the flow to 39 times the free stream with a
// negative drag. The fastest flow is the suction peak, about 2.7 U; off the edge it is slower
// than the free stream.
TEST(CompressibleRun, FlowRoundASharpTrailingEdgeStaysNearTheFreeStreamSpeed) {
    brisvane::test::ScratchDir dir("brisvane-compressible-trailing-edge");
    test::writeText((dir / "mesh.su2").string(), test::coarseDemoAirfoilMeshText(8));
    test::writeText((dir / "run.cfg").string(), coarseAirfoilRansConfig("10.0", "", -12));
    const auto result = test::runSolver(dir.path(), "run.cfg", 0.0, 2);
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    test::expectSoundTrailingEdgeFlow(dir.path(), 0.15 * std::sqrt(1.4 * 287.058 * 288.15));
}

// The same grid at zero incidence, at first order so that only the implicit iteration can
// stall. The wake then lies on the C-grid's wake cut, in cells thousands of times longer than
// thick far downstream, and with local time steps set across them the far wake crept on: the
// momentum residual stalled two orders down, nu~ did not fall at all, and after 150 steps
// rms[Rho] stood at -5.2. With the incompressible solver's longer steps there, every residual
// reaches the level where rounding stops it (about -11 here) within 150 steps.
TEST(CompressibleRun, RansWakeOnTheCutConvergesAtZeroIncidence) {
    brisvane::test::ScratchDir dir("brisvane-compressible-wake-cut");
    test::writeText((dir / "mesh.su2").string(), test::coarseDemoAirfoilMeshText(8));
    test::writeText((dir / "run.cfg").string(),
                    coarseAirfoilRansConfig("0.0", "MUSCL_FLOW= NO\n", -13));
    const auto result = test::runSolver(dir.path(), "run.cfg", 0.0, 1);
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    const auto rows = lines(test::readFile(dir / "history.csv"));
    ASSERT_EQ(rows.size(), 151u);
    const auto header = split(rows.front());
    auto column = [&](const char* name) {
        const auto at = std::find(header.begin(), header.end(), "\"" + std::string(name) + "\"");
        EXPECT_NE(at, header.end()) << name;
        const auto c = static_cast<std::size_t>(at - header.begin());
        std::vector<double> values;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const auto fields = split(rows[k]);
            values.push_back(c < fields.size() ? number(fields[c]).value_or(NAN) : NAN);
        }
        return values;
    };
    const auto fall = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - v.back();
    };
    EXPECT_LT(column("rms[Rho]").back(), -10.0);
    EXPECT_GT(fall(column("rms[RhoU]")), 8.0);
    EXPECT_GT(fall(column("rms[RhoE]")), 8.0);
    EXPECT_LT(column("rms[nu]").back(), -10.0);
    EXPECT_LT(std::fabs(column("CL").back()), 1e-8);
}

} // namespace
} // namespace brisvane::solver
