#pragma once

#include "solver/driver/RunSettings.h"
#include "solver/linear_algebra/BlockSparseMatrix.h"
#include "solver/linear_algebra/DiagonalIlu.h"
#include "solver/linear_algebra/Gmres.h"
#include "solver/mesh/DualGrid.h"
#include "solver/models/FaceValueGradients.h"
#include "solver/models/TurbulentWallLayer.h"
#include "solver/models/WallPointVectors.h"
#include "solver/numerics/FlowState.h"
#include "solver/numerics/Gradients.h"
#include "solver/numerics/WallFaceReconstruction.h"

#include <memory>
#include <vector>

namespace brisvane::solver {

/// The options the incompressible solver takes, filled once from the run's settings.
struct IncompressibleOptions {
    IncompressibleFluid fluid;
    Eigen::Vector3d freeStreamVelocity = Eigen::Vector3d::Zero();
    bool muscl = true;
    SlopeLimiter limiter = SlopeLimiter::None;
    /// The gradients that extrapolate face values; weighted least squares are the ones the
    /// viscous fluxes take too.
    ReconstructionGradients reconstruction = ReconstructionGradients::WeightedLeastSquares;
    double limiterCoefficient = 0.05;
    int linearIterations = 20;
    double linearTolerance = 0.05;
};

IncompressibleOptions incompressibleOptions(const RunSettings& settings);

/// The flow's first-order Jacobian: its off-diagonal blocks, two per edge and nine tenths of
/// the matrix, in bfloat16. It only steers the update (the residual is exact in double), and
/// GMRES needs as many iterations with it as with single precision.
using FlowJacobian = BasicBlockSparseMatrix<4, BFloat16>;

/// What one pseudo-time step did.
struct StepReport {
    State rmsResidual; // before the update, per equation
    LinearSolveResult linear;
    bool accepted = true; // false: the update was not finite and was thrown away
};

/// Steady incompressible laminar flow by artificial compressibility: vertex-centred finite
/// volumes on the median dual, FDS upwind convection with MUSCL, corrected-gradient viscous
/// fluxes, and backward-Euler pseudo-time steps with local time steps, solved by GMRES with
/// diagonal ILU on the first-order Jacobian.
class IncompressibleFlow {
public:
    IncompressibleFlow(const DualGrid& grid, std::vector<BoundaryKind> patchKinds,
                       IncompressibleOptions options);

    /// Residual R(V) of every point (the flux balance, positive outwards); with jacobian also
    /// the first-order Jacobian and the spectral radii for the time step.
    void computeResidual(bool jacobian);
    /// First half of a pseudo-time step: residual, Jacobian and gradients of the current state.
    /// Returns the RMS residual of each equation.
    State assemble();
    /// Second half: solve the implicit system at the given CFL number and update the state.
    StepReport advance(double cfl);
    /// Both halves.
    StepReport step(double cfl) {
        assemble();
        return advance(cfl);
    }

    const std::vector<State>& state() const { return state_; }
    std::vector<State>& state() { return state_; }
    /// The residual of the last computeResidual; advance gives its memory up.
    const std::vector<State>& residual() const { return residual_; }
    const std::vector<StateGradient>& gradients() const { return gradients_; }
    const LeastSquaresGradients& gradientOperator() const { return leastSquares_; }
    const State& freeStream() const { return freeStream_; }
    const IncompressibleOptions& options() const { return options_; }
    const std::vector<std::uint8_t>& wallPoints() const { return isWall_; }
    /// Force of the fluid on the wall piece of each no-slip point, from the last
    /// computeResidual: its control volume's momentum balance; in turbulent runs, where the
    /// first points off the wall lie beyond the viscous sublayer, the wall's pressure and the
    /// law of the wall's shear instead (see wallLawShare).
    const WallPointVectors& wallForces() const { return wallForce_; }
    /// The Jacobian dR/dV of the last computeResidual(true), before time terms are added.
    const FlowJacobian& jacobian() const { return jacobian_; }
    /// The eddy viscosity mu_t of every point, added to the laminar viscosity in the viscous
    /// fluxes; null for laminar flow. The vector must outlive its use.
    void setEddyViscosity(const std::vector<double>* eddyViscosity) {
        eddyViscosity_ = eddyViscosity;
    }
    /// Turbulent runs: the wall distance of every point. The viscosity between a wall point and
    /// a point off the wall then carries no more than the law of the wall's shear (see
    /// wallLayerViscosity), so that wall cells coarser than the viscous sublayer do not take
    /// the shear of the mean of their ends' eddy viscosities. The vector must outlive its use.
    /// The faces of wall points' volumes then also take the law of the wall's velocity profile
    /// (see wallLayerFaceVelocity), and the wall's force its shear (see wallForces).
    void setWallLayer(const std::vector<double>* wallDistance);
    /// The shear the wall takes, for skin friction and y+: the viscous fluxes out of each wall
    /// point's volume, or where wallForces takes the law of the wall, the law's shear.
    const WallPointVectors& wallShear() const { return wallShear_; }
    /// Factors that lengthen each point's local time step (see timeStepScale), each taken
    /// at most `largest`; null for none. The vector must outlive its use.
    void setTimeStepScale(const std::vector<float>* scale, double largest) {
        timeStepScale_ = scale;
        largestTimeStepScale_ = largest;
    }
    /// Sets every point to the free stream, walls at rest.
    void initialise();
    /// Gradients of the current state (for outputs).
    void updateGradients();

private:
    void addBoundaryFluxes(bool jacobian);
    void applyWallConditions(bool jacobian);
    double edgeViscosity(std::size_t i, std::size_t j) const;
    State rms() const;

    const DualGrid& grid_;
    std::vector<BoundaryKind> patchKinds_;
    IncompressibleOptions options_;
    State freeStream_;
    LeastSquaresGradients leastSquares_;
    FaceValueGradients reconstruction_;

    std::vector<State> state_;
    std::vector<State> residual_;
    std::vector<StateGradient> gradients_;
    std::vector<StateGradient> reconstructionGradients_;
    std::vector<State> limiters_;
    std::vector<State> edgeFlux_;
    Eigen::VectorXd edgeRadius_; // not zeroed when sized, unlike a std::vector
    std::vector<double> radius_;
    std::vector<std::uint8_t> isWall_;
    const std::vector<double>* eddyViscosity_ = nullptr;
    const std::vector<float>* timeStepScale_ = nullptr;
    double largestTimeStepScale_ = 1.0;
    WallPointVectors wallForce_;
    WallPointVectors wallPressure_;
    WallPointVectors wallShear_;
    TurbulentWallLayer wallLayer_; // turbulent runs: see setWallLayer
    State lastRms_ = State::Zero();

    FlowJacobian jacobian_;
    BasicDiagonalIlu<4, BFloat16> preconditioner_;
    FlowJacobian::Vector update_; // in advance: the right-hand side, then the update
};

} // namespace brisvane::solver
