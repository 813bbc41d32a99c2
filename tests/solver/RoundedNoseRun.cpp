#include "RoundedNoseRun.h"

#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "ValidationMeshes.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace brisvane::solver::test {

namespace {

const char* const configuration =
    "SOLVER= INC_RANS\nKIND_TURB_MODEL= SA\n"
    "INC_DENSITY_INIT= 1.225\nINC_VELOCITY_INIT= ( 50, 0, 0 )\n"
    "VISCOSITY_MODEL= CONSTANT_VISCOSITY\nMU_CONSTANT= 1.7894E-05\n"
    "REF_AREA= 1.0\nREF_LENGTH= 1.0\n"
    "MARKER_HEATFLUX= ( body, 0.0 )\nMARKER_FAR= ( farfield )\n"
    "MARKER_PLOTTING= ( body )\nMARKER_MONITORING= ( body )\n"
    "NUM_METHOD_GRAD= WEIGHTED_LEAST_SQUARES\nNUM_METHOD_GRAD_RECON= GREEN_GAUSS\n"
    "CFL_NUMBER= 10.0\nCFL_ADAPT= YES\nCFL_ADAPT_PARAM= ( 0.5, 2.0, 1.0, 1000.0 )\n"
    "CFL_REDUCTION_TURB= 0.1\nCONV_NUM_METHOD_FLOW= FDS\nMUSCL_FLOW= YES\n"
    "SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE\nLINEAR_SOLVER_ITER= 10\n"
    "ITER= 400\nCONV_FIELD= RMS_PRESSURE\nCONV_RESIDUAL_MINVAL= -8\n"
    "MESH_FILENAME= mesh.su2\nOUTPUT_FILES= ( PARAVIEW_ASCII, SURFACE_PARAVIEW_ASCII )\n";

// The point coordinates and the named point fields of a legacy VTK file (vectors as three
// values a point).
struct PointFields {
    std::vector<double> x, y;
    std::vector<double> cp, speed2;
};

PointFields readFlow(const std::string& vtk) {
    std::istringstream in(vtk);
    in.imbue(std::locale::classic());
    PointFields f;
    std::string word;
    while (in >> word) {
        if (word == "POINTS") {
            std::size_t n = 0;
            in >> n >> word;
            f.x.resize(n);
            f.y.resize(n);
            double z = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                in >> f.x[i] >> f.y[i] >> z;
        } else if (word == "VECTORS" && in >> word && word == "Velocity") {
            in >> word; // double
            f.speed2.resize(f.x.size());
            for (auto& s : f.speed2) {
                double u = 0.0, v = 0.0, w = 0.0;
                in >> u >> v >> w;
                s = u * u + v * v + w * w;
            }
        } else if (word == "SCALARS" && in >> word && word == "Pressure_Coefficient") {
            in >> word >> word >> word >> word; // double 1 LOOKUP_TABLE default
            f.cp.resize(f.x.size());
            for (auto& v : f.cp)
                in >> v;
        }
    }
    return f;
}

} // namespace

RoundedNoseResult solveRoundedNose(int perCorner, double wallSpacing) {
    brisvane::test::ScratchDir dir("brisvane-rounded-nose");
    writeText((dir / "mesh.su2").string(),
              roundedNoseOGridText(perCorner, wallSpacing, 30, 0.1, 15.0, 1e-3));
    writeText((dir / "run.cfg").string(), configuration);
    const ProcessResult r = runSolver(dir.path(), "run.cfg", 0.0, 2);
    RoundedNoseResult out;
    if (r.exitStatus != 0)
        return out;
    out.converged = r.output.find("All convergence criteria satisfied.") != std::string::npos;
    const PointFields flow = readFlow(readFile(dir / "flow.vtk"));
    const PointFields wall = readFlow(readFile(dir / "surface_flow.vtk"));
    out.stagnationCp = *std::max_element(wall.cp.begin(), wall.cp.end());
    out.noseExcess = -1e9;
    const double speed2 = 50.0 * 50.0;
    for (std::size_t i = 0; i < flow.x.size(); ++i) {
        if (flow.x[i] >= 0.0 || flow.speed2[i] == 0.0)
            continue;
        const double excess = flow.cp[i] + flow.speed2[i] / speed2 - 1.0;
        if (excess > out.noseExcess) {
            out.noseExcess = excess;
            out.x = flow.x[i];
            out.y = flow.y[i];
        }
    }
    return out;
}

} // namespace brisvane::solver::test
