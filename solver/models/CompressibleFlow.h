#pragma once

#include "solver/driver/RunSettings.h"
#include "solver/linear_algebra/Gmres.h"
#include "solver/mesh/DualGrid.h"
#include "solver/models/FaceValueGradients.h"
#include "solver/models/TurbulentWallLayer.h"
#include "solver/models/WallPointVectors.h"
#include "solver/numerics/CompressibleState.h"
#include "solver/numerics/Gradients.h"

#include <memory>
#include <utility>
#include <vector>

namespace brisvane::solver {

/// The free stream and the gas of a compressible run.
struct CompressibleOptions {
    PerfectGas gas;
    double viscosity = 1.8e-5; // constant, or Sutherland's reference value
    /// Sutherland's law mu = viscosity (T/T_ref)^1.5 (T_ref + S)/(T + S) when set.
    bool sutherland = false;
    double sutherlandTemperature = 273.15; // T_ref, K
    double sutherlandConstant = 110.4;     // S, K
    double prandtl = 0.72;
    double turbulentPrandtl = 0.9;
    double freeStreamDensity = 1.225;
    Eigen::Vector3d freeStreamVelocity = Eigen::Vector3d::Zero();
    double freeStreamPressure = 101325.0;
    /// Weiss–Smith low-Mach preconditioning of the interior flux and of the pseudo-time steps,
    /// with the reference speed at least sqrt(referenceFactor) times the free-stream speed (the
    /// incompressible solver's artificial sound speed, so both dissipate alike at low Mach), but
    /// that floor at most half the free stream's speed of sound, so that the slow regions of
    /// fast flows (stagnation behind a shock) keep their preconditioning.
    bool preconditioning = true;
    double referenceFactor = 4.1;
    bool muscl = true;
    /// The gradients that extrapolate face values; the viscous fluxes take weighted least
    /// squares whatever this says.
    ReconstructionGradients reconstruction = ReconstructionGradients::WeightedLeastSquares;
    SlopeLimiter limiter = SlopeLimiter::None;
    double limiterCoefficient = 0.05;
    /// The limiter acts in full where the pressure jumps by this fraction between neighbours
    /// (captured shocks) and fades out with the square of the jump below it, so that it leaves
    /// smooth low-speed flow, its boundary layers and suction peaks, at second order.
    double shockPressureJump = 0.1;
    int linearIterations = 20;
    double linearTolerance = 0.05;
};

/// What one compressible pseudo-time step did.
struct CompressibleStepReport {
    LinearSolveResult linear;
    bool accepted = true; // false: the update was not finite and was thrown away
};

/// Steady compressible laminar or Reynolds-averaged flow, vertex-centred finite volumes on the
/// median dual: Roe convection (MUSCL on the primitive variables), corrected-gradient viscous
/// fluxes with heat conduction, upwinding against the free stream at the far field and an adiabatic
/// no-slip wall held at rest. Backward-Euler pseudo-time steps with local time steps, solved by
/// GMRES with diagonal ILU on an approximate first-order Jacobian.
class CompressibleFlow {
public:
    CompressibleFlow(const DualGrid& grid, std::vector<BoundaryKind> patchKinds,
                     CompressibleOptions options);

    /// Residual R(U) of every point (the flux balance, positive outwards), the spectral radii
    /// for the local time step and the force of the fluid on each wall point; with jacobian
    /// also the approximate Jacobian.
    void computeResidual(bool jacobian = false);
    /// One implicit pseudo-time step at the given CFL number from the last computeResidual(true).
    CompressibleStepReport advance(double cfl);

    /// Sets every point to the free stream, walls at rest.
    void initialise();

    /// The eddy viscosity mu_t (Pa s) of every point, added to the laminar viscosity in the
    /// stress and, over the turbulent Prandtl number, in the heat flux; null for laminar flow.
    /// The vector must stay alive while the flow is computed.
    void setEddyViscosity(const std::vector<double>* eddyViscosity) {
        eddyViscosity_ = eddyViscosity;
    }

    /// Factors that lengthen each point's local time step (see timeStepScale), each taken at
    /// most `largest`; null for none. The vector must outlive its use.
    void setTimeStepScale(const std::vector<float>* scale, double largest) {
        timeStepScale_ = scale;
        largestTimeStepScale_ = largest;
    }

    /// Turbulent runs: the wall distance of every point. The wall layer is then taken from the
    /// law of the wall where the first points off the wall lie beyond the viscous sublayer, as
    /// the incompressible model takes it (see TurbulentWallLayer): the viscosity and heat
    /// conduction across the gap to the wall, the velocity on the faces beside the wall, the
    /// wall's force and shear. The vector must outlive its use.
    /// With Green-Gauss face values, these then also follow the wall's layers.
    void setWallLayer(const std::vector<double>* wallDistance);

    /// Laminar viscosity of a temperature.
    double laminarViscosity(double temperature) const;

    const std::vector<ConservativeState>& state() const { return state_; }
    std::vector<ConservativeState>& state() { return state_; }
    const std::vector<ConservativeState>& residual() const { return residual_; }
    const std::vector<double>& spectralRadius() const { return radius_; }
    /// Force of the fluid on the wall piece of each no-slip point: its control volume's
    /// momentum balance, or its pressure and the law of the wall's shear (see setWallLayer).
    const WallPointVectors& wallForces() const { return wallForce_; }
    /// The shear the wall takes, for skin friction and y+: the viscous fluxes out of each wall
    /// point's volume, or where the wall's force takes the law of the wall, the law's shear.
    const WallPointVectors& wallShear() const { return wallShear_; }
    const std::vector<std::uint8_t>& wallPoints() const { return isWall_; }
    const ConservativeState& freeStream() const { return freeStream_; }
    /// The smallest squared reference speed of the preconditioning, m²/s².
    double referenceFloor() const { return referenceFloor_; }
    /// (T, u, v, w) of every point and its gradients, as of the last computeResidual.
    const std::vector<State>& temperatureVelocity() const { return thermal_; }
    const std::vector<StateGradient>& temperatureVelocityGradients() const {
        return thermalGradients_;
    }

private:
    void addBoundaryFluxes(bool jacobian);
    /// An edge's laminar and eddy viscosity, the eddy part bounded across the gap to the wall.
    std::pair<double, double> edgeViscosity(std::size_t i, std::size_t j) const;
    double kinematicViscosity(std::size_t i) const { return laminar_[i] / state_[i](0); }
    void releaseLimitersAwayFromShocks();
    void findDippingEdges();

    const DualGrid& grid_;
    std::vector<BoundaryKind> patchKinds_;
    CompressibleOptions options_;
    ConservativeState freeStream_;
    double referenceFloor_ = 0.0; // smallest Ur², m²/s²
    LeastSquaresGradients leastSquares_;
    FaceValueGradients reconstruction_;

    std::vector<ConservativeState> state_;
    std::vector<ConservativeState> residual_;
    const std::vector<double>* eddyViscosity_ = nullptr;
    const std::vector<float>* timeStepScale_ = nullptr;
    double largestTimeStepScale_ = 1.0;
    std::vector<double> laminar_; // mu of each point
    std::vector<State> thermal_;  // (T, u, v, w): viscous fluxes and reconstruction
    std::vector<StateGradient> thermalGradients_;
    std::vector<StateGradient>
        thermalSlopes_; // face values' own, only while the residual is formed
    std::vector<State> thermalLimiters_;
    std::vector<State> pressureDensity_; // (p, rho, 0, 0): reconstruction
    std::vector<StateGradient> pressureDensityGradients_;
    std::vector<State> pressureDensityLimiters_;
    // The extremes over each point's neighbourhood, only while the residual is formed.
    std::vector<State> thermalLow_, thermalHigh_, pressureDensityLow_, pressureDensityHigh_;
    std::vector<double> shockSensor_;
    std::vector<ConservativeState> edgeFlux_;
    std::vector<double> edgeRadius_;
    std::vector<double> radius_;
    std::vector<std::uint8_t> isWall_;
    std::vector<std::uint8_t> dippingEdges_; // per edge: midpointDipsTowardsTheWall
    WallPointVectors wallForce_;
    WallPointVectors wallPressure_;
    WallPointVectors wallShear_;
    TurbulentWallLayer wallLayer_; // turbulent runs: see setWallLayer

    BasicBlockSparseMatrix<5> jacobian_;
    BasicDiagonalIlu<5> preconditioner_;
    Eigen::VectorXd update_; // holds the right-hand side until the solve
};

} // namespace brisvane::solver
