#pragma once

#include "solver/numerics/FlowState.h"

namespace brisvane::solver {

/// Convective flux of the artificial-compressibility equations through an area vector n
/// (|n| the face area): (rho Un, rho u Un + p n), Un = u·n.
State physicalFlux(const State& v, const Eigen::Vector3d& n, const IncompressibleFluid& fluid);

/// dF/dV of the physical flux at a state.
Block physicalFluxJacobian(const State& v, const Eigen::Vector3d& n,
                           const IncompressibleFluid& fluid);

/// Flux-difference splitting for the preconditioned system Gamma dV/dt + div F = 0:
/// F = (F(L) + F(R))/2 - Gamma |Gamma^-1 A| (R - L) / 2, A taken at the mean state, which is
/// exact for this quadratic flux. |Gamma^-1 A| comes from its three distinct eigenvalues
/// Un, Un ± c, c = sqrt(Un² + beta²), by Lagrange interpolation of |x| on the matrix.
/// Where the fluid names its free stream's speed, the dissipation takes beta² scaled by the mean
/// state's speed squared over the free stream's, levelling off at 0.09 as the speed falls and
/// held at 1 above the free stream's speed; the spectral radius keeps the fluid's beta, which
/// the time preconditioner uses.
struct UpwindFlux {
    State flux;
    Block jacobianLeft;          // dF/dL
    Block jacobianRight;         // dF/dR
    double spectralRadius = 0.0; // (|Un| + c) |n|, for the local time step
};

UpwindFlux upwindFlux(const State& left, const State& right, const Eigen::Vector3d& n,
                      const IncompressibleFluid& fluid, bool withJacobians);

/// The preconditioner Gamma = diag(1/beta², rho, rho, rho) of the time derivative.
Block timePreconditioner(const IncompressibleFluid& fluid);

} // namespace brisvane::solver
