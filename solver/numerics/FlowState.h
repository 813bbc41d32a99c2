#pragma once

#include "core/geometry/Vector.h"

#include <Eigen/Dense>

namespace brisvane::solver {

/// Primitive state of the incompressible equations: (p, u, v, w), p the pressure relative to
/// the free stream. 2-D runs carry w = 0 and normals with no z part, so one block size serves.
using State = Eigen::Matrix<double, 4, 1>;
using Block = Eigen::Matrix<double, 4, 4>;
constexpr int stateSize = 4;

/// The constant-density fluid and the artificial-compressibility parameter.
struct IncompressibleFluid {
    double density = 1.0;
    double viscosity = 1.0;
    double betaSquared = 1.0; // artificial sound speed squared, m²/s²
    // The free stream's speed squared: when set, as runs set it, the upwind dissipation scales
    // its artificial sound speed with the local speed (see upwindFlux); zero keeps beta
    // everywhere.
    double freeStreamSpeedSquared = 0.0;
};

inline Eigen::Vector3d toEigen(const Vec3d& v) {
    return {v.x, v.y, v.z};
}

} // namespace brisvane::solver
