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

struct CylinderCase {
    int around = 64, radial = 40;
    double outer = 20.0, first = 0.05, reynolds = 40.0;
    bool muscl = false;
    SlopeLimiter limiter = SlopeLimiter::None;
    int steps = 400;
    bool wallLayer = false; // the faces of wall points' volumes take the law of the wall
};

struct CylinderResult {
    double stagnationCp = 0.0;
    double maxCp = 0.0;
    double maxSpeed = 0.0;
    double drag = 0.0;     // per unit span, D = 1, q = 1/2
    double friction = 0.0; // the drag of the force's part along the wall
};

CylinderResult runCylinder(const CylinderCase& c) {
    Mesh mesh = parseSU2Mesh(test::cylinderOGridText(c.around, c.radial, c.outer, c.first));
    reorderPoints(mesh);
    const DualGrid g = buildDualGrid(mesh);
    IncompressibleOptions o;
    o.fluid.density = 1.0;
    o.fluid.viscosity = 1.0 / c.reynolds;
    o.freeStreamVelocity = Eigen::Vector3d(1.0, 0.0, 0.0);
    o.fluid.betaSquared = 4.1;
    o.muscl = c.muscl;
    o.limiter = c.limiter;
    std::vector<BoundaryKind> kinds(g.patches.size(), BoundaryKind::FarField);
    for (std::size_t p = 0; p < g.patches.size(); ++p)
        if (g.patches[p].name == "cylinder")
            kinds[p] = BoundaryKind::NoSlipWall;
    IncompressibleFlow flow(g, kinds, o);
    std::vector<double> wallDistance(g.pointCount());
    for (std::size_t i = 0; i < g.pointCount(); ++i)
        wallDistance[i] = std::max(0.0, std::hypot(g.coordinates[i].x, g.coordinates[i].y) - 0.5);
    if (c.wallLayer)
        flow.setWallLayer(&wallDistance);
    double cfl = 5.0;
    for (int s = 0; s < c.steps; ++s) {
        flow.step(cfl);
        cfl = std::min(cfl * 1.2, 1000.0);
    }
    CylinderResult out;
    for (const auto& v : flow.state())
        out.maxSpeed = std::max(out.maxSpeed, v.tail<3>().norm());
    const auto& forces = flow.wallForces();
    for (std::size_t s = 0; s < forces.size(); ++s) {
        const Vec3d& x = g.coordinates[forces.point(s)];
        const Eigen::Vector3d radial = Eigen::Vector3d(x.x, x.y, 0.0).normalized();
        out.drag += forces[s].x() / 0.5;
        out.friction += (forces[s] - forces[s].dot(radial) * radial).x() / 0.5;
    }
    double best = 1e9;
    for (std::size_t i = 0; i < g.pointCount(); ++i) {
        if (!flow.wallPoints()[i])
            continue;
        const Vec3d& x = g.coordinates[i];
        const double cp = flow.state()[i](0) / 0.5;
        out.maxCp = std::max(out.maxCp, cp);
        const double d = std::hypot(x.x + 0.5, x.y);
        if (d < best) {
            best = d;
            out.stagnationCp = cp;
        }
    }
    return out;
}

// A cylinder whose wall cells are thin and curved: a linear extrapolation along a wall cell's
// long side reaches a midpoint nearer the wall than either end, and with the steep wall-normal
// gradient of the first steps it overshot to many times the free stream (second order without
// a limiter diverged on prism-layer meshes). Converged, the stagnation pressure on thin wall
// cells stays within a few per cent of the dynamic pressure.
TEST(WallCells, SecondOrderStaysBoundedAndStagnatesAtTheDynamicPressure) {
    struct Case {
        const char* name;
        CylinderCase flow;
        double cpLow, cpHigh;
    };
    const std::vector<Case> cases{
        {"thin wall cells, Re 1000",
         {64, 40, 20.0, 5e-4, 1e3, true, SlopeLimiter::None, 300},
         0.97,
         1.07},
        {"thin wall cells, Re 1e6, first steps",
         {32, 30, 20.0, 1e-5, 1e6, true, SlopeLimiter::None, 20},
         0.9,
         1.1},
        {"thin wall cells, Re 1e6, first steps, limited",
         {32, 30, 20.0, 1e-5, 1e6, true, SlopeLimiter::Venkatakrishnan, 20},
         0.9,
         1.1},
    };
    for (const auto& c : cases) {
        const auto r = runCylinder(c.flow);
        EXPECT_LT(r.maxSpeed, 2.2) << c.name;
        EXPECT_GE(r.stagnationCp, c.cpLow) << c.name;
        EXPECT_LE(r.stagnationCp, c.cpHigh) << c.name;
        EXPECT_LE(r.maxCp, c.cpHigh) << c.name;
    }
}

// A wall point's control volume reaches half a cell into the flow, and so do its faces to the
// neighbouring wall points: the mass that comes in from the point above leaves through them.
// Taken at the edges' midpoints, on the wall, they carried none, and the wall point's pressure
// rose until the dissipation pushed the mass back out: on a first cell of 0.05 D the stagnation
// point read 1.39 times the dynamic pressure, and the drag was 38 % short of its resolved value.
// Refined, the stagnation pressure falls towards the dynamic pressure and the drag settles.
TEST(WallCells, CoarseWallCellsStagnateNearTheDynamicPressureAndConvergeWithRefinement) {
    struct Case {
        double first;
        double cpHigh;
    };
    const std::vector<Case> cases{{0.05, 1.33}, {0.02, 1.13}, {0.005, 1.037}};
    std::vector<CylinderResult> results;
    for (const auto& c : cases) {
        const auto r = runCylinder({64, 40, 20.0, c.first, 1e3, true, SlopeLimiter::None, 200});
        EXPECT_GE(r.stagnationCp, 0.98) << "first cell " << c.first;
        EXPECT_LE(r.stagnationCp, c.cpHigh) << "first cell " << c.first;
        results.push_back(r);
    }
    const double resolved = results.back().drag;
    EXPECT_NEAR(results[1].drag / resolved, 1.0, 0.025);
    EXPECT_NEAR(results[0].drag / resolved, 1.0, 0.33);
}

// A turbulent run's wall cells beyond the viscous sublayer: the face of a wall point's volume
// lies where the law of the wall has nearly reached the velocity of the first point off the
// wall, not half of it as a linear profile says. Taken linear, the mass that enters the wall
// point's volume from above could not leave beside the wall, and the stagnation point read up
// to 1.3 times the dynamic pressure; the law's profile lets it pass.
TEST(WallCells, CoarseTurbulentWallCellsStagnateNearTheDynamicPressure) {
    CylinderCase c{64, 40, 20.0, 0.05, 1e6, true, SlopeLimiter::VanAlbadaEdge, 250};
    const auto linear = runCylinder(c);
    c.wallLayer = true;
    const auto law = runCylinder(c);
    EXPECT_GT(linear.stagnationCp, 1.2); // the fault this case shows
    EXPECT_GE(law.stagnationCp, 0.98);
    EXPECT_LE(law.maxCp, 1.08);
}

// Where the first points off the wall lie in the viscous sublayer (here y+ about 0.1) the wall's
// force stays its control volume's momentum balance: the law of the wall, which takes over
// beyond the sublayer, leaves it as it was. Taken from the law there, the force would move by
// half a per cent.
TEST(WallCells, ResolvedWallLayerKeepsItsControlVolumesForce) {
    CylinderCase c{32, 30, 20.0, 1e-6, 1e6, true, SlopeLimiter::None, 20};
    const auto balance = runCylinder(c);
    c.wallLayer = true;
    const auto law = runCylinder(c);
    EXPECT_GT(balance.friction, 0.0);
    EXPECT_NEAR(law.drag, balance.drag, 1e-6 * balance.drag);
    EXPECT_NEAR(law.friction, balance.friction, 1e-4 * balance.friction);
}

// Where the flow is resolved and smooth the limiter must leave it nearly alone: a laminar
// cylinder at Re 40 with its boundary layer resolved drags within a few per cent of the
// unlimited value. (On meshes that leave the boundary layer to a single cell the limiter acts
// at the wall-adjacent points, as it should, and the drag moves much further.)
TEST(WallCells, LimiterLeavesAResolvedLaminarDragNearlyAlone) {
    CylinderCase c{64, 48, 20.0, 0.01, 40.0, true, SlopeLimiter::None, 200};
    const double unlimited = runCylinder(c).drag;
    c.limiter = SlopeLimiter::Venkatakrishnan;
    const double limited = runCylinder(c).drag;
    EXPECT_GT(unlimited, 1.4);
    EXPECT_LT(unlimited, 1.7);
    EXPECT_NEAR(limited / unlimited, 1.0, 0.025);
}

} // namespace
} // namespace brisvane::solver
