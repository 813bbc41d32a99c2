// The NACA 0012 C-grid of the demo mesh with only every 8th grid line (113 x 33 points): small
// enough for CI, yet it keeps the thin wall layers, the sharp trailing edge and the wake cut
// that made the SA runs stall at 10 degrees.
#include "AirfoilCase.h"
#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brisvane::solver {
namespace {

namespace fs = std::filesystem;

/// Each history column by name, as numbers.
struct History {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;

    explicit History(const std::string& text) {
        const auto all = test::lines(text);
        for (auto name : test::split(all.at(0)))
            names.push_back(name.substr(1, name.size() - 2));
        for (std::size_t k = 1; k < all.size(); ++k) {
            std::vector<double> row;
            for (const auto& field : test::split(all[k])) {
                double v = 0.0;
                std::from_chars(field.data(), field.data() + field.size(), v);
                row.push_back(v);
            }
            rows.push_back(row);
        }
    }
    std::vector<double> column(const std::string& name) const {
        const auto at =
            static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        std::vector<double> out;
        for (const auto& row : rows)
            out.push_back(at < row.size() ? row[at] : NAN);
        return out;
    }
    /// How far a log10 residual fell from its highest to its last value.
    double fall(const std::string& name) const {
        const auto v = column(name);
        return *std::max_element(v.begin(), v.end()) - v.back();
    }
};

/// SA on the demo mesh with every `step`-th grid line; the solver uses `threads` (the mesh's
/// 2,000 points per thread allowing).
History runAirfoil(const std::string& numerics, int iterations, double alphaDegrees = 10.0,
                   int step = 8, int threads = 1) {
    brisvane::test::ScratchDir dir("brisvane-airfoil");
    test::writeText((dir / "mesh.su2").string(), test::coarseDemoAirfoilMeshText(step));
    test::writeText((dir / "run.cfg").string(),
                    test::airfoilRunConfig("SA", alphaDegrees, iterations,
                                           "LINEAR_SOLVER_ITER= 10\n" + numerics));
    const auto r = solver::test::runSolver(dir.path(), "run.cfg", 0.0, threads);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    return History(solver::test::readFile(dir / "history.csv"));
}

// First order, so that nothing but the implicit iteration can stall: the SA update used to
// overshoot where its source's slope was underestimated, nu~ flipped between two levels at
// alternate points near the wall and the mean flow with it (rms[P] stuck 4 orders down).
TEST(AirfoilConvergence, SaResidualsFallToTheConvergenceLevelAtFirstOrder) {
    const History h = runAirfoil("MUSCL_FLOW= NO\n", 250);
    ASSERT_FALSE(h.rows.empty());
    EXPECT_LT(h.column("rms[P]").back(), -12.0) << "stopped after " << h.rows.size();
    EXPECT_GT(h.fall("rms[P]"), 8.0);
    EXPECT_GT(h.fall("rms[U]"), 6.0);
    EXPECT_GT(h.fall("rms[nu]"), 4.5);
    EXPECT_LT(h.rows.size(), 200u);
}

// At zero incidence the wake lies on the C-grid's wake cut, in cells that the wall clustering
// makes tens of thousands of times longer than thick far downstream. With local time steps set
// across those cells the far wake crept on for thousands of iterations (rms[P] only 8 orders
// down after 300, still drifting); lengthened there, it converges like the 10-degree case.
TEST(AirfoilConvergence, SaWakeOnTheCutConvergesAtZeroIncidence) {
    const History h = runAirfoil("MUSCL_FLOW= NO\n", 250, 0.0);
    ASSERT_FALSE(h.rows.empty());
    EXPECT_LT(h.column("rms[P]").back(), -12.0) << "stopped after " << h.rows.size();
    EXPECT_GT(h.fall("rms[U]"), 6.0);
    EXPECT_GT(h.fall("rms[nu]"), 4.5);
    EXPECT_LT(h.rows.size(), 220u);
    EXPECT_LT(std::fabs(h.column("CL").back()), 1e-5);
}

// The threaded preconditioner factorises each thread's part of the mesh alone. Its parts used to
// be cut across the longest extent at the median point, which on this symmetric C-grid is the
// wake cut: the cut dropped the couplings across the wake's thin cells, and at 2 threads the
// run stalled 7 orders down (rms[P] -7.2 after 400 iterations on the 225 x 65 copy) while one
// thread converged. The parts are now cut across the wake, and the thread count leaves the
// converged forces alone.
TEST(AirfoilConvergence, SaWakeOnTheCutConvergesWithTwoThreadParts) {
    const History one = runAirfoil("MUSCL_FLOW= NO\n", 300, 0.0, 4, 1);
    const History two = runAirfoil("MUSCL_FLOW= NO\n", 300, 0.0, 4, 2);
    ASSERT_FALSE(one.rows.empty());
    ASSERT_FALSE(two.rows.empty());
    for (const History* h : {&one, &two}) {
        EXPECT_LT(h->column("rms[P]").back(), -12.0) << "stopped after " << h->rows.size();
        EXPECT_GT(h->fall("rms[U]"), 6.0);
        EXPECT_LT(h->rows.size(), 260u);
        EXPECT_LT(std::fabs(h->column("CL").back()), 1e-6);
    }
    const double cd = one.column("CD").back();
    EXPECT_NEAR(two.column("CD").back(), cd, 1e-6 * cd);
}

// Second order at zero incidence on the 225 x 65 copy, with the validation's smooth edge
// limiter. At the nose the flow stands still, and across the first layers beside the wall it
// turns from towards the wall to away from it: the normal velocity through those faces changes
// sign. With the dissipation of the convected waves taken as |Un|, its upwind side flipped
// from step to step there and the residuals cycled for good (rms[P] between -6.8 and -7.0
// over 2,000 iterations, the drag wandering in its fifth digit).
TEST(AirfoilConvergence, SecondOrderConvergesAtTheNoseOfACoarseGrid) {
    const History h = runAirfoil("SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE\n", 200, 0.0, 4, 1);
    ASSERT_FALSE(h.rows.empty());
    EXPECT_LT(h.column("rms[P]").back(), -12.0) << "stopped after " << h.rows.size();
    EXPECT_GT(h.fall("rms[U]"), 6.0);
    EXPECT_LT(h.rows.size(), 200u);
    EXPECT_LT(std::fabs(h.column("CL").back()), 1e-6);
}

// Second order across the sharp trailing edge: unlimited, the reconstruction made a reversed
// jet there and the run ran away (CD negative, CL several times too large); the edge limiter
// keeps it physical and lets it settle.
TEST(AirfoilConvergence, VanAlbadaEdgeLimiterKeepsTheTrailingEdgeSound) {
    const History h = runAirfoil("SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE\n", 200);
    ASSERT_EQ(h.rows.size(), 200u);
    const auto cl = h.column("CL"), cd = h.column("CD");
    EXPECT_GT(cl.back(), 0.95);
    EXPECT_LT(cl.back(), 1.10);
    EXPECT_GT(cd.back(), 0.015);
    EXPECT_LT(cd.back(), 0.04);
    // Settled: the last hundred iterations stay within 0.2 % of the final lift.
    for (std::size_t k = 100; k < cl.size(); ++k)
        EXPECT_NEAR(cl[k], cl.back(), 2e-3 * cl.back()) << "iteration " << k;
    EXPECT_GT(h.fall("rms[P]"), 1.5);
    EXPECT_GT(h.fall("rms[nu]"), 1.5);
}

} // namespace
} // namespace brisvane::solver
