#include "ValidationMeshes.h"
#include "solver/mesh/DualGrid.h"
#include "solver/mesh/PointOrdering.h"
#include "solver/mesh/SU2MeshReader.h"
#include "solver/models/IncompressibleFlow.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace brisvane::solver {
namespace {

// The largest wall Cp of a 12 % thick ellipse in a laminar flow at Re 1e5 on thin wall cells,
// its leading edge turning by `turn` degrees from one wall point to the next.
double stagnationCp(double turn, bool localDissipation) {
    const double a = 0.5, b = 0.06;
    const int around = static_cast<int>(std::lround(360.0 * a / (b * turn)));
    Mesh mesh = parseSU2Mesh(test::ellipseOGridText(around, 48, a, b, 15.0, 2e-5));
    reorderPoints(mesh);
    const DualGrid g = buildDualGrid(mesh);
    IncompressibleOptions o;
    o.fluid.density = 1.0;
    o.fluid.viscosity = 1e-5;
    o.freeStreamVelocity = Eigen::Vector3d(1.0, 0.0, 0.0);
    o.fluid.betaSquared = 4.1;
    if (localDissipation)
        o.fluid.freeStreamSpeedSquared = 1.0;
    o.muscl = true;
    o.limiter = SlopeLimiter::VanAlbadaEdge;
    o.reconstruction = ReconstructionGradients::LeastSquares;
    std::vector<BoundaryKind> kinds(g.patches.size(), BoundaryKind::FarField);
    for (std::size_t p = 0; p < g.patches.size(); ++p)
        if (g.patches[p].name == "body")
            kinds[p] = BoundaryKind::NoSlipWall;
    IncompressibleFlow flow(g, kinds, o);
    double cfl = 10.0;
    for (int s = 0; s < 120; ++s) {
        flow.step(cfl);
        cfl = std::min(cfl * 1.5, 1000.0);
    }
    double cp = -1e9;
    for (std::size_t i = 0; i < g.pointCount(); ++i)
        if (flow.wallPoints()[i])
            cp = std::max(cp, flow.state()[i](0) / 0.5);
    return cp;
}

// A coarse leading edge: the velocity turns by tens of degrees from one cell to the next, and
// the dissipation's part in the normal momentum, rho c (jump) / 2, acted as an extra pressure
// that grew with the free stream's artificial sound speed c: the stagnation point read 1.13
// times the dynamic pressure at 23 degrees per cell. Scaled with the local speed it is about
// half that; at 8 degrees per cell the stagnation pressure holds within 3 %.
TEST(StagnationPressure, CoarseLeadingEdgeStaysNearTheDynamicPressure) {
    const double coarseFree = stagnationCp(23.0, false);
    const double coarseLocal = stagnationCp(23.0, true);
    EXPECT_GT(coarseFree, 1.08); // the fault this case shows
    EXPECT_GE(coarseLocal, 0.97);
    EXPECT_LT(coarseLocal - 1.0, 0.65 * (coarseFree - 1.0))
        << "free stream's " << coarseFree << ", local " << coarseLocal;
    const double fine = stagnationCp(8.0, true);
    EXPECT_GE(fine, 0.97);
    EXPECT_LE(fine, 1.03);
}

} // namespace
} // namespace brisvane::solver
