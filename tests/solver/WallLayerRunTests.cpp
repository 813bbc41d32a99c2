// Wall cells coarser than the viscous sublayer, as a body mesh without wall layers has them: the
// turbulent zero-pressure-gradient plate at Re 5 million per unit length with its first cell
// 1e-3 high (y+ about 200), and a tetrahedral sphere, run by the real solver.
#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "ValidationMeshes.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brisvane::solver {
namespace {

/// Wall points of surface_flow.vtk as (x, value of one point scalar), sorted by x.
std::vector<std::pair<double, double>> wallScalar(const std::string& vtk, const std::string& name) {
    std::istringstream in(vtk);
    in.imbue(std::locale::classic());
    std::vector<double> x, values;
    std::string word;
    while (in >> word) {
        if (word == "POINTS") {
            std::size_t n = 0;
            in >> n >> word;
            x.resize(n);
            for (auto& v : x) {
                double y = 0.0, z = 0.0;
                in >> v >> y >> z;
            }
        } else if (word == "SCALARS" && in >> word && word == name) {
            in >> word >> word >> word >> word; // double 1 LOOKUP_TABLE default
            values.resize(x.size());
            for (auto& v : values)
                in >> v;
        }
    }
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out.emplace_back(x[i], values[i]);
    std::sort(out.begin(), out.end());
    return out;
}

double at(const std::vector<std::pair<double, double>>& curve, double x) {
    const auto it = std::lower_bound(curve.begin(), curve.end(), std::make_pair(x, -1e300));
    return it == curve.end() ? 0.0 : it->second;
}

// The free stream of each regime at Re 5 million per unit length: the incompressible one, and
// the compressible one at Mach 0.2 with the same Reynolds number.
struct Regime {
    const char* name;
    std::string freeStream;
};
const std::array<Regime, 2> plateRegimes{
    {{"incompressible", "SOLVER= INC_RANS\nINC_DENSITY_INIT= 1.0\n"
                        "INC_VELOCITY_INIT= ( 1.0, 0.0, 0.0 )\nMU_CONSTANT= 2.0E-07\n"},
     {"compressible", "SOLVER= RANS\nMACH_NUMBER= 0.2\nFREESTREAM_PRESSURE= 101325.0\n"
                      "FREESTREAM_TEMPERATURE= 288.15\nMU_CONSTANT= 1.66734E-05\n"}}};

// The first point off the wall lies in the log layer. The shear across the wall cell is the
// law of the wall's, and the skin friction is the wall's shear alone: it took the mean of the
// cell's two ends' eddy viscosities, which gave three times the plate's friction, and the
// pressure and momentum on the wall point's volume's faces besides. CFL3D's fine-grid Cf (the
// NASA Turbulence Modeling Resource) within 12 % in either regime; y+ read from that shear.
TEST(CoarseWallCells, TurbulentPlateTakesTheLawOfTheWallsFriction) {
    const std::array<std::pair<double, double>, 3> reference{
        {{0.5015, 0.0029769}, {0.97008, 0.0027056}, {1.506, 0.0025443}}};
    for (const auto& regime : plateRegimes)
        for (const char* model : {"SA", "SST"}) {
            const std::string label = std::string(regime.name) + " " + model;
            brisvane::test::ScratchDir dir("brisvane-coarse-wall");
            test::writeText((dir / "mesh.su2").string(),
                            test::turbulentFlatPlateText(24, 112, 40, 1e-3, 0.002));
            test::writeText(
                (dir / "run.cfg").string(),
                regime.freeStream + "KIND_TURB_MODEL= " + std::string(model) +
                    "\nVISCOSITY_MODEL= CONSTANT_VISCOSITY\n"
                    "FREESTREAM_NU_FACTOR= 3.0\nFREESTREAM_TURBULENCEINTENSITY= 0.000387\n"
                    "FREESTREAM_TURB2LAMVISCRATIO= 0.009\n"
                    "ITER= 400\nMESH_FILENAME= mesh.su2\nREF_AREA= 2.0\nREF_LENGTH= 2.0\n"
                    "MARKER_HEATFLUX= ( plate, 0.0 )\nMARKER_SYM= ( symmetry )\n"
                    "MARKER_FAR= ( farfield )\nMARKER_PLOTTING= ( plate )\n"
                    "MARKER_MONITORING= ( plate )\n"
                    "CFL_NUMBER= 10.0\nCFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 1000.0 )\n"
                    "CONV_FIELD= RMS_PRESSURE\nCONV_RESIDUAL_MINVAL= -10\n"
                    "OUTPUT_FILES= ( SURFACE_PARAVIEW_ASCII )\n");
            const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, 2);
            ASSERT_EQ(r.exitStatus, 0) << label << "\n" << r.output;
            EXPECT_NE(r.output.find("All convergence criteria satisfied."), std::string::npos)
                << label;
            const std::string vtk = test::readFile(dir / "surface_flow.vtk");
            const auto cf = wallScalar(vtk, "Skin_Friction_Coefficient");
            const auto yPlus = wallScalar(vtk, "Y_Plus");
            ASSERT_GT(cf.size(), 100u) << label;
            for (const auto& [x, value] : reference) {
                EXPECT_NEAR(at(cf, x), value, 0.12 * value) << label << ", x = " << x;
                EXPECT_GT(at(yPlus, x), 100.0) << label << ", x = " << x;
                EXPECT_LT(at(yPlus, x), 300.0) << label << ", x = " << x;
            }
        }
}

/// The plotted wall of surface_flow.vtk: its points, triangles and point scalars by name.
struct Surface {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<std::size_t, 3>> triangles;
    std::map<std::string, std::vector<double>> scalars;
};

Surface readSurface(const std::string& vtk) {
    std::istringstream in(vtk);
    in.imbue(std::locale::classic());
    Surface s;
    std::string word;
    while (in >> word) {
        if (word == "POINTS") {
            std::size_t n = 0;
            in >> n >> word;
            s.points.resize(n);
            for (auto& x : s.points)
                in >> x[0] >> x[1] >> x[2];
        } else if (word == "CELLS") {
            std::size_t n = 0, size = 0, corners = 0;
            in >> n >> size;
            s.triangles.resize(n);
            for (auto& t : s.triangles)
                in >> corners >> t[0] >> t[1] >> t[2];
        } else if (word == "SCALARS") {
            std::string name;
            in >> name >> word >> word >> word >> word; // double 1 LOOKUP_TABLE default
            auto& values = s.scalars[name];
            values.resize(s.points.size());
            for (auto& v : values)
                in >> v;
        }
    }
    return s;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A tetrahedral sphere without wall layers, its wall cells a tenth of the diameter (y+ in the
// thousands), at Re 1 million. A wall point's control volume then reaches far into the flow,
// and its momentum balance held the pressure change and the momentum across that half cell:
// the drag beyond the wall pressure's, which can only be friction, was 0.42, some fifty times
// a turbulent wall's, and the viscous fluxes out of those volumes put the skin friction at
// 2e-5. The wall's force is now its pressure and the law of the wall's shear, in either regime
// (the compressible one at Mach 0.2 and the same Reynolds number had a drag of 0.98).
TEST(CoarseWallCells, TetrahedralSphereTakesItsWallPressureAndTheLawOfTheWallsFriction) {
    brisvane::test::ScratchDir dir("brisvane-coarse-sphere");
    test::writeText((dir / "mesh.geo").string(),
                    "SetFactory(\"OpenCASCADE\");\n"
                    "Box(1) = {-10, -10, -10, 30, 20, 20};\nSphere(2) = {0, 0, 0, 0.5};\n"
                    "BooleanDifference(3) = { Volume{1}; Delete; }{ Volume{2}; Delete; };\n"
                    "s() = Boundary{ Volume{3}; };\n"
                    "Physical Surface(\"farfield\") = {s(0), s(1), s(2), s(3), s(4), s(5)};\n"
                    "Physical Surface(\"body\") = {s(6)};\nPhysical Volume(\"fluid\") = {3};\n"
                    "Field[1] = MathEval;\n"
                    "Field[1].F = \"0.1 + 0.3 * (Sqrt(x * x + y * y + z * z) - 0.5)\";\n"
                    "Background Field = 1;\nMesh.CharacteristicLengthExtendFromBoundary = 0;\n"
                    "Mesh.CharacteristicLengthFromPoints = 0;\n"
                    "Mesh.CharacteristicLengthMax = 4;\n");
    const auto gmsh = brisvane::test::installRoot() / "libexec" / "brisvane" / "gmsh";
    const std::string command = "cd '" + dir.path().string() + "' && '" + gmsh.string() +
                                "' -3 mesh.geo -format su2 -o mesh.su2 > gmsh.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(dir / "gmsh.log");
    // Each regime with its 3-D template's numerics.
    const double area = 0.785398163397;
    const std::array<Regime, 2> regimes{
        {{"incompressible", "SOLVER= INC_RANS\nINC_DENSITY_INIT= 1.0\n"
                            "INC_VELOCITY_INIT= ( 1.0, 0.0, 0.0 )\nMU_CONSTANT= 1.0E-06\n"
                            "NUM_METHOD_GRAD_RECON= GREEN_GAUSS\n"
                            "SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE\n"
                            "CFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 1000.0 )\n"},
         {"compressible", "SOLVER= RANS\nMACH_NUMBER= 0.2\nFREESTREAM_PRESSURE= 101325.0\n"
                          "FREESTREAM_TEMPERATURE= 288.15\nMU_CONSTANT= 8.3374E-05\n"
                          "NUM_METHOD_GRAD= WEIGHTED_LEAST_SQUARES\n"
                          "SLOPE_LIMITER_FLOW= VENKATAKRISHNAN\n"
                          "CFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 100.0 )\n"}}};
    for (const auto& regime : regimes) {
        test::writeText((dir / "run.cfg").string(),
                        regime.freeStream +
                            "KIND_TURB_MODEL= SA\nVISCOSITY_MODEL= CONSTANT_VISCOSITY\n"
                            "ITER= 300\nMESH_FILENAME= mesh.su2\nREF_AREA= " +
                            std::to_string(area) +
                            "\nMARKER_HEATFLUX= ( body, 0.0 )\nMARKER_FAR= ( farfield )\n"
                            "MARKER_PLOTTING= ( body )\nMARKER_MONITORING= ( body )\n"
                            "CFL_NUMBER= 10.0\nCFL_REDUCTION_TURB= 0.1\n"
                            "CONV_FIELD= RMS_PRESSURE\nCONV_RESIDUAL_MINVAL= -8\n"
                            "OUTPUT_FILES= ( SURFACE_PARAVIEW_ASCII )\n");
        const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, 2);
        ASSERT_EQ(r.exitStatus, 0) << regime.name << "\n" << r.output;
        EXPECT_NE(r.output.find("All convergence criteria satisfied."), std::string::npos)
            << regime.name;
        const auto history = test::lines(test::readFile(dir / "history.csv"));
        ASSERT_GT(history.size(), 2u);
        const auto header = test::split(history.front());
        const auto cdColumn = static_cast<std::size_t>(
            std::find(header.begin(), header.end(), "\"CD\"") - header.begin());
        ASSERT_LT(cdColumn, header.size());
        const double cd = std::stod(test::split(history.back()).at(cdColumn));

        const Surface wall = readSurface(test::readFile(dir / "surface_flow.vtk"));
        ASSERT_GT(wall.triangles.size(), 200u);
        ASSERT_EQ(wall.scalars.count("Pressure_Coefficient"), 1u);
        ASSERT_EQ(wall.scalars.count("Skin_Friction_Coefficient"), 1u);
        ASSERT_EQ(wall.scalars.count("Y_Plus"), 1u);
        // The wall pressure's drag: the mean Cp of each facet on its area, facing into the sphere.
        double pressureDrag = 0.0;
        for (const auto& t : wall.triangles) {
            // The x part of the facet's area vector, and which way it faces the sphere's centre.
            const auto& a = wall.points[t[0]];
            const auto& b = wall.points[t[1]];
            const auto& c = wall.points[t[2]];
            const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const std::array<double, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const std::array<double, 3> normal{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                               u[0] * v[1] - u[1] * v[0]};
            double outward = 0.0;
            for (int k = 0; k < 3; ++k)
                outward += normal[k] * (a[k] + b[k] + c[k]);
            const double facing = (outward > 0.0 ? -0.5 : 0.5) * normal[0];
            const auto& cp = wall.scalars.at("Pressure_Coefficient");
            pressureDrag += (cp[t[0]] + cp[t[1]] + cp[t[2]]) / 3.0 * facing / area;
        }
        EXPECT_GT(median(wall.scalars.at("Y_Plus")), 300.0) << regime.name; // the premise
        // Friction: a turbulent wall's Cf of a few thousandths over a wetted area four times the
        // frontal one, and more than half of it across the stream.
        EXPECT_GT(cd - pressureDrag, 0.003)
            << regime.name << ": CD " << cd << ", pressure's " << pressureDrag;
        EXPECT_LT(cd - pressureDrag, 0.02)
            << regime.name << ": CD " << cd << ", pressure's " << pressureDrag;
        const double cf = median(wall.scalars.at("Skin_Friction_Coefficient"));
        EXPECT_GT(cf, 0.0015) << regime.name;
        EXPECT_LT(cf, 0.006) << regime.name;
    }
}

} // namespace
} // namespace brisvane::solver
