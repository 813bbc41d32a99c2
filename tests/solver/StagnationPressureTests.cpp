#include "ValidationMeshes.h"
#include "solver/mesh/DualGrid.h"
#include "solver/mesh/PointOrdering.h"
#include "solver/mesh/SU2MeshReader.h"
#include "solver/models/IncompressibleFlow.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace brisvane::solver {
namespace {

// A 12 % thick ellipse in a laminar flow at Re 1e5 on thin wall cells, its leading edge
// turning by `turn` degrees from one wall point to the next, after `steps` implicit steps.
// The flow keeps a reference to its grid: both live on the heap, so moving the pair keeps it.
struct EllipseFlow {
    std::unique_ptr<DualGrid> grid;
    std::unique_ptr<IncompressibleFlow> flow;
};

EllipseFlow solvedEllipse(double turn, bool localDissipation, ReconstructionGradients gradients,
                          int steps) {
    const double a = 0.5, b = 0.06;
    const int around = static_cast<int>(std::lround(360.0 * a / (b * turn)));
    Mesh mesh = parseSU2Mesh(test::ellipseOGridText(around, 48, a, b, 15.0, 2e-5));
    reorderPoints(mesh);
    EllipseFlow out{std::make_unique<DualGrid>(buildDualGrid(mesh)), nullptr};
    const DualGrid& g = *out.grid;
    IncompressibleOptions o;
    o.fluid.density = 1.0;
    o.fluid.viscosity = 1e-5;
    o.freeStreamVelocity = Eigen::Vector3d(1.0, 0.0, 0.0);
    o.fluid.betaSquared = 4.1;
    if (localDissipation)
        o.fluid.freeStreamSpeedSquared = 1.0;
    o.muscl = true;
    o.limiter = SlopeLimiter::VanAlbadaEdge;
    o.reconstruction = gradients;
    std::vector<BoundaryKind> kinds(g.patches.size(), BoundaryKind::FarField);
    for (std::size_t p = 0; p < g.patches.size(); ++p)
        if (g.patches[p].name == "body")
            kinds[p] = BoundaryKind::NoSlipWall;
    out.flow = std::make_unique<IncompressibleFlow>(g, kinds, o);
    double cfl = 10.0;
    for (int s = 0; s < steps; ++s) {
        out.flow->step(cfl);
        cfl = std::min(cfl * 1.5, 1000.0);
    }
    return out;
}

// The largest wall Cp of the ellipse.
double stagnationCp(double turn, bool localDissipation) {
    const EllipseFlow e =
        solvedEllipse(turn, localDissipation, ReconstructionGradients::LeastSquares, 120);
    double cp = -1e9;
    for (std::size_t i = 0; i < e.grid->pointCount(); ++i)
        if (e.flow->wallPoints()[i])
            cp = std::max(cp, e.flow->state()[i](0) / 0.5);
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

// Ahead of the thickest section the flow only speeds up over the curved wall, and its total
// pressure cannot rise above the free stream's. The slope limiter's epsilon for the velocity, a
// ten-thousandth of the free stream's speed, flattened the face values wherever a component has
// a smooth extremum there, as the flow turns, and the first-order jumps it left in the
// dissipation put the total pressure up to 0.037 of the dynamic pressure above the free
// stream's at 12 degrees per cell.
TEST(StagnationPressure, TotalPressureAheadOfTheThickestSectionStaysBounded) {
    const EllipseFlow e = solvedEllipse(12.0, true, ReconstructionGradients::GreenGauss, 200);
    double excess = -1e9;
    for (std::size_t i = 0; i < e.grid->pointCount(); ++i) {
        if (e.flow->wallPoints()[i] || e.grid->coordinates[i].x >= 0.0)
            continue;
        const State& v = e.flow->state()[i];
        excess = std::max(excess, v(0) / 0.5 + v.tail<3>().squaredNorm() - 1.0);
    }
    EXPECT_LT(excess, 0.025);
}

} // namespace
} // namespace brisvane::solver
