#include "solver/numerics/ConvectiveFlux.h"

#include <cmath>
#include <gtest/gtest.h>

namespace brisvane::solver {
namespace {

struct FluxCase {
    State v;
    Eigen::Vector3d n;
};

std::vector<FluxCase> cases() {
    return {
        {State(0.0, 1.0, 0.0, 0.0), {1.0, 0.0, 0.0}},
        {State(3.5, -2.0, 0.5, 1.0), {0.2, -0.7, 0.4}},
        {State(-1.2, 0.0, 0.0, 0.0), {0.0, 0.0, 2.5}},     // fluid at rest
        {State(0.4, 0.3, -0.2, 0.0), {-1.0, 3.0, 0.0}},    // 2-D state and normal
        {State(10.0, 50.0, 1.0, -4.0), {0.0, 1e-3, 1e-3}}, // tangential flow
    };
}

IncompressibleFluid fluid() {
    return {1.225, 1.8e-5, 4.1 * 2500.0};
}

TEST(ConvectiveFlux, EqualStatesGiveThePhysicalFlux) {
    for (const auto& c : cases()) {
        const auto f = upwindFlux(c.v, c.v, c.n, fluid(), true);
        const State exact = physicalFlux(c.v, c.n, fluid());
        EXPECT_LT((f.flux - exact).norm(), 1e-12 * (1.0 + exact.norm()));
        // With equal states the two Jacobians add up to the physical one.
        const Block a = physicalFluxJacobian(c.v, c.n, fluid());
        EXPECT_LT((f.jacobianLeft + f.jacobianRight - a).norm(), 1e-9 * (1.0 + a.norm()));
    }
}

TEST(ConvectiveFlux, PhysicalFluxHasTheExpectedTerms) {
    const State v(2.0, 1.0, 2.0, 3.0);
    const Eigen::Vector3d n(0.0, 0.0, 2.0);
    const State f = physicalFlux(v, n, {2.0, 1.0, 1.0});
    // mass: rho Un = 2 * 6; momentum: rho u Un + p n.
    EXPECT_DOUBLE_EQ(f(0), 12.0);
    EXPECT_DOUBLE_EQ(f(1), 12.0);
    EXPECT_DOUBLE_EQ(f(2), 24.0);
    EXPECT_DOUBLE_EQ(f(3), 36.0 + 4.0);
}

TEST(ConvectiveFlux, IsConservativeAndUpwind) {
    const State l(1.0, 3.0, 0.2, -0.1), r(0.5, 2.5, 0.1, 0.3);
    for (const auto& c : cases()) {
        const auto forward = upwindFlux(l, r, c.n, fluid(), false);
        const auto backward = upwindFlux(r, l, -c.n, fluid(), false);
        // The flux leaving one side enters the other.
        EXPECT_LT((forward.flux + backward.flux).norm(), 1e-9 * (1.0 + forward.flux.norm()));
    }
    // Dissipation removes energy of the jump: (R-L)^T Gamma^-1 ... is positive, i.e. the
    // upwind flux lies on the far side of the central flux from the jump.
    const Eigen::Vector3d n(1.0, 0.0, 0.0);
    const auto f = upwindFlux(l, r, n, fluid(), true);
    const State central = 0.5 * (physicalFlux(l, n, fluid()) + physicalFlux(r, n, fluid()));
    const Block dissipation =
        f.jacobianLeft - f.jacobianRight -
        0.5 * (physicalFluxJacobian(l, n, fluid()) - physicalFluxJacobian(r, n, fluid()));
    const Eigen::EigenSolver<Block> eig(dissipation * timePreconditioner(fluid()).inverse());
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(eig.eigenvalues()(k).real(), -1e-9) << "dissipation must not amplify";
    EXPECT_GT((f.flux - central).norm(), 0.0);
}

// Scaled with the local speed, the dissipation of a pressure jump (over rho c) and of a normal
// velocity jump (times rho c) must take one sound speed c, or the splitting is no longer upwind:
// with the free stream's c in the mass and the local one in the momentum, a stagnation point's
// pressure cycled at second order. Above the free stream's speed c stays the free stream's:
// grown over a suction peak, it held an airfoil's residuals 4 orders above convergence.
TEST(ConvectiveFlux, LocalSoundSpeedIsOneForPressureAndVelocityJumps) {
    IncompressibleFluid f{1.2, 1.8e-5, 4.1 * 2500.0};
    f.freeStreamSpeedSquared = 2500.0;
    const Eigen::Vector3d n(2.0, 0.0, 0.0); // the flow runs along the face
    const double area = 2.0, jump = 1e-3;
    struct Case {
        double speed;   // of the flow along the face, in free-stream speeds
        double soundOf; // the sound speed expected, in the free stream's
    };
    for (const Case c :
         {Case{0.0, 0.3}, Case{0.2, 0.3138}, Case{0.5, 0.5155}, Case{1.0, 1.0}, Case{1.8, 1.0}}) {
        SCOPED_TRACE(c.speed);
        const State at(0.0, 0.0, 50.0 * c.speed, 0.0);
        const auto dissipated = [&](const State& d) {
            const State l = at - d, r = at + d;
            const State central = 0.5 * (physicalFlux(l, n, f) + physicalFlux(r, n, f));
            return State((central - upwindFlux(l, r, n, f, false).flux) / jump);
        };
        const double ofPressure = dissipated(State(jump, 0.0, 0.0, 0.0))(0);
        const double ofVelocity = dissipated(State(0.0, jump, 0.0, 0.0))(1);
        const double sound = c.soundOf * std::sqrt(f.betaSquared);
        EXPECT_NEAR(ofPressure, area / sound, 1e-3 * area / sound);
        EXPECT_NEAR(ofVelocity, area * f.density * sound, 1e-3 * area * f.density * sound);
    }
}

TEST(ConvectiveFlux, SpectralRadiusIsTheFastestWave) {
    const State v(0.0, 3.0, 4.0, 0.0);
    const Eigen::Vector3d n(0.0, 2.0, 0.0); // Un = 4, area 2
    IncompressibleFluid f{1.0, 1.0, 9.0};
    const auto out = upwindFlux(v, v, n, f, false);
    EXPECT_NEAR(out.spectralRadius, (4.0 + 5.0) * 2.0, 1e-12);
}

} // namespace
} // namespace brisvane::solver
