#include "solver/models/CompressibleFlow.h"

#include "solver/mesh/WallDistance.h"
#include "solver/models/ViscousWallShear.h"
#include "solver/numerics/Limiter.h"
#include "solver/numerics/RoeFlux.h"
#include "solver/numerics/ViscousFlux.h"
#include "solver/numerics/WallFaceReconstruction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brisvane::solver {

CompressibleFlow::CompressibleFlow(const DualGrid& grid, std::vector<BoundaryKind> patchKinds,
                                   CompressibleOptions options)
    : grid_(grid)
    , patchKinds_(std::move(patchKinds))
    , options_(options)
    , leastSquares_(grid)
    , reconstruction_(grid, options.muscl, options.reconstruction)
    , state_(grid.pointCount())
    , residual_(grid.pointCount())
    , laminar_(grid.pointCount(), options.viscosity)
    , thermal_(grid.pointCount())
    , thermalGradients_(grid.pointCount(), StateGradient::Zero())
    , thermalLimiters_(grid.pointCount(), State::Ones())
    , pressureDensity_(grid.pointCount(), State::Zero())
    , pressureDensityGradients_(grid.pointCount(), StateGradient::Zero())
    , pressureDensityLimiters_(grid.pointCount(), State::Ones())
    , shockSensor_(grid.pointCount(), 0.0)
    , radius_(grid.pointCount())
    , isWall_(grid.pointCount(), 0)
    , jacobian_(grid.rowStart, grid.columns)
    , preconditioner_(jacobian_, &grid.threadParts, &grid.transposeEntry)
    , update_(5 * static_cast<Eigen::Index>(grid.pointCount())) {
    freeStream_ = conservative(
        {options_.freeStreamDensity, options_.freeStreamVelocity, options_.freeStreamPressure},
        options_.gas);
    // Without preconditioning the reference speed is the speed of sound everywhere.
    const double soundSpeed2 =
        options_.gas.gamma * options_.freeStreamPressure / options_.freeStreamDensity;
    referenceFloor_ =
        options_.preconditioning
            ? std::min(options_.referenceFactor * options_.freeStreamVelocity.squaredNorm(),
                       0.25 * soundSpeed2)
            : std::numeric_limits<double>::infinity();
    for (std::size_t p = 0; p < grid_.patches.size(); ++p)
        if (patchKinds_[p] == BoundaryKind::NoSlipWall)
            for (auto i : grid_.patches[p].points)
                isWall_[i] = 1;
    wallForce_ = WallPointVectors(isWall_);
    wallPressure_ = WallPointVectors(isWall_);
    wallShear_ = WallPointVectors(isWall_);
    wallLayer_ = TurbulentWallLayer(grid_, patchKinds_, isWall_);
    findDippingEdges();
    initialise();
}

void CompressibleFlow::findDippingEdges() {
    dippingEdges_.assign(grid_.edges.size(), 0);
    std::vector<std::size_t> walls;
    for (std::size_t p = 0; p < grid_.patches.size(); ++p)
        if (patchKinds_[p] == BoundaryKind::NoSlipWall)
            walls.push_back(p);
    if (walls.empty())
        return;
    const std::vector<double> distance = wallDistance(grid_, walls);
    std::vector<State> packed(grid_.pointCount(), State::Zero());
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i](0) = distance[i];
    std::vector<StateGradient> gradients(grid_.pointCount());
    leastSquares_.compute(grid_, packed, gradients);
    for (std::size_t e = 0; e < grid_.edges.size(); ++e) {
        const auto i = grid_.edges[e][0], j = grid_.edges[e][1];
        // Between two wall points the velocity is the wall face's own (wallFaceVelocity), and
        // an adiabatic wall has no steep normal gradient of pressure, density or temperature;
        // bounding those along a curved wall would clip its pressure extrema.
        if (isWall_[i] && isWall_[j])
            continue;
        const Eigen::Vector3d half =
            0.5 * (toEigen(grid_.coordinates[j]) - toEigen(grid_.coordinates[i]));
        dippingEdges_[e] =
            midpointDipsTowardsTheWall(distance[i], distance[j], gradients[i].row(0).transpose(),
                                       gradients[j].row(0).transpose(), half);
    }
}

void CompressibleFlow::initialise() {
    for (std::size_t i = 0; i < state_.size(); ++i) {
        state_[i] = freeStream_;
        if (isWall_[i]) {
            // At rest with the free stream's pressure and temperature.
            state_[i].segment<3>(1).setZero();
            state_[i](4) = options_.freeStreamPressure / (options_.gas.gamma - 1.0);
        }
    }
}

double CompressibleFlow::laminarViscosity(double temperature) const {
    if (!options_.sutherland)
        return options_.viscosity;
    const double t = std::max(temperature, 1e-3);
    const double tRef = options_.sutherlandTemperature, s = options_.sutherlandConstant;
    return options_.viscosity * std::pow(t / tRef, 1.5) * (tRef + s) / (t + s);
}

void CompressibleFlow::setWallLayer(const std::vector<double>* wallDistance) {
    reconstruction_.setWallLayer(grid_, wallDistance, isWall_);
    wallLayer_.setWallDistance(wallDistance);
}

std::pair<double, double> CompressibleFlow::edgeViscosity(std::size_t i, std::size_t j) const {
    const double laminar = 0.5 * (laminar_[i] + laminar_[j]);
    const double turbulent =
        eddyViscosity_ ? 0.5 * ((*eddyViscosity_)[i] + (*eddyViscosity_)[j]) : 0.0;
    if (!eddyViscosity_ || !wallLayer_.active() || isWall_[i] == isWall_[j])
        return {laminar, turbulent};
    const auto wall = isWall_[i] ? i : j, off = isWall_[i] ? j : i;
    const double total = wallLayer_.gapViscosity(laminar + turbulent, wall, off, thermal_,
                                                 laminar_[wall], state_[wall](0));
    return {laminar, std::max(0.0, total - laminar)};
}

namespace {

// cv times dT/d(density) at fixed momentum and energy.
double temperatureByDensity(const ConservativeState& u) {
    const double rho = u(0);
    return (u.segment<3>(1).squaredNorm() / rho - u(4)) / (rho * rho);
}

} // namespace

void CompressibleFlow::computeResidual(bool jacobian) {
    const PerfectGas& gas = options_.gas;
    const double cp = gas.gamma * gas.gasConstant / (gas.gamma - 1.0);
    const double cv = cp / gas.gamma;
    const double prandtl = options_.prandtl, turbulentPrandtl = options_.turbulentPrandtl;
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
    const std::vector<double>* eddy = eddyViscosity_;
    // The diffusivity a time step and the implicit operator see: the larger of momentum's and
    // heat's, over the density.
    auto diffusionCoefficient = [&](double laminar, double turbulent) {
        return std::max(4.0 / 3.0 * (laminar + turbulent),
                        gas.gamma * (laminar / prandtl + turbulent / turbulentPrandtl));
    };

#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        const Primitives p = primitives(state_[i], gas);
        const double temperature = p.pressure / (p.density * gas.gasConstant);
        thermal_[i] << temperature, p.velocity;
        pressureDensity_[i] << p.pressure, p.density, 0.0, 0.0;
        laminar_[i] = laminarViscosity(temperature);
    }
    leastSquares_.compute(grid_, thermal_, thermalGradients_);
    // The face values' slopes. At the top of a stack of wall layers, weights 1/|d|² take a
    // point's gradient from the short edge below it alone, and extrapolating that steep
    // near-wall change across the large cells above held a layered sphere's residuals near
    // 10^-2 at 50 m/s.
    const std::vector<StateGradient>& thermalSlopes =
        reconstruction_.method() ? thermalSlopes_ : thermalGradients_;
    const bool limited = options_.muscl && options_.limiter == SlopeLimiter::Venkatakrishnan;
    if (options_.muscl) {
        if (const GradientMethod* method = reconstruction_.method()) {
            thermalSlopes_.resize(grid_.pointCount());
            method->compute(grid_, thermal_, thermalSlopes_);
            method->compute(grid_, pressureDensity_, pressureDensityGradients_);
        } else {
            leastSquares_.compute(grid_, pressureDensity_, pressureDensityGradients_);
        }
        neighbourRanges(grid_, thermal_, thermalLow_, thermalHigh_);
        neighbourRanges(grid_, pressureDensity_, pressureDensityLow_, pressureDensityHigh_);
    }
    if (limited) {
        venkatakrishnanLimiter(grid_, thermal_, thermalSlopes, options_.limiterCoefficient,
                               thermalLimiters_);
        venkatakrishnanLimiter(grid_, pressureDensity_, pressureDensityGradients_,
                               options_.limiterCoefficient, pressureDensityLimiters_);
        releaseLimitersAwayFromShocks();
    }

    // Edge loop: one flux per edge, no writes shared between threads. The edge arrays live
    // only while the residual is formed: the linear solve needs their memory next.
    edgeFlux_.resize(grid_.edges.size());
    edgeRadius_.resize(grid_.edges.size());
    const auto edgeCount = static_cast<std::ptrdiff_t>(grid_.edges.size());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ee = 0; ee < edgeCount; ++ee) {
        const auto e = static_cast<std::size_t>(ee);
        const auto i = grid_.edges[e][0], j = grid_.edges[e][1];
        const Eigen::Vector3d n = toEigen(grid_.edgeNormals[e]);
        const Eigen::Vector3d xi = toEigen(grid_.coordinates[i]);
        const Eigen::Vector3d xj = toEigen(grid_.coordinates[j]);
        ConservativeState left = state_[i], right = state_[j];
        if (options_.muscl) {
            // Primitive variables extrapolated to the edge's midpoint; first order wherever
            // that would leave a density or pressure that is not positive.
            // Each end's way to the face, in the terms its gradient was taken in.
            const auto [dI, dJ] = reconstruction_.edgeWays(grid_, i, j, xj - xi);
            const Eigen::Vector3d halfI = 0.5 * dI, halfJ = 0.5 * dJ;
            State ti = thermalSlopes[i] * halfI, tj = thermalSlopes[j] * halfJ;
            State pi = pressureDensityGradients_[i] * halfI,
                  pj = pressureDensityGradients_[j] * halfJ;
            if (limited) {
                ti = ti.cwiseProduct(thermalLimiters_[i]);
                tj = tj.cwiseProduct(thermalLimiters_[j]);
                pi = pi.cwiseProduct(pressureDensityLimiters_[i]);
                pj = pj.cwiseProduct(pressureDensityLimiters_[j]);
            }
            // Bounded, limiter or not, since the limiter is off away from shocks.
            const State thermalJump = thermal_[j] - thermal_[i];
            const State pressureDensityJump = pressureDensity_[j] - pressureDensity_[i];
            if (dippingEdges_[e]) {
                // Along the thin curved layers of a wall the wall-normal gradients, extrapolated
                // to a midpoint nearer the wall than both points, overshoot by many times the
                // free stream: each face value stays between the edge's two point values.
                ti = boundedByEdge(ti, thermalJump);
                tj = boundedByEdge(tj, thermalJump);
                pi = boundedByEdge(pi, pressureDensityJump);
                pj = boundedByEdge(pj, pressureDensityJump);
            } else {
                // Elsewhere a face value may pass the edge's two values, as at a smooth extremum,
                // but not the values around its point, and it nears those smoothly. Held between
                // the edge's values, smooth extrema went to first order and the clipping switched
                // on and off between steps: the 50 m/s sphere took 214 steps instead of 78.
                auto bounded = [](const State& increment, const State& jump, const State& low,
                                  const State& high) {
                    return smoothlyBoundedIncrement(increment, jump.cwiseMin(State::Zero()),
                                                    jump.cwiseMax(State::Zero()), low, high);
                };
                ti = bounded(ti, thermalJump, thermalLow_[i] - thermal_[i],
                             thermalHigh_[i] - thermal_[i]);
                tj = bounded(tj, thermalJump, thermal_[j] - thermalHigh_[j],
                             thermal_[j] - thermalLow_[j]);
                pi = bounded(pi, pressureDensityJump, pressureDensityLow_[i] - pressureDensity_[i],
                             pressureDensityHigh_[i] - pressureDensity_[i]);
                pj = bounded(pj, pressureDensityJump, pressureDensity_[j] - pressureDensityHigh_[j],
                             pressureDensity_[j] - pressureDensityLow_[j]);
            }
            // Between two wall points the midpoint velocity is zero, but the face reaches into
            // the flow and carries what passes beside the wall.
            if (isWall_[i] && isWall_[j])
                if (const Vec3d* offset =
                        boundaryFaceOffset(grid_, static_cast<std::uint32_t>(e))) {
                    const Eigen::Vector3d x = toEigen(*offset);
                    WallLayerReach reachI, reachJ;
                    const bool law = wallLayer_.reach(i, kinematicViscosity(i), reachI) &&
                                     wallLayer_.reach(j, kinematicViscosity(j), reachJ);
                    ti.tail<3>() = wallFaceVelocity(grid_, thermal_, thermalGradients_[i], i, x,
                                                    law ? &reachI : nullptr);
                    tj.tail<3>() = -wallFaceVelocity(grid_, thermal_, thermalGradients_[j], j, x,
                                                     law ? &reachJ : nullptr);
                }
            const Primitives l{pressureDensity_[i](1) + pi(1), thermal_[i].tail<3>() + ti.tail<3>(),
                               pressureDensity_[i](0) + pi(0)};
            const Primitives r{pressureDensity_[j](1) - pj(1), thermal_[j].tail<3>() - tj.tail<3>(),
                               pressureDensity_[j](0) - pj(0)};
            if (l.density > 0.0 && l.pressure > 0.0 && r.density > 0.0 && r.pressure > 0.0) {
                left = conservative(l, gas);
                right = conservative(r, gas);
            }
        }
        if (wallLayer_.active() && isWall_[i] != isWall_[j]) {
            // Across the gap to the wall the faces take the law of the wall's velocity.
            const auto wall = isWall_[i] ? i : j, off = isWall_[i] ? j : i;
            Primitives l = primitives(left, gas), r = primitives(right, gas);
            wallLayer_.bendGapFace(wall, off, thermal_, kinematicViscosity(wall), l.velocity,
                                   r.velocity);
            left = conservative(l, gas);
            right = conservative(r, gas);
        }
        const RoeResult convective = roeFlux(left, right, n, gas, referenceFloor_, jacobian);

        // Momentum stress from the shared viscous flux; work of the stress and conduction. The
        // eddy viscosity across the gap to the wall is the law of the wall's, and so, by
        // Reynolds' analogy, is its part of the heat conduction.
        const auto [laminar, turbulent] = edgeViscosity(i, j);
        const double conductivity = cp * (laminar / prandtl + turbulent / turbulentPrandtl);
        const State viscous = viscousFlux(thermal_[i], thermal_[j], thermalGradients_[i],
                                          thermalGradients_[j], xi, xj, n, laminar + turbulent);
        const Eigen::Vector3d d = xj - xi;
        const double length2 = d.squaredNorm();
        const Eigen::Vector3d meanGradT =
            0.5 * (thermalGradients_[i].row(0) + thermalGradients_[j].row(0)).transpose();
        const Eigen::Vector3d gradT =
            meanGradT + ((thermal_[j](0) - thermal_[i](0)) - meanGradT.dot(d)) / length2 * d;
        const Eigen::Vector3d meanVelocity = 0.5 * (thermal_[i].tail<3>() + thermal_[j].tail<3>());
        ConservativeState viscousFlux5;
        viscousFlux5 << 0.0, viscous.tail<3>(),
            meanVelocity.dot(viscous.tail<3>()) + conductivity * gradT.dot(n);

        edgeFlux_[e] = convective.flux - viscousFlux5;
        edgeRadius_[e] = convective.spectralRadius;
        if (jacobian) {
            // Viscous part as a scalar diffusion along the edge.
            const double rho = 0.5 * (state_[i](0) + state_[j](0));
            const double k =
                diffusionCoefficient(laminar, turbulent) * n.norm() / (std::sqrt(length2) * rho);
            ConservativeBlock dLeft = convective.jacobianLeft, dRight = convective.jacobianRight;
            dLeft.diagonal().array() += k;
            dRight.diagonal().array() -= k;
            // The heat flux follows the temperatures, and at a given energy a point's
            // temperature falls as its density rises. The scalar diffusion leaves that out; in
            // the thin wall cells, where conduction outweighs convection, the steps then moved
            // a wall point's density the wrong way, and it emptied and heated without end.
            const double conduction = conductivity * n.norm() / std::sqrt(length2) / cv;
            dLeft(4, 0) += conduction * temperatureByDensity(state_[i]);
            dRight(4, 0) -= conduction * temperatureByDensity(state_[j]);
            const auto ij = grid_.edgeEntry(e);
            jacobian_.entry(ij) = dRight.cast<float>();
            jacobian_.entry(grid_.transposeEntry[ij]) = (-dLeft).cast<float>();
        }
    }

    // Point loop: gather the edge fluxes in a fixed order, independent of the thread count.
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        ConservativeState r = ConservativeState::Zero();
        double radius = 0.0;
        ConservativeBlock diag = ConservativeBlock::Zero();
        const double diffusivity =
            diffusionCoefficient(laminar_[i], eddy ? (*eddy)[i] : 0.0) / state_[i](0);
        for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k) {
            const auto j = grid_.columns[k];
            if (j == i)
                continue;
            const auto e = grid_.entryEdge(i, k);
            if (i < j)
                r += edgeFlux_[e];
            else
                r -= edgeFlux_[e];
            radius += edgeRadius_[e] +
                      diffusivity * lengthSquared(grid_.edgeNormals[e]) / grid_.volumes[i];
            if (jacobian)
                diag -= jacobian_.entry(grid_.transposeEntry[k]).cast<double>();
        }
        residual_[i] = r;
        radius_[i] = radius;
        if (jacobian)
            jacobian_.entry(grid_.diagonal[i]) = diag.cast<float>();
    }
    edgeFlux_ = std::vector<ConservativeState>();
    edgeRadius_ = std::vector<double>();
    thermalSlopes_ = std::vector<StateGradient>();
    for (auto* range : {&thermalLow_, &thermalHigh_, &pressureDensityLow_, &pressureDensityHigh_})
        *range = std::vector<State>();

    viscousWallShear(
        grid_, thermal_, thermalGradients_,
        [this](std::size_t a, std::size_t b) {
            const auto [laminar, turbulent] = edgeViscosity(a, b);
            return laminar + turbulent;
        },
        wallShear_);
    addBoundaryFluxes(jacobian);
    // The wall holds its points at rest: the momentum their volumes lose through the other
    // faces is the force of the fluid on the wall; where the first points off the wall lie
    // beyond the viscous sublayer, its pressure and the law of the wall's shear instead.
    for (std::size_t s = 0; s < wallForce_.size(); ++s) {
        const auto i = wallForce_.point(s);
        wallForce_[s] = wallPressure_[s] - residual_[i].segment<3>(1);
        residual_[i].segment<3>(1).setZero();
        if (wallLayer_.active())
            wallLayer_.takeLawForce(s, wallLayer_.lawForce(s, thermal_, state_[i](0), laminar_[i]),
                                    wallPressure_[s], wallForce_[s], wallShear_[s]);
    }
    // The momentum handed back to the flow is a force on it, and does work on it as one, so
    // that the kinetic energy it brings does not come out of the internal energy.
    if (wallLayer_.active())
        wallLayer_.returnExcess([this](std::size_t point, const Eigen::Vector3d& force) {
            residual_[point].segment<3>(1) -= force;
            residual_[point](4) -= force.dot(thermal_[point].tail<3>());
        });
}

void CompressibleFlow::releaseLimitersAwayFromShocks() {
    // The sensor: the square of the largest pressure jump to a neighbour relative to the
    // smaller pressure, over the jump at which limiting is in full force.
    const double fullJump = options_.shockPressureJump;
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        const double pi = pressureDensity_[i](0);
        double jump = 0.0;
        for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k) {
            const double pj = pressureDensity_[grid_.columns[k]](0);
            jump = std::max(jump, std::fabs(pj - pi) / std::min(pi, pj));
        }
        const double ratio = std::min(1.0, jump / fullJump);
        shockSensor_[i] = ratio * ratio;
    }
    // The switch: the sensor's largest value over a point and its neighbours, so that both
    // sides of a captured shock are limited alike.
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        double sw = 0.0;
        for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k)
            sw = std::max(sw, shockSensor_[grid_.columns[k]]);
        thermalLimiters_[i] = State::Ones() - sw * (State::Ones() - thermalLimiters_[i]);
        pressureDensityLimiters_[i] =
            State::Ones() - sw * (State::Ones() - pressureDensityLimiters_[i]);
    }
}

void CompressibleFlow::addBoundaryFluxes(bool jacobian) {
    const PerfectGas& gas = options_.gas;
    wallPressure_.setZero();
    for (std::size_t p = 0; p < grid_.patches.size(); ++p) {
        const auto& patch = grid_.patches[p];
        for (std::size_t v = 0; v < patch.points.size(); ++v) {
            const auto i = patch.points[v];
            const Eigen::Vector3d n = toEigen(patch.normals[v]);
            switch (patchKinds_[p]) {
            case BoundaryKind::FarField: {
                // Upwinding against the free stream: the waves of the preconditioned system
                // decide what enters, and the Jacobian is the flux's own.
                const RoeResult f =
                    roeFlux(state_[i], freeStream_, n, gas, referenceFloor_, jacobian);
                residual_[i] += f.flux;
                radius_[i] += f.spectralRadius;
                if (jacobian) {
                    auto& d = jacobian_.entry(grid_.diagonal[i]);
                    d = (d.cast<double>() + f.jacobianLeft).cast<float>();
                }
                break;
            }
            case BoundaryKind::Symmetry:
            case BoundaryKind::NoSlipWall: {
                // No mass or energy crosses (adiabatic, at rest or sliding); pressure pushes.
                const Primitives s = primitives(state_[i], gas);
                residual_[i].segment<3>(1) += s.pressure * n;
                if (patchKinds_[p] == BoundaryKind::NoSlipWall)
                    wallPressure_.atWallPoint(i) += s.pressure * n;
                const double area = n.norm();
                if (area > 0.0)
                    radius_[i] +=
                        preconditionedWaveSpeed(state_[i], n / area, gas, referenceFloor_) * area;
                if (jacobian) {
                    // dp/dU on the momentum rows.
                    ConservativeState dp;
                    dp << 0.5 * s.velocity.squaredNorm(), -s.velocity, 1.0;
                    dp *= gas.gamma - 1.0;
                    auto& d = jacobian_.entry(grid_.diagonal[i]);
                    d.middleRows<3>(1) += (n * dp.transpose()).cast<float>();
                }
                break;
            }
            }
        }
    }
}

CompressibleStepReport CompressibleFlow::advance(double cfl) {
    CompressibleStepReport report;
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        // Vol / dt with the local time step dt = CFL Vol / radius, lengthened where asked.
        const double volumeOverDt =
            radius_[i] / (timeStepScale_
                              ? cfl * std::min<double>((*timeStepScale_)[i], largestTimeStepScale_)
                              : cfl);
        auto& d = jacobian_.entry(grid_.diagonal[i]);
        // Preconditioned: the pseudo-time term is P dU with P from the point's state.
        d += (volumeOverDt * timePreconditioner(state_[i], options_.gas, referenceFloor_))
                 .cast<float>();
        update_.segment<5>(5 * ii) = -residual_[i]; // the right-hand side first
        if (isWall_[i]) {
            // The momentum is held at zero: its rows become identity rows.
            for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k)
                jacobian_.entry(k).middleRows<3>(1).setZero();
            d(1, 1) = d(2, 2) = d(3, 3) = 1.0f;
            update_.segment<3>(5 * ii + 1).setZero();
        }
    }
    if (!preconditioner_.factorize(jacobian_)) {
        report.accepted = false;
        return report;
    }
    report.linear = gmres(jacobian_, preconditioner_, update_, update_, options_.linearIterations,
                          options_.linearTolerance);

    // Keep density and energy changes within a fifth of their values: a guard against a bad
    // linear solve early on and through shocks, inactive once the solution settles.
    double largest = 0.0;
    bool finite = update_.allFinite();
    for (std::ptrdiff_t ii = 0; finite && ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        largest = std::max(largest, std::fabs(update_(5 * ii)) / state_[i](0));
        largest = std::max(largest, std::fabs(update_(5 * ii + 4)) / state_[i](4));
    }
    if (!finite) {
        report.accepted = false;
        return report;
    }
    const double relax = largest > 0.2 ? 0.2 / largest : 1.0;
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        state_[i] += relax * update_.segment<5>(5 * ii);
        if (isWall_[i])
            state_[i].segment<3>(1).setZero();
    }
    return report;
}

} // namespace brisvane::solver
