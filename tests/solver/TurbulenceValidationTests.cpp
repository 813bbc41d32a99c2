#include "AirfoilCase.h"
#include "BoxRun.h"
#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace brisvane::solver {
namespace {

namespace fs = std::filesystem;

int threads() {
    const char* t = std::getenv("BRISVANE_VALIDATION_THREADS");
    return t ? std::max(1, std::atoi(t)) : 4;
}

int iterationCap(int fallback) {
    const char* t = std::getenv("BRISVANE_VALIDATION_ITER");
    return t ? std::max(1, std::atoi(t)) : fallback;
}

std::string fixed(double v, int decimals = 12) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << v;
    return out.str();
}

/// The whole history: header names without quotes, then the rows.
struct History {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;

    explicit History(const fs::path& file) {
        std::ifstream in(file);
        std::string line;
        auto split = [](const std::string& s) {
            std::vector<std::string> out;
            std::string f;
            std::istringstream is(s);
            while (std::getline(is, f, ','))
                out.push_back(f);
            return out;
        };
        if (std::getline(in, line))
            for (auto name : split(line))
                names.push_back(name.substr(1, name.size() - 2));
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            std::vector<double> row;
            for (const auto& f : split(line))
                row.push_back(std::strtod(f.c_str(), nullptr));
            rows.push_back(row);
        }
    }
    std::size_t index(const std::string& name) const {
        const auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << name;
        return static_cast<std::size_t>(it - names.begin());
    }
    double last(const std::string& name) const { return rows.back().at(index(name)); }
    bool allFinite() const {
        for (const auto& r : rows)
            for (double v : r)
                if (!std::isfinite(v))
                    return false;
        return true;
    }
};

// NACA 0012 at Re 6 million on the demo mesh, against the NASA Turbulence Modeling Resource's
// CFL3D results on the 897 x 257 grid.
struct AirfoilCase {
    const char* model;
    double alpha;
    double cl, cd;
};

std::string airfoilConfig(const AirfoilCase& c, int iterations) {
    return test::airfoilRunConfig(
        c.model, c.alpha, iterations,
        "LINEAR_SOLVER_ITER= 10\n"
        // Unlimited, the reconstruction across the sharp trailing edge stalls the residuals.
        "SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE\n");
}

class Airfoil : public ::testing::TestWithParam<AirfoilCase> {};

TEST_P(Airfoil, MatchesTheReferenceLiftAndDrag) {
    const AirfoilCase c = GetParam();
    brisvane::test::ScratchDir dir("brisvane-naca");
    const fs::path mesh = brisvane::test::installRoot() / "share" / "brisvane" / "su2" /
                          "fixtures" / "n0012_897-257.su2";
    ASSERT_TRUE(fs::exists(mesh)) << mesh;
    fs::create_symlink(mesh, dir / "mesh.su2");
    test::writeText((dir / "run.cfg").string(), airfoilConfig(c, iterationCap(3000)));
    // Three threads, as the validation cases run, unless BRISVANE_VALIDATION_THREADS says.
    const auto r = test::runSolver(dir.path(), "run.cfg", 0.0,
                                   std::getenv("BRISVANE_VALIDATION_THREADS") ? threads() : 3);
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const History h(dir / "history.csv");
    ASSERT_TRUE(h.allFinite());
    const double cl = h.last("CL"), cd = h.last("CD");

    // Iterations until CL stays within 0.1 % of its final value, and the fall of each residual.
    const auto clColumn = h.index("CL");
    std::size_t settled = 0;
    for (std::size_t k = 0; k < h.rows.size(); ++k)
        if (std::fabs(h.rows[k][clColumn] - cl) > 1e-3 * std::max(std::fabs(cl), 1e-3))
            settled = k + 1;
    double smallestFall = 1e9;
    std::string residuals;
    for (std::size_t col = 0; col < h.names.size(); ++col)
        if (h.names[col].rfind("rms[", 0) == 0) {
            double highest = -1e9;
            for (const auto& row : h.rows)
                highest = std::max(highest, row[col]);
            const double fall = highest - h.rows.back()[col];
            smallestFall = std::min(smallestFall, fall);
            residuals += " " + h.names[col] + " " + fixed(fall, 2);
        }
    std::cout << "NACA 0012 " << c.model << " alpha " << c.alpha << ": CL " << fixed(cl, 5)
              << " (ref " << c.cl << "), CD " << fixed(cd, 5) << " (ref " << c.cd << "), "
              << h.rows.size() << " iterations, CL within 0.1 % from iteration " << settled
              << ", residual falls (orders):" << residuals << ", " << fixed(r.seconds, 0) << " s\n";
    if (c.alpha == 0.0)
        EXPECT_LT(std::fabs(cl), 0.005);
    else
        EXPECT_NEAR(cl, c.cl, 0.02 * c.cl);
    EXPECT_NEAR(cd, c.cd, 0.08 * c.cd);
    if (std::string(c.model) == "SA" && c.alpha == 10.0) {
        EXPECT_LE(settled, 2000u);
        EXPECT_GE(smallestFall, 6.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Naca0012Re6Million, Airfoil,
                         ::testing::Values(AirfoilCase{"SA", 0.0, 0.0, 0.00819},
                                           AirfoilCase{"SA", 10.0, 1.0909, 0.01231},
                                           AirfoilCase{"SA", 15.0, 1.5461, 0.02124},
                                           AirfoilCase{"SST", 0.0, 0.0, 0.00809},
                                           AirfoilCase{"SST", 10.0, 1.0778, 0.01236},
                                           AirfoilCase{"SST", 15.0, 1.5068, 0.02219}),
                         [](const auto& info) {
                             return std::string(info.param.model) + "_alpha" +
                                    std::to_string(static_cast<int>(info.param.alpha));
                         });

// SST at 0 degrees on the demo grid thinned to every 2nd line, with the validation settings.
// Omega spans nine decades here (1e7 beside the wall, 1e-2 in the far wake). Its implicit
// steps were once solved for plain changes: the Krylov solve met its tolerance on the rows
// beside the wall and left the far wake's update anything up to many times omega there, so
// hundreds of far-wake points were cut tenfold per step. Where omega fell low enough, the
// cross-diffusion sink, which grows as 1/omega, drove it on to zero, its residual grew an order
// per step, and on the full grid the run diverged at iteration 241. Along any streamline omega
// can fall no lower than the free stream's own decay, omega_inf / (1 + beta omega_inf x / U).
TEST(AirfoilWake, SstOmegaStaysAboveTheFreeStreamDecay) {
    brisvane::test::ScratchDir dir("brisvane-sst-wake");
    test::writeText((dir / "mesh.su2").string(), test::coarseDemoAirfoilMeshText(2));
    // Iterations 40 to 140 are where the far-wake cuts were most frequent.
    test::writeText((dir / "run.cfg").string(),
                    airfoilConfig(AirfoilCase{"SST", 0.0, 0.0, 0.0}, 46));
    const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, threads());
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const auto omega = test::scalarValues(test::readFile(dir / "flow.vtk"), "Omega");
    ASSERT_FALSE(omega.empty());
    // The free stream of airfoilRunConfig: k = 1.5 (Tu U)^2, omega = k / (0.009 nu), and the
    // grid's far field about 1000 chords long.
    const double k = 1.5 * 0.000516 * 0.000516, nu = 1.6666666666667e-7;
    const double omegaInf = k / (0.009 * nu);
    const double decayed = omegaInf / (1.0 + 0.0828 * omegaInf * 1002.0);
    const double lowest = *std::min_element(omega.begin(), omega.end());
    EXPECT_GT(lowest, 0.5 * decayed) << "decay bound " << decayed;
}

// The sample bodies, meshed by gmsh in a far-field box as the application meshes them, solved
// with each model to the iteration cap.
struct BodyCase {
    const char* name;
    const char* sample;
    const char* model;
};

/// A copy of a sample STL turned from the sample's frame (y up) into the solver's (z up).
void writeTurnedStl(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(data.size(), 84u);
    std::uint32_t count = 0;
    std::memcpy(&count, data.data() + 80, 4);
    ASSERT_EQ(data.size(), 84u + 50u * count);
    for (std::uint32_t f = 0; f < count; ++f)
        for (int v = 0; v < 4; ++v) {
            float xyz[3];
            char* at = data.data() + 84 + 50 * f + 12 * v;
            std::memcpy(xyz, at, 12);
            const float turned[3] = {xyz[0], -xyz[2], xyz[1]};
            std::memcpy(at, turned, 12);
        }
    std::ofstream out(to, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string bodyGeo(double lcMin, double lcMax) {
    return "Geometry.Tolerance = 1e-6;\n"
           "Mesh.MeshSizeExtendFromBoundary = 0;\nMesh.MeshSizeFromPoints = 0;\n"
           "Mesh.MeshSizeFromCurvature = 0;\n"
           "Merge \"body.stl\";\n"
           "ClassifySurfaces{40 * Pi / 180, 1, 1, Pi};\nCreateGeometry;\n"
           "body[] = Surface{:};\n"
           // The far-field box from -6 to 18 in x and +-6 across, built from its corners.
           "p = 1000001;\n"
           "For k In {0:7}\n"
           "  Point(p + k) = {(k % 2 == 0 ? -6 : 18), ((k % 4) < 2 ? -6 : 6), (k < 4 ? -6 : 6)};\n"
           "EndFor\n"
           "Line(p) = {p, p + 1}; Line(p + 1) = {p + 1, p + 3}; Line(p + 2) = {p + 3, p + 2};\n"
           "Line(p + 3) = {p + 2, p}; Line(p + 4) = {p + 4, p + 5}; Line(p + 5) = {p + 5, p + 7};\n"
           "Line(p + 6) = {p + 7, p + 6}; Line(p + 7) = {p + 6, p + 4};\n"
           "Line(p + 8) = {p, p + 4}; Line(p + 9) = {p + 1, p + 5};\n"
           "Line(p + 10) = {p + 3, p + 7}; Line(p + 11) = {p + 2, p + 6};\n"
           "Curve Loop(p) = {p, p + 1, p + 2, p + 3};\n"
           "Curve Loop(p + 1) = {p + 4, p + 5, p + 6, p + 7};\n"
           "Curve Loop(p + 2) = {p, p + 9, -(p + 4), -(p + 8)};\n"
           "Curve Loop(p + 3) = {p + 1, p + 10, -(p + 5), -(p + 9)};\n"
           "Curve Loop(p + 4) = {p + 2, p + 11, -(p + 6), -(p + 10)};\n"
           "Curve Loop(p + 5) = {p + 3, p + 8, -(p + 7), -(p + 11)};\n"
           "For k In {0:5}\n  Plane Surface(p + k) = {p + k};\nEndFor\n"
           "far[] = {p:p + 5};\n"
           "bodyLoop = 1000001; Surface Loop(bodyLoop) = body[];\n"
           "farLoop = 1000002; Surface Loop(farLoop) = far[];\n"
           "Volume(1) = {farLoop, bodyLoop};\n"
           "Physical Surface(\"body\") = body[];\nPhysical Surface(\"farfield\") = far[];\n"
           "Physical Volume(\"fluid\") = {1};\n"
           "Field[1] = Distance;\nField[1].FacesList = {body[]};\n"
           "Field[2] = Threshold;\nField[2].IField = 1;\nField[2].LcMin = " +
           fixed(lcMin, 4) + ";\nField[2].LcMax = " + fixed(lcMax, 4) +
           ";\nField[2].DistMin = 0;\nField[2].DistMax = 8;\n"
           "Background Field = 2;\n"
           "Mesh.Algorithm = 6;\nMesh.Algorithm3D = 10;\n";
}

/// The pressure part of the wall force, integrated over surface_flow.vtk's triangles with Cp
/// linear on each, as a coefficient (per dynamic pressure and reference area), and the wetted
/// area in reference areas.
struct PressurePart {
    std::array<double, 3> force{};
    double wetted = 0.0;
};

PressurePart pressurePart(const fs::path& vtkFile, double refArea) {
    const std::string vtk = test::readFile(vtkFile);
    const auto cp = test::scalarValues(vtk, "Pressure_Coefficient");
    std::istringstream in(vtk);
    in.imbue(std::locale::classic());
    std::string word;
    std::vector<std::array<double, 3>> points;
    PressurePart part;
    while (in >> word) {
        std::size_t n = 0, size = 0;
        if (word == "POINTS") {
            in >> n >> word;
            points.resize(n);
            for (auto& x : points)
                in >> x[0] >> x[1] >> x[2];
        } else if (word == "CELLS") {
            in >> n >> size;
            for (std::size_t c = 0; c < n; ++c) {
                std::size_t count = 0, a = 0, b = 0, d = 0;
                in >> count >> a >> b >> d;
                EXPECT_EQ(count, 3u);
                if (count != 3 || a >= cp.size() || b >= cp.size() || d >= cp.size() ||
                    d >= points.size())
                    return part;
                const auto &p = points[a], &q = points[b], &r = points[d];
                const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
                const double v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
                const double area[3] = {0.5 * (u[1] * v[2] - u[2] * v[1]),
                                        0.5 * (u[2] * v[0] - u[0] * v[2]),
                                        0.5 * (u[0] * v[1] - u[1] * v[0])};
                const double meanCp = (cp[a] + cp[b] + cp[d]) / 3.0;
                for (int k = 0; k < 3; ++k)
                    part.force[k] -= meanCp * area[k] / refArea;
                part.wetted +=
                    std::sqrt(area[0] * area[0] + area[1] * area[1] + area[2] * area[2]) / refArea;
            }
            break;
        }
    }
    return part;
}

class Body : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Body, RunsToTheCapWithPlausibleForces) {
    const BodyCase c = GetParam();
    const bool wing = std::string(c.sample) == "simple_wing";
    brisvane::test::ScratchDir dir("brisvane-body");
    writeTurnedStl(brisvane::test::installRoot() / "share" / "brisvane" / "samples" /
                       (std::string(c.sample) + ".stl"),
                   dir / "body.stl");
    test::writeText((dir / "mesh.geo").string(), bodyGeo(wing ? 0.04 : 0.1, 1.5));
    const auto gmsh = brisvane::test::installRoot() / "libexec" / "brisvane" / "gmsh";
    const std::string command = "cd '" + dir.path().string() + "' && '" + gmsh.string() +
                                "' -3 mesh.geo -format su2 -o mesh.su2 > gmsh.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(dir / "gmsh.log");

    // 30 m/s in air; the wing at 5 degrees.
    const double alpha = wing ? 5.0 * 3.14159265358979323846 / 180.0 : 0.0;
    const int cap = iterationCap(400);
    test::writeText((dir / "run.cfg").string(),
                    "SOLVER= INC_RANS\nKIND_TURB_MODEL= " + std::string(c.model) +
                        "\nINC_DENSITY_INIT= 1.225\nINC_VELOCITY_INIT= ( " +
                        fixed(30.0 * std::cos(alpha)) + ", 0.0, " + fixed(30.0 * std::sin(alpha)) +
                        " )\nVISCOSITY_MODEL= CONSTANT_VISCOSITY\nMU_CONSTANT= 1.7894E-05\n"
                        "ITER= " +
                        std::to_string(cap) +
                        "\nMESH_FILENAME= mesh.su2\nREF_AREA= " + (wing ? "2.0" : "3.14159265") +
                        "\nMARKER_HEATFLUX= ( body, 0.0 )\nMARKER_FAR= ( farfield )\n"
                        "MARKER_PLOTTING= ( body )\nMARKER_MONITORING= ( body )\n"
                        "CFL_NUMBER= 10.0\nCFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, 100.0 )\n"
                        "CONV_FIELD= RMS_PRESSURE\nCONV_RESIDUAL_MINVAL= -12\n"
                        "OUTPUT_FILES= ( SURFACE_PARAVIEW_ASCII )\n");
    const auto r = test::runSolver(dir.path(), "run.cfg", 0.0, threads());
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const History h(dir / "history.csv");
    ASSERT_TRUE(h.allFinite());
    const double cd = h.last("CD"), cl = h.last("CL");
    const auto pressure = pressurePart(dir / "surface_flow.vtk", wing ? 2.0 : 3.14159265);
    const double cdPressure =
        pressure.force[0] * std::cos(alpha) + pressure.force[2] * std::sin(alpha);
    const double cdFriction = cd - cdPressure;
    std::cout << c.name << ": CD " << fixed(cd, 4) << " (pressure " << fixed(cdPressure, 4)
              << ", friction " << fixed(cdFriction, 4) << "), CL " << fixed(cl, 4) << " after "
              << h.rows.size() << " iterations, " << fixed(r.seconds, 0) << " s\n";

    // No wall layers: the first points sit at y+ in the thousands, where the wall's force is
    // its pressure and the law of the wall's shear at those points. The friction then stays
    // under a turbulent flat plate's of the same wetted area (Prandtl's 0.074 Re^-1/5, all of
    // it along the stream). Taken from the wall points' momentum balance it was several times
    // that (wing, SA: 0.140 at this spacing).
    const double reynolds = 1.225 * 30.0 * (wing ? 1.0 : 2.0) / 1.7894e-5;
    EXPECT_GT(cdFriction, 0.0);
    EXPECT_LT(cdFriction, 0.074 * std::pow(reynolds, -0.2) * pressure.wetted);
    if (wing) {
        // Lifting line with Helmbold's correction, aspect ratio 2, a0 = 2 pi: 0.227 at 5 deg.
        // The round trailing edge fixes no rear stagnation point and its lift is set by where
        // the flow leaves it: 0.177, 0.175, 0.172, 0.165 at lcMin 0.04, 0.028, 0.02, 0.014,
        // both models alike (the sharp-edged NACA 0012 meets its reference within 2 %).
        const double slope = 2.0 * 3.14159265358979323846 * 2.0 / (2.0 + std::sqrt(8.0));
        EXPECT_GT(cl, 0.65 * slope * alpha);
        EXPECT_LT(cl, 1.15 * slope * alpha);
        // At least the induced drag of elliptic loading; the round trailing edge's base
        // pressure adds form drag, a few hundredths at most for a 12 % section.
        EXPECT_GT(cdPressure, cl * cl / (3.14159265358979323846 * 2.0));
        EXPECT_LT(cdPressure, 0.05);
    } else {
        // A sphere at Re 4 million: between the supercritical drag (0.1-0.2) and the
        // subcritical (0.47, early laminar separation). The overstated wall shear separates it
        // early too: pressure drag 0.48, 0.39, 0.36 at lcMin 0.1, 0.07, 0.05.
        EXPECT_GT(cdPressure, 0.05);
        EXPECT_LT(cdPressure, 0.5);
        EXPECT_LT(std::fabs(cl), 0.5 * cd);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleBodies, Body,
                         ::testing::Values(BodyCase{"sphere_SA", "sphere", "SA"},
                                           BodyCase{"sphere_SST", "sphere", "SST"},
                                           BodyCase{"wing_SA", "simple_wing", "SA"},
                                           BodyCase{"wing_SST", "simple_wing", "SST"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace brisvane::solver
