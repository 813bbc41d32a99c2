#include "solver/numerics/ConvectiveFlux.h"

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

// Half-width of the band around Un = 0 where the convected waves' speed is rounded off, as a
// fraction of the fastest wave's speed c.
constexpr double convectedWaveBand = 0.03;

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

    // Mean state and its wave speeds.
    const State mean = 0.5 * (left + right);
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
    // |Un| has a corner where the flow stands still or runs along the face: at a stagnation
    // point, and across the layers beside a wall where it turns from towards the wall to away.
    // There the dissipation of the convected waves switched sides with the sign of a tiny Un
    // from one step to the next, and on grids too coarse for the nose of an airfoil the
    // residuals cycled for ever. Within a band of a few hundredths of c, |Un| is replaced by the
    // parabola that meets it with the same slope (Harten's form): smooth, and never less than
    // half the band. Un ± c never vanish, as c > |Un|.
    const double band = convectedWaveBand * c;
    const double a1 = std::fabs(l1) < band ? 0.5 * (l1 * l1 + band * band) / band : std::fabs(l1);
    const Block absM = a1 * p1 + std::fabs(l2) * p2 + std::fabs(l3) * p3;
    const Block dissipation = area * (timePreconditioner(fluid) * absM);

    // Central part plus upwind dissipation.
    out.flux = 0.5 * (physicalFlux(left, n, fluid) + physicalFlux(right, n, fluid)) -
               0.5 * dissipation * (right - left);
    out.spectralRadius = (std::fabs(un) + c) * area;

    if (withJacobians) {
        out.jacobianLeft = 0.5 * (physicalFluxJacobian(left, n, fluid) + dissipation);
        out.jacobianRight = 0.5 * (physicalFluxJacobian(right, n, fluid) - dissipation);
    }
    return out;
}

} // namespace brisvane::solver
