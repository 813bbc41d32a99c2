#include "solver/models/IncompressibleFlow.h"

#include "solver/driver/PhaseTimes.h"
#include "solver/models/ViscousWallShear.h"
#include "solver/numerics/ConvectiveFlux.h"
#include "solver/numerics/Limiter.h"
#include "solver/numerics/ViscousFlux.h"
#include "solver/numerics/WallFaceReconstruction.h"

#include <algorithm>
#include <cmath>

namespace brisvane::solver {

IncompressibleOptions incompressibleOptions(const RunSettings& s) {
    IncompressibleOptions o;
    o.fluid.density = s.density;
    o.fluid.viscosity = s.viscosity;
    o.freeStreamVelocity = toEigen(s.velocity);
    o.fluid.betaSquared = s.numerics.betaFactor * o.freeStreamVelocity.squaredNorm();
    o.fluid.freeStreamSpeedSquared = o.freeStreamVelocity.squaredNorm();
    o.muscl = s.numerics.muscl;
    o.limiter = s.numerics.limiter;
    o.reconstruction = s.numerics.reconstruction;
    o.limiterCoefficient = s.numerics.venkatakrishnanCoefficient;
    o.linearIterations = s.numerics.linearIterations;
    o.linearTolerance = s.numerics.linearTolerance;
    return o;
}

IncompressibleFlow::IncompressibleFlow(const DualGrid& grid, std::vector<BoundaryKind> patchKinds,
                                       IncompressibleOptions options)
    : grid_(grid)
    , patchKinds_(std::move(patchKinds))
    , options_(options)
    , leastSquares_(grid)
    , reconstruction_(grid, options.muscl, options.reconstruction)
    , state_(grid.pointCount())
    , residual_(grid.pointCount())
    , gradients_(grid.pointCount(), StateGradient::Zero())
    , radius_(grid.pointCount())
    , isWall_(grid.pointCount(), 0)
    , jacobian_(grid.rowStart, grid.columns)
    , preconditioner_(jacobian_, &grid.threadParts, &grid.transposeEntry) {
    freeStream_ << 0.0, options_.freeStreamVelocity;
    for (std::size_t p = 0; p < grid_.patches.size(); ++p)
        if (patchKinds_[p] == BoundaryKind::NoSlipWall)
            for (auto i : grid_.patches[p].points)
                isWall_[i] = 1;
    wallForce_ = WallPointVectors(isWall_);
    wallPressure_ = WallPointVectors(isWall_);
    wallShear_ = WallPointVectors(isWall_);
    wallLayer_ = TurbulentWallLayer(grid_, patchKinds_, isWall_);
    initialise();
}

void IncompressibleFlow::initialise() {
    for (std::size_t i = 0; i < state_.size(); ++i) {
        state_[i] = freeStream_;
        if (isWall_[i])
            state_[i].tail<3>().setZero();
    }
}

void IncompressibleFlow::updateGradients() {
    leastSquares_.compute(grid_, state_, gradients_);
}

void IncompressibleFlow::computeResidual(bool jacobian) {
    const auto& fluid = options_.fluid;
    PhaseTimer timer("flow.gradients");
    // The residual and the update take turns in one vector's worth of memory (see advance).
    update_ = FlowJacobian::Vector();
    residual_.resize(grid_.pointCount());
    updateGradients();
    // The face values' slopes. At the top of a stack of wall layers, weights 1/|d|² take a
    // point's gradient from the short edge below it alone, and extrapolating that steep
    // near-wall change across the large cells above held the residuals of layered meshes
    // some three orders above convergence.
    if (reconstruction_.method()) {
        reconstructionGradients_.resize(grid_.pointCount());
        reconstruction_.method()->compute(grid_, state_, reconstructionGradients_);
    }
    const std::vector<StateGradient>& slopes =
        reconstruction_.method() ? reconstructionGradients_ : gradients_;
    const bool limited = options_.muscl && options_.limiter == SlopeLimiter::Venkatakrishnan;
    if (limited) {
        timer.next("flow.limiter");
        limiters_.resize(grid_.pointCount());
        venkatakrishnanLimiter(grid_, state_, slopes, options_.limiterCoefficient, limiters_);
    }
    // The edge arrays live only while the residual is formed: the linear solve that follows
    // needs their memory for its Krylov basis.
    edgeFlux_.resize(grid_.edges.size());
    edgeRadius_.resize(static_cast<Eigen::Index>(grid_.edges.size()));
    // Van Albada's epsilon: for the velocity a tenth of the free stream's speed, so that it
    // limits where an edge's jump is steep on the flow's own scale (the wall layers) and keeps
    // second order where a smooth field only turns. At a ten-thousandth it flattened the face
    // values wherever a component has a smooth extremum, as each one has somewhere over a curved
    // wall, and the first-order jumps it left in the dissipation put the total pressure over a
    // sphere's front up to 0.09 of the dynamic pressure above the free stream's. The pressure's
    // stays a ten-thousandth of its scale: a tenth there too overshot more in a sphere's wall
    // layers and at a wing's thin leading edge.
    const bool edgeLimited = options_.muscl && options_.limiter == SlopeLimiter::VanAlbadaEdge;
    const double nu = fluid.viscosity / fluid.density;
    const double speed2 = options_.freeStreamVelocity.squaredNorm();
    State epsilon2 = State::Constant(1e-2 * speed2);
    epsilon2(0) = 1e-8 * fluid.density * fluid.density * speed2 * speed2;

    // Edge loop: one flux per edge, no writes shared between threads. Shares handed out as
    // threads come free, so that a thread the machine slows does fewer; large ones, as an edge
    // also writes a block in its upper point's row, and neighbouring edges handled by two
    // threads at once would write into the same rows' cache lines.
    timer.next("flow.edges");
    const auto edgeCount = static_cast<std::ptrdiff_t>(grid_.edges.size());
#pragma omp parallel for schedule(dynamic, 2048)
    for (std::ptrdiff_t ee = 0; ee < edgeCount; ++ee) {
        const auto e = static_cast<std::size_t>(ee);
        const auto i = grid_.edges[e][0], j = grid_.edges[e][1];
        const Eigen::Vector3d n = toEigen(grid_.edgeNormals[e]);
        const Eigen::Vector3d xi = toEigen(grid_.coordinates[i]);
        const Eigen::Vector3d xj = toEigen(grid_.coordinates[j]);
        State left = state_[i], right = state_[j];
        if (options_.muscl) {
            const Eigen::Vector3d d = xj - xi;
            // Each end's way to the face, in the terms its gradient was taken in.
            const auto [dI, dJ] = reconstruction_.edgeWays(grid_, i, j, d);
            State di = 0.5 * slopes[i] * dI, dj = 0.5 * slopes[j] * dJ;
            const State jump = right - left;
            if (edgeLimited) {
                // Smooth, and it keeps the face value within about a tenth of the edge's jump
                // beyond either end, so the hard bound below is not needed: its switching held
                // the airfoil's residuals some 5 orders down.
                left += vanAlbadaHalfIncrement(slopes[i] * dI, jump, epsilon2);
                right -= vanAlbadaHalfIncrement(slopes[j] * dJ, jump, epsilon2);
            } else {
                if (limited) {
                    di = di.cwiseProduct(limiters_[i]);
                    dj = dj.cwiseProduct(limiters_[j]);
                }
                left += boundedByEdge(di, jump);
                right -= boundedByEdge(dj, jump);
            }
            // Between two wall points the midpoint value is zero, but the face reaches into the
            // flow: without its flux a wall point's volume only fills, and its pressure rises
            // until the dissipation pushes the mass back out.
            if (isWall_[i] && isWall_[j])
                if (const Vec3d* offset =
                        boundaryFaceOffset(grid_, static_cast<std::uint32_t>(e))) {
                    const Eigen::Vector3d x = toEigen(*offset);
                    WallLayerReach reachI, reachJ;
                    const bool law =
                        wallLayer_.reach(i, nu, reachI) && wallLayer_.reach(j, nu, reachJ);
                    left.tail<3>() = wallFaceVelocity(grid_, state_, gradients_[i], i, x,
                                                      law ? &reachI : nullptr);
                    right.tail<3>() = wallFaceVelocity(grid_, state_, gradients_[j], j, x,
                                                       law ? &reachJ : nullptr);
                }
        }
        if (isWall_[i] != isWall_[j]) {
            Eigen::Vector3d l = left.tail<3>(), r = right.tail<3>();
            wallLayer_.bendGapFace(isWall_[i] ? i : j, isWall_[i] ? j : i, state_, nu, l, r);
            left.tail<3>() = l;
            right.tail<3>() = r;
        }
        const UpwindFlux convective = upwindFlux(left, right, n, fluid, jacobian);
        const double mu = edgeViscosity(i, j);
        const State viscous =
            viscousFlux(state_[i], state_[j], gradients_[i], gradients_[j], xi, xj, n, mu);
        edgeFlux_[e] = convective.flux - viscous;
        edgeRadius_[ee] = convective.spectralRadius;
        if (jacobian) {
            const double k = viscousJacobianCoefficient(xi, xj, n, mu);
            Block dLeft = convective.jacobianLeft, dRight = convective.jacobianRight;
            dLeft.bottomRightCorner<3, 3>().diagonal().array() += k;
            dRight.bottomRightCorner<3, 3>().diagonal().array() -= k;
            // Row i, column j: dR_i/dV_j; row j, column i: dR_j/dV_i.
            const auto ij = grid_.edgeEntry(e);
            jacobian_.setOffDiagonal(i, ij, j, dRight.cast<float>());
            jacobian_.setOffDiagonal(j, grid_.transposeEntry[ij], i, (-dLeft).cast<float>());
        }
    }

    // Point loop: gather the edge fluxes in a fixed order, so the result does not depend on
    // the number of threads. Shares handed out as threads come free, as in the edge loop.
    timer.next("flow.points");
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
#pragma omp parallel for schedule(dynamic, 512)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        State r = State::Zero();
        double radius = 0.0;
        Block diag = Block::Zero();
        const double nuEffective =
            nu + (eddyViscosity_ ? (*eddyViscosity_)[i] / fluid.density : 0.0);
        for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k) {
            const auto j = grid_.columns[k];
            if (j == i)
                continue;
            const auto e = grid_.entryEdge(i, k);
            if (i < j)
                r += edgeFlux_[e];
            else
                r -= edgeFlux_[e];
            const double area2 = lengthSquared(grid_.edgeNormals[e]);
            radius +=
                edgeRadius_[static_cast<Eigen::Index>(e)] + nuEffective * area2 / grid_.volumes[i];
            if (jacobian)
                diag -= jacobian_.offDiagonal(j, grid_.transposeEntry[k], i).cast<double>();
        }
        residual_[i] = r;
        radius_[i] = radius;
        if (jacobian)
            jacobian_.diagonalBlock(i, grid_.diagonal[i]) = diag.cast<float>();
    }

    edgeFlux_ = std::vector<State>();
    reconstructionGradients_ = std::vector<StateGradient>();
    edgeRadius_ = Eigen::VectorXd();

    timer.next("flow.boundary");
    viscousWallShear(
        grid_, state_, gradients_,
        [this](std::size_t a, std::size_t b) { return edgeViscosity(a, b); }, wallShear_);
    addBoundaryFluxes(jacobian);
    // What holds a wall point at rest is the wall's force: the momentum its control volume
    // loses through its other faces. Its reaction is the force of the fluid on the wall, the
    // discrete counterpart of the pressure and shear integral, consistent with the fluxes.
    // Where the first points off the wall lie beyond the viscous sublayer that balance is no
    // longer the wall's: the volume reaches half a cell into the flow, and the pressure change
    // and the momentum across it, many times the friction, come out as force on the wall (they
    // doubled a coarse tetrahedral sphere's drag and made a wing's without layers five times
    // its pressure's and friction's). There the force is the wall's pressure and the law of the
    // wall's shear, the law the gap's viscosity follows.
    const auto slots = static_cast<std::ptrdiff_t>(wallForce_.size());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ss = 0; ss < slots; ++ss) {
        const auto s = static_cast<std::size_t>(ss);
        const auto i = wallForce_.point(s);
        wallForce_[s] = wallPressure_[s] - residual_[i].tail<3>();
        residual_[i].tail<3>().setZero();
        if (wallLayer_.active())
            wallLayer_.takeLawForce(s,
                                    wallLayer_.lawForce(s, state_, fluid.density, fluid.viscosity),
                                    wallPressure_[s], wallForce_[s], wallShear_[s]);
    }
    if (wallLayer_.active())
        wallLayer_.returnExcess([this](std::size_t point, const Eigen::Vector3d& force) {
            residual_[point].tail<3>() -= force;
        });
}

double IncompressibleFlow::edgeViscosity(std::size_t i, std::size_t j) const {
    const auto& fluid = options_.fluid;
    if (!eddyViscosity_)
        return fluid.viscosity;
    const double mean = fluid.viscosity + 0.5 * ((*eddyViscosity_)[i] + (*eddyViscosity_)[j]);
    if (!wallLayer_.active() || isWall_[i] == isWall_[j])
        return mean;
    return wallLayer_.gapViscosity(mean, isWall_[i] ? i : j, isWall_[i] ? j : i, state_,
                                   fluid.viscosity, fluid.density);
}

void IncompressibleFlow::setWallLayer(const std::vector<double>* wallDistance) {
    reconstruction_.setWallLayer(grid_, wallDistance, isWall_);
    wallLayer_.setWallDistance(wallDistance);
}

void IncompressibleFlow::addBoundaryFluxes(bool jacobian) {
    const auto& fluid = options_.fluid;
    wallPressure_.setZero();
    const double beta = std::sqrt(fluid.betaSquared);
    // Patch after patch, in parallel within each: a patch holds each of its points once, and
    // a point on two patches takes their terms in patch order whatever the thread count.
    for (std::size_t p = 0; p < grid_.patches.size(); ++p) {
        const auto& patch = grid_.patches[p];
        const auto patchPoints = static_cast<std::ptrdiff_t>(patch.points.size());
#pragma omp parallel for schedule(static)
        for (std::ptrdiff_t vv = 0; vv < patchPoints; ++vv) {
            const auto v = static_cast<std::size_t>(vv);
            const auto i = patch.points[v];
            const Eigen::Vector3d n = toEigen(patch.normals[v]);
            const double area = n.norm();
            switch (patchKinds_[p]) {
            case BoundaryKind::FarField: {
                // Upwind flux against the free stream: the characteristics decide what enters.
                const UpwindFlux f = upwindFlux(state_[i], freeStream_, n, fluid, jacobian);
                residual_[i] += f.flux;
                radius_[i] += f.spectralRadius;
                if (jacobian) {
                    auto& d = jacobian_.diagonalBlock(i, grid_.diagonal[i]);
                    d = (d.cast<double>() + f.jacobianLeft).cast<float>();
                }
                break;
            }
            case BoundaryKind::Symmetry:
            case BoundaryKind::NoSlipWall: {
                // No mass crosses; only pressure acts on the momentum.
                residual_[i].tail<3>() += state_[i](0) * n;
                if (patchKinds_[p] == BoundaryKind::NoSlipWall)
                    wallPressure_.atWallPoint(i) += state_[i](0) * n;
                radius_[i] += beta * area;
                if (jacobian) {
                    auto& d = jacobian_.diagonalBlock(i, grid_.diagonal[i]);
                    for (int c = 0; c < 3; ++c)
                        d(1 + c, 0) += static_cast<float>(n(c));
                }
                break;
            }
            }
        }
    }
}

void IncompressibleFlow::applyWallConditions(bool jacobian) {
    if (!jacobian)
        return;
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        if (!isWall_[i])
            continue;
        // The velocity is held at zero: its rows become identity rows.
        for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k)
            if (grid_.columns[k] != i) {
                FlowJacobian::Block b = jacobian_.offDiagonal(i, k);
                b.bottomRows<3>().setZero();
                jacobian_.setOffDiagonal(i, k, b);
            }
        auto& d = jacobian_.diagonalBlock(i, grid_.diagonal[i]);
        d.bottomRows<3>().setZero();
        d(1, 1) = d(2, 2) = d(3, 3) = 1.0f;
    }
}

State IncompressibleFlow::rms() const {
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    const auto points = static_cast<std::ptrdiff_t>(residual_.size());
#pragma omp parallel for schedule(static) reduction(+ : sum[:4])
    for (std::ptrdiff_t i = 0; i < points; ++i)
        for (int c = 0; c < 4; ++c)
            sum[c] += residual_[static_cast<std::size_t>(i)](c) *
                      residual_[static_cast<std::size_t>(i)](c);
    State rms;
    for (int c = 0; c < 4; ++c)
        rms(c) = std::sqrt(sum[c] / static_cast<double>(std::max<std::ptrdiff_t>(1, points)));
    return rms;
}

State IncompressibleFlow::assemble() {
    computeResidual(true);
    PhaseTimer timer("flow.rms");
    lastRms_ = rms();
    return lastRms_;
}

StepReport IncompressibleFlow::advance(double cfl) {
    StepReport report;
    report.rmsResidual = lastRms_;

    PhaseTimer timer("flow.diagonal");
    const Block gamma = timePreconditioner(options_.fluid);
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
    update_.resize(4 * pointCount);
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        // Vol / dt with the local time step dt = CFL Vol / radius, lengthened where asked.
        const double volumeOverDt =
            radius_[i] / (timeStepScale_
                              ? cfl * std::min<double>((*timeStepScale_)[i], largestTimeStepScale_)
                              : cfl);
        auto& d = jacobian_.diagonalBlock(i, grid_.diagonal[i]);
        d = (d.cast<double>() + volumeOverDt * gamma).cast<float>();
        update_.segment<4>(4 * ii) = -residual_[i]; // the right-hand side first
    }
    // The residual is in the right-hand side now; its memory goes to the Krylov basis.
    residual_ = std::vector<State>();
    applyWallConditions(true);

    timer.next("flow.factorize");
    if (!preconditioner_.factorize(jacobian_)) {
        report.accepted = false;
        return report;
    }
    timer.next("flow.gmres");
    report.linear = gmres(jacobian_, preconditioner_, update_, update_, options_.linearIterations,
                          options_.linearTolerance);

    timer.next("flow.update", report.linear.iterations);
    // Keep any point's velocity change within the free-stream speed: a guard against a bad
    // linear solve early on, inactive once the solution settles.
    const double speed = options_.freeStreamVelocity.norm();
    double largest = 0.0;
    bool finite = true;
#pragma omp parallel for schedule(static) reduction(max : largest) reduction(&& : finite)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const Eigen::Vector4d du = update_.segment<4>(4 * ii);
        if (!du.allFinite())
            finite = false;
        else
            largest = std::max(largest, du.tail<3>().norm());
    }
    if (!finite || !report.rmsResidual.allFinite()) {
        report.accepted = false;
        return report;
    }
    const double relax = largest > speed ? speed / largest : 1.0;
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        state_[i] += relax * update_.segment<4>(4 * ii);
        if (isWall_[i])
            state_[i].tail<3>().setZero();
    }
    return report;
}

} // namespace brisvane::solver
