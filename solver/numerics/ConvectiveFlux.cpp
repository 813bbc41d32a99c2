#include "solver/numerics/ConvectiveFlux.h"

#include <algorithm>
#include <cmath>

namespace brisvane::solver {

State physicalFlux(const State& v, const Eigen::Vector3d& n, const IncompressibleFluid& fluid) {
    const double rho = fluid.density;
    const Eigen::Vector3d u = v.tail<3>();
    const double un = u.dot(n);
    State f;
    f(0) = rho * un;
    f.tail<3>() = rho * un * u + v(0) * n;
    return f;
}

Block physicalFluxJacobian(const State& v, const Eigen::Vector3d& n,
                           const IncompressibleFluid& fluid) {
    const double rho = fluid.density;
    const Eigen::Vector3d u = v.tail<3>();
    const double un = u.dot(n);
    Block a = Block::Zero();
    a.block<1, 3>(0, 1) = rho * n.transpose();
    a.block<3, 1>(1, 0) = n;
    a.block<3, 3>(1, 1) = rho * (un * Eigen::Matrix3d::Identity() + u * n.transpose());
    return a;
}

Block timePreconditioner(const IncompressibleFluid& fluid) {
    Block g = Block::Zero();
    g(0, 0) = 1.0 / fluid.betaSquared;
    g(1, 1) = g(2, 2) = g(3, 3) = fluid.density;
    return g;
}

namespace {

// Gamma^-1 A for a unit normal: the matrix whose eigenvalues are the wave speeds.
Block preconditionedJacobian(const State& v, const Eigen::Vector3d& unit,
                             const IncompressibleFluid& fluid) {
    const Eigen::Vector3d u = v.tail<3>();
    const double un = u.dot(unit);
    Block m = Block::Zero();
    m.block<1, 3>(0, 1) = fluid.density * fluid.betaSquared * unit.transpose();
    m.block<3, 1>(1, 0) = unit / fluid.density;
    m.block<3, 3>(1, 1) = un * Eigen::Matrix3d::Identity() + u * unit.transpose();
    return m;
}

// The fluid whose artificial sound speed the dissipation takes at a face. Its part in the
// momentum acts as a pressure of rho c (jump of the normal velocity) / 2, and with c from the
// free stream it is as large near a stagnation point, where the velocity turns across each cell
// of a coarse leading edge, as in the free stream: the stagnation pressure read up to 0.4 of the
// dynamic pressure too high, in proportion to c. Scaled with the local speed, as a local
// preconditioner would, pressure and velocity jumps keep the free stream's ratio. The scale is
// smooth below the free stream's speed and levels off at 0.3 of it, where a wall holds the flow
// at rest: at 0.1 a sharp trailing edge's wall layers lost their damping and the flow over the
// airfoil separated. Above the free stream's speed it is held at the free stream's: grown with
// the speed over a suction peak, it held an airfoil's residuals 4 orders above convergence.
IncompressibleFluid dissipationFluid(const State& mean, const IncompressibleFluid& fluid) {
    constexpr double floor2 = 0.3 * 0.3;
    IncompressibleFluid local = fluid;
    if (fluid.freeStreamSpeedSquared > 0.0) {
        const double s = mean.tail<3>().squaredNorm() / fluid.freeStreamSpeedSquared;
        local.betaSquared *= std::min(std::sqrt(s * s + floor2 * floor2), 1.0);
    }
    return local;
}

// area Gamma |Gamma^-1 A| at a mean state.
Block dissipationMatrix(const State& mean, const Eigen::Vector3d& unit, double area,
                        const IncompressibleFluid& fluid) {
    const double un = mean.tail<3>().dot(unit);
    const double c = std::sqrt(un * un + fluid.betaSquared);
    const double l1 = un, l2 = un + c, l3 = un - c;
    const Block m = preconditionedJacobian(mean, unit, fluid);
    const Block id = Block::Identity();
    // Projectors onto the eigenspaces, from the minimal polynomial (three distinct roots).
    const Block m2 = m * m;
    const Block p1 = (m2 - (l2 + l3) * m + l2 * l3 * id) / ((l1 - l2) * (l1 - l3));
    const Block p2 = (m2 - (l1 + l3) * m + l1 * l3 * id) / ((l2 - l1) * (l2 - l3));
    const Block p3 = (m2 - (l1 + l2) * m + l1 * l2 * id) / ((l3 - l1) * (l3 - l2));
    const Block absM = std::fabs(l1) * p1 + std::fabs(l2) * p2 + std::fabs(l3) * p3;
    return area * (timePreconditioner(fluid) * absM);
}

} // namespace

UpwindFlux upwindFlux(const State& left, const State& right, const Eigen::Vector3d& n,
                      const IncompressibleFluid& fluid, bool withJacobians) {
    UpwindFlux out;
    const double area = n.norm();
    if (!(area > 0.0)) {
        out.flux.setZero();
        out.jacobianLeft.setZero();
        out.jacobianRight.setZero();
        return out;
    }
    const Eigen::Vector3d unit = n / area;

    const State mean = 0.5 * (left + right);
    const double un = mean.tail<3>().dot(unit);
    // One sound speed for all rows: with the mass's taken from the free stream and the
    // momentum's from the local speed, the splitting was no longer upwind where the flow is
    // slow, and a stagnation point's pressure cycled at second order.
    const Block dissipation = dissipationMatrix(mean, unit, area, dissipationFluid(mean, fluid));

    // Central part plus upwind dissipation.
    out.flux = 0.5 * (physicalFlux(left, n, fluid) + physicalFlux(right, n, fluid)) -
               0.5 * dissipation * (right - left);
    out.spectralRadius = (std::fabs(un) + std::sqrt(un * un + fluid.betaSquared)) * area;

    if (withJacobians) {
        out.jacobianLeft = 0.5 * (physicalFluxJacobian(left, n, fluid) + dissipation);
        out.jacobianRight = 0.5 * (physicalFluxJacobian(right, n, fluid) - dissipation);
    }
    return out;
}

} // namespace brisvane::solver
