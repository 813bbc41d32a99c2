#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <locale>
#include <sstream>

namespace brisvane::solver {
namespace {

// The largest value of a point scalar in a legacy ASCII VTK file.
double largestScalar(const std::string& vtk, const std::string& name) {
    const auto at = vtk.find("SCALARS " + name);
    EXPECT_NE(at, std::string::npos) << name;
    std::istringstream in(vtk.substr(vtk.find('\n', vtk.find("LOOKUP_TABLE", at)) + 1));
    double largest = -1e300, v = 0.0;
    while (in >> v)
        largest = std::max(largest, v);
    return largest;
}

// Meshes the sample sphere (diameter 1) from the benchmark's geometry script into a folder.
void meshSphere(const brisvane::test::ScratchDir& dir) {
    const auto gmsh = brisvane::test::installRoot() / "libexec" / "brisvane" / "gmsh";
    const auto geo = brisvane::test::sourceDir() / "bench" / "solver" / "sphere.geo";
    const std::string command = "cd '" + dir.path().string() + "' && '" + gmsh.string() + "' -3 '" +
                                geo.string() + "' -format su2 -o mesh.su2 > gmsh.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(dir / "gmsh.log");
}

// The last value of a history column.
double lastValue(const std::filesystem::path& history, const std::string& column) {
    const auto rows = test::lines(test::readFile(history));
    if (rows.size() < 2)
        return std::nan("");
    const auto header = test::split(rows.front());
    const auto last = test::split(rows.back());
    for (std::size_t c = 0; c < header.size() && c < last.size(); ++c)
        if (header[c] == "\"" + column + "\"")
            return std::stod(last[c]);
    return std::nan("");
}

const char* sphereMarkers = "REF_AREA= 0.785398163397\nREF_LENGTH= 1.0\n"
                            "MARKER_HEATFLUX= ( body, 0.0 )\nMARKER_FAR= ( farfield )\n"
                            "MARKER_PLOTTING= ( body )\nMARKER_MONITORING= ( body )\n"
                            "VISCOSITY_MODEL= CONSTANT_VISCOSITY\nMU_CONSTANT= 0.6125\n"
                            "MESH_FILENAME= mesh.su2\nCONV_FIELD= RMS_PRESSURE\n";

TEST(CompressibleValidation, SphereAtFiftyMetresASecondDragsAsTheIncompressibleSolverSays) {
    // Mach 0.147, Re 100 on the same mesh: the low-Mach compressible solution converges, soon,
    // and its drag lies within 3 % of the incompressible solver's. The compressible upwind
    // dissipation scales with the speed of sound, the incompressible one with the local speed:
    // on this coarse mesh that leaves the compressible drag 2.5 % higher (1.127 against 1.099;
    // the standard drag curve gives 1.09).
    brisvane::test::ScratchDir dir("brisvane-sphere-low-mach");
    meshSphere(dir);
    test::writeText((dir / "incompressible.cfg").string(),
                    std::string("SOLVER= INC_NAVIER_STOKES\nKIND_TURB_MODEL= NONE\n"
                                "INC_DENSITY_INIT= 1.225\nINC_VELOCITY_INIT= ( 50.0, 0.0, 0.0 )\n"
                                "ITER= 400\nCONV_RESIDUAL_MINVAL= -9\n"
                                "CFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 1000.0 )\n"
                                "CONV_FILENAME= incompressible\n") +
                        sphereMarkers);
    test::writeText((dir / "compressible.cfg").string(),
                    std::string("SOLVER= NAVIER_STOKES\nKIND_TURB_MODEL= NONE\n"
                                "MACH_NUMBER= 0.146930\nFREESTREAM_PRESSURE= 101325.0\n"
                                "FREESTREAM_TEMPERATURE= 288.15\nITER= 400\n"
                                "CONV_RESIDUAL_MINVAL= -10\n"
                                "CFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 1000.0 )\n"
                                "CONV_FILENAME= compressible\n") +
                        sphereMarkers);
    const auto incompressible = test::runSolver(dir.path(), "incompressible.cfg", 0.0, 3);
    ASSERT_EQ(incompressible.exitStatus, 0) << incompressible.output;
    const auto compressible = test::runSolver(dir.path(), "compressible.cfg", 0.0, 3);
    ASSERT_EQ(compressible.exitStatus, 0) << compressible.output;
    EXPECT_NE(compressible.output.find("All convergence criteria satisfied."), std::string::npos)
        << compressible.output;

    const double cdIncompressible = lastValue(dir / "incompressible.csv", "CD");
    const double cdCompressible = lastValue(dir / "compressible.csv", "CD");
    const auto rows = test::lines(test::readFile(dir / "compressible.csv")).size() - 1;
    std::cout << "sphere 50 m/s, Re 100: compressible CD " << cdCompressible << " after " << rows
              << " iterations (rms[P] " << lastValue(dir / "compressible.csv", "rms[P]") << ", "
              << compressible.seconds << " s), incompressible CD " << cdIncompressible << " ("
              << incompressible.seconds << " s), difference "
              << 100.0 * (cdCompressible / cdIncompressible - 1.0) << " %\n";
    EXPECT_NEAR(cdCompressible / cdIncompressible, 1.0, 0.03);
    // 78 iterations; face values held between each edge's two point values everywhere clipped
    // the smooth extrema and took 214.
    EXPECT_LE(rows, 120u);
}

TEST(CompressibleValidation, SupersonicSphereStandsABowShockWithThePitotStagnationPressure) {
    brisvane::test::ScratchDir dir("brisvane-sphere-supersonic");
    meshSphere(dir);
    const double mach = 1.469318; // 500 m/s at 288.15 K
    test::writeText((dir / "run.cfg").string(),
                    "SOLVER= NAVIER_STOKES\nKIND_TURB_MODEL= NONE\nMACH_NUMBER= 1.469318\n"
                    "AOA= 0.0\nSIDESLIP_ANGLE= 0.0\nFREESTREAM_PRESSURE= 101325.0\n"
                    "FREESTREAM_TEMPERATURE= 288.15\nVISCOSITY_MODEL= CONSTANT_VISCOSITY\n"
                    "MU_CONSTANT= 0.6125\nITER= 300\nMESH_FILENAME= mesh.su2\n"
                    "REF_AREA= 0.785398163397\nREF_LENGTH= 1.0\n"
                    "MARKER_HEATFLUX= ( body, 0.0 )\nMARKER_FAR= ( farfield )\n"
                    "MARKER_PLOTTING= ( body )\nMARKER_MONITORING= ( body )\n"
                    "SLOPE_LIMITER_FLOW= VENKATAKRISHNAN\nVENKAT_LIMITER_COEFF= 0.05\n"
                    "CFL_NUMBER= 2.0\nCFL_ADAPT= YES\nCFL_ADAPT_PARAM= ( 0.5, 1.1, 1.0, 50.0 )\n"
                    "CONV_FIELD= RMS_PRESSURE\nCONV_RESIDUAL_MINVAL= -20\n"
                    "CONV_FILENAME= history\nTABULAR_FORMAT= CSV\nVOLUME_FILENAME= flow\n"
                    "SURFACE_FILENAME= surface_flow\n"
                    "OUTPUT_FILES= ( PARAVIEW_ASCII, SURFACE_PARAVIEW_ASCII )\n");
    const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, 3);
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("Maximum number of iterations reached (ITER = 300)"),
              std::string::npos);
    const std::string volume = test::readFile(dir / "flow.vtk");
    EXPECT_EQ(volume.find("nan"), std::string::npos);

    // Behind a normal shock the flow stagnates at Rayleigh's pitot pressure.
    const double g = 1.4, m2 = mach * mach;
    const double pitot =
        std::pow((g + 1) * (g + 1) * m2 / (4 * g * m2 - 2 * (g - 1)), g / (g - 1)) *
        (1 - g + 2 * g * m2) / (g + 1);
    const double cpPitot = (pitot - 1.0) / (0.5 * g * m2);
    const double cpMax =
        largestScalar(test::readFile(dir / "surface_flow.vtk"), "Pressure_Coefficient");
    std::cout << "sphere Mach 1.47, Re 1000: stagnation Cp " << cpMax << " against the pitot "
              << cpPitot << ", " << r.seconds << " s\n";
    EXPECT_NEAR(cpMax, cpPitot, 0.1 * cpPitot);
}

int validationThreads() {
    const char* t = std::getenv("BRISVANE_VALIDATION_THREADS");
    return t ? std::max(1, std::atoi(t)) : 3;
}

int validationIterations(int fallback) {
    const char* t = std::getenv("BRISVANE_VALIDATION_ITER");
    return t ? std::max(1, std::atoi(t)) : fallback;
}

// NACA 0012 at Mach 0.15 and Re 6 million with SA on the demo mesh, against the NASA Turbulence
// Modeling Resource's CFL3D results on the 897 x 257 grid, which were computed at this Mach
// number: the compressible solution compares directly.
struct AirfoilCase {
    double alpha;
    double cl, cd;
};

class CompressibleAirfoil : public ::testing::TestWithParam<AirfoilCase> {};

TEST_P(CompressibleAirfoil, MatchesTheReferenceLiftAndDrag) {
    const AirfoilCase c = GetParam();
    brisvane::test::ScratchDir dir("brisvane-naca-compressible");
    const auto mesh = brisvane::test::installRoot() / "share" / "brisvane" / "su2" / "fixtures" /
                      "n0012_897-257.su2";
    ASSERT_TRUE(std::filesystem::exists(mesh)) << mesh;
    std::filesystem::create_symlink(mesh, dir / "mesh.su2");
    // Re = rho V c / mu with rho = 101325 / (287.058 x 288.15) and V = 0.15 x 340.297.
    std::ostringstream config;
    config.imbue(std::locale::classic());
    config << "SOLVER= RANS\nKIND_TURB_MODEL= SA\nMACH_NUMBER= 0.15\nAOA= " << c.alpha
           << "\nSIDESLIP_ANGLE= 0.0\nFREESTREAM_PRESSURE= 101325.0\n"
              "FREESTREAM_TEMPERATURE= 288.15\nVISCOSITY_MODEL= CONSTANT_VISCOSITY\n"
              "MU_CONSTANT= 1.042159E-05\nITER= "
           << validationIterations(2000)
           << "\nMESH_FILENAME= mesh.su2\nREF_AREA= 1.0\nREF_LENGTH= 1.0\n"
              "REF_ORIGIN_MOMENT_X= 0.25\nMARKER_HEATFLUX= ( airfoil, 0.0 )\n"
              "MARKER_FAR= ( farfield )\nMARKER_PLOTTING= ( airfoil )\n"
              "MARKER_MONITORING= ( airfoil )\nCFL_NUMBER= 10.0\n"
              "CFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 1000.0 )\nLINEAR_SOLVER_ITER= 10\n"
              "CONV_FIELD= RMS_PRESSURE\nCONV_RESIDUAL_MINVAL= -12\n";
    test::writeText((dir / "run.cfg").string(), config.str());
    const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, validationThreads());
    ASSERT_EQ(r.exitStatus, 0) << r.output;

    const auto rows = test::lines(test::readFile(dir / "history.csv"));
    ASSERT_GT(rows.size(), 1u);
    const auto header = test::split(rows.front());
    std::vector<std::vector<double>> values;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        std::vector<double> row;
        for (const auto& field : test::split(rows[k]))
            row.push_back(std::stod(field));
        for (double v : row)
            ASSERT_TRUE(std::isfinite(v)) << rows[k];
        values.push_back(row);
    }
    auto column = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), "\"" + name + "\"");
        EXPECT_NE(at, header.end()) << name;
        return static_cast<std::size_t>(at - header.begin());
    };
    const double cl = values.back()[column("CL")], cd = values.back()[column("CD")];
    std::size_t settled = 0;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (std::fabs(values[k][column("CL")] - cl) > 1e-3 * std::max(std::fabs(cl), 1e-3))
            settled = k + 1;
    std::ostringstream falls;
    for (const char* name : {"rms[Rho]", "rms[RhoE]", "rms[P]", "rms[nu]"}) {
        const auto col = column(name);
        double highest = -1e300;
        for (const auto& row : values)
            highest = std::max(highest, row[col]);
        falls << " " << name << " " << highest - values.back()[col];
    }
    std::cout << "NACA 0012 Mach 0.15 SA alpha " << c.alpha << ": CL " << cl << " (ref " << c.cl
              << "), CD " << cd << " (ref " << c.cd << "), " << values.size()
              << " iterations, CL within 0.1 % from iteration " << settled
              << ", residual falls (orders):" << falls.str() << ", " << r.seconds << " s\n";
    if (c.alpha == 0.0)
        EXPECT_LT(std::fabs(cl), 0.005);
    else
        EXPECT_NEAR(cl, c.cl, 0.02 * c.cl);
    EXPECT_NEAR(cd, c.cd, 0.08 * c.cd);
}

INSTANTIATE_TEST_SUITE_P(Naca0012Mach015, CompressibleAirfoil,
                         ::testing::Values(AirfoilCase{0.0, 0.0, 0.00819},
                                           AirfoilCase{10.0, 1.0909, 0.01231},
                                           AirfoilCase{15.0, 1.5461, 0.02124}),
                         [](const auto& info) {
                             return "alpha" + std::to_string(static_cast<int>(info.param.alpha));
                         });

} // namespace
} // namespace brisvane::solver
