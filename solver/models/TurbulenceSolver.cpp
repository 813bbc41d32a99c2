#include "solver/models/TurbulenceSolver.h"

#include "solver/driver/PhaseTimes.h"
#include "solver/mesh/WallDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace brisvane::solver {

namespace {

// One Krylov cycle per equation and step: the systems are scalar and cheap beside the mean
// flow's, and a loose solve is all a pseudo-time step needs.
constexpr int linearIterations = 10;
constexpr double linearTolerance = 1e-3;

} // namespace

TurbulenceSolver::TurbulenceSolver(const DualGrid& grid, std::vector<BoundaryKind> patchKinds,
                                   int equations, const TurbulenceFreeStream& freeStream)
    : grid_(grid)
    , freeStream_(freeStream)
    , nu_(freeStream.viscosity / freeStream.density)
    , patchKinds_(std::move(patchKinds))
    , equations_(equations >= 1 && equations <= maxEquations
                     ? equations
                     : throw std::logic_error("a turbulence model has one or two equations"))
    , isWall_(grid.pointCount(), 0)
    , firstLayer_(grid.pointCount(), 0.0)
    , variables_(grid.pointCount(), State::Zero())
    , residual_(grid.pointCount(), PointValues::Zero())
    , diagonal_(grid.pointCount(), PointValues::Zero())
    , matrix_(static_cast<std::size_t>(equations_), ScalarMatrix(grid.rowStart, grid.columns))
    // GMRES nearly always stops at its cap of iterations here, so a stronger preconditioner
    // would not shorten it: block Jacobi spares the threads the waits that keeping the
    // couplings between their parts costs.
    , preconditioner_(matrix_.front(), &grid.threadParts, &grid.transposeEntry,
                      PartCoupling::Dropped)
    , eddyViscosity_(grid.pointCount(), 0.0) {
    std::vector<std::size_t> walls;
    for (std::size_t p = 0; p < grid_.patches.size(); ++p)
        if (patchKinds_[p] == BoundaryKind::NoSlipWall) {
            walls.push_back(p);
            for (auto i : grid_.patches[p].points)
                isWall_[i] = 1;
        }
    distance_ = wallDistance(grid_, walls);
    // Height of the first layer at each wall point: its nearest neighbour off the wall.
    for (std::size_t i = 0; i < grid_.pointCount(); ++i) {
        if (!isWall_[i])
            continue;
        double nearest = 0.0;
        for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k) {
            const auto j = grid_.columns[k];
            if (j != i && !isWall_[j] && (nearest == 0.0 || distance_[j] < nearest))
                nearest = distance_[j];
        }
        firstLayer_[i] = nearest;
    }
}

double TurbulenceSolver::floorOf(int, double oldValue) const {
    // An update may shrink a value tenfold at most: positivity without a hard clip.
    return 0.1 * oldValue;
}

void TurbulenceSolver::initialise() {
    const State far = freeStreamValues();
    for (std::size_t i = 0; i < variables_.size(); ++i)
        variables_[i] = isWall_[i] ? wallValues(firstLayer_[i]) : far;
    updateEddyViscosity();
}

void TurbulenceSolver::updateEddyViscosity() {
    static const StateGradient still = StateGradient::Zero();
    const auto n = static_cast<std::ptrdiff_t>(grid_.pointCount());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < n; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        const StateGradient& g = flowGradients_ ? (*flowGradients_)[i] : still;
        eddyViscosity_[i] =
            isWall_[i]
                ? 0.0
                : freeStream_.density * std::max(0.0, kinematicEddyViscosity(i, variables_[i], g));
    }
}

std::vector<double> TurbulenceSolver::assemble(const std::vector<State>& flow,
                                               const std::vector<StateGradient>& flowGradients) {
    flowGradients_ = &flowGradients;
    PhaseTimer timer("turb.gradients");
    gradients_.resize(grid_.pointCount());
    edgeFlux_.resize(grid_.edges.size());
    edgeNormalGradient_.resize(grid_.edges.size());
    if (!leastSquares_) {
        ownLeastSquares_ = std::make_unique<LeastSquaresGradients>(grid_);
        leastSquares_ = ownLeastSquares_.get();
    }
    leastSquares_->compute(grid_, variables_, gradients_);
    const int m = equations_;

    // Point terms first: each edge needs both ends' diffusivities. Of the rest only the source
    // times the volume is kept (in the residual, which the edges then complete) and the
    // source's implicit part (for advance).
    timer.next("turb.sources");
    struct Diffusivities {
        EdgeValues total, own;
    };
    std::vector<Diffusivities> diffusivities(grid_.pointCount());
    sourceJacobianTimesVolume_.resize(grid_.pointCount());
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
    const State far = freeStreamValues();
    // Chunks as threads come free: wall points cost next to nothing here, and a thread held up
    // by other work on the machine leaves its share to the rest.
#pragma omp parallel for schedule(dynamic, 1024)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        PointTerms t;
        if (!isWall_[i]) {
            t = pointTerms(i, flow[i], flowGradients[i], variables_[i], gradients_[i]);
            // A model's implicit source part may fall short of the source's true slope (SA's
            // destruction grows faster than nu~² where r < 1, as fw grows with r): the update
            // then overshoots, the value flips between two levels at alternate points, and the
            // mean flow follows it through the eddy viscosity, so neither residual falls. The
            // slope by a one-sided difference keeps each diagonal at least as large as the
            // true one.
            for (int c = 0; c < m; ++c) {
                const double h =
                    1e-6 * std::max(std::fabs(variables_[i](c)), 1e-3 * std::fabs(far(c)));
                if (!(h > 0.0))
                    continue;
                State shifted = variables_[i];
                shifted(c) += h;
                const double slope =
                    (t.source(c) -
                     pointTerms(i, flow[i], flowGradients[i], shifted, gradients_[i]).source(c)) /
                    h;
                if (slope > t.sourceJacobian(c))
                    t.sourceJacobian(c) = slope;
            }
        } else {
            t.diffusivity = wallDiffusivity();
        }
        diffusivities[i] = {t.diffusivity.head<maxEquations>(),
                            t.ownDiffusivity.head<maxEquations>()};
        residual_[i] = (grid_.volumes[i] * t.source).head<maxEquations>();
        sourceJacobianTimesVolume_[i] = (grid_.volumes[i] * t.sourceJacobian).head<maxEquations>();
    }

    // Edge loop: convection upwinded with the mean velocity through the face, diffusion from
    // the mean gradient corrected along the edge. Entries (i, j) and (j, i) belong to one edge.
    // A row's face diffusivity is the mean of both ends' less its own point's share, so the
    // edge keeps the conservative flux and the normal gradient apart. Large shares handed out as
    // threads come free, as in the mean flow's edge loop.
    timer.next("turb.edges");
    const auto edgeCount = static_cast<std::ptrdiff_t>(grid_.edges.size());
#pragma omp parallel for schedule(dynamic, 2048)
    for (std::ptrdiff_t ee = 0; ee < edgeCount; ++ee) {
        const auto e = static_cast<std::size_t>(ee);
        const auto i = grid_.edges[e][0], j = grid_.edges[e][1];
        const Eigen::Vector3d n = toEigen(grid_.edgeNormals[e]);
        const Eigen::Vector3d d = toEigen(grid_.coordinates[j]) - toEigen(grid_.coordinates[i]);
        const double dist2 = d.squaredNorm();
        const double un = 0.5 * (flow[i].tail<3>() + flow[j].tail<3>()).dot(n);
        const double geometric = dist2 > 0.0 ? n.norm() / std::sqrt(dist2) : 0.0;
        const auto ij = grid_.edgeEntry(e);
        EdgeValues flux = EdgeValues::Zero(), normalGradient = EdgeValues::Zero();
        for (int c = 0; c < m; ++c) {
            const double vi = variables_[i](c), vj = variables_[j](c);
            const double gamma = 0.5 * (diffusivities[i].total(c) + diffusivities[j].total(c));
            Eigen::Vector3d g =
                0.5 * (gradients_[i].row(c).transpose() + gradients_[j].row(c).transpose());
            if (dist2 > 0.0)
                g -= ((g.dot(d) - (vj - vi)) / dist2) * d;
            normalGradient(c) = g.dot(n);
            flux(c) = (un > 0.0 ? un * vi : un * vj) - gamma * normalGradient(c);
            const double ki = (gamma - diffusivities[i].own(c)) * geometric;
            const double kj = (gamma - diffusivities[j].own(c)) * geometric;
            auto& a = matrix_[static_cast<std::size_t>(c)];
            a.entry(ij)(0) = static_cast<float>(std::min(un, 0.0) - ki); // dF_i/dv_j in row i
            a.entry(grid_.transposeEntry[ij])(0) =
                static_cast<float>(-(std::max(un, 0.0) + kj)); // -dF_j/dv_i in row j
        }
        edgeFlux_[e] = flux;
        edgeNormalGradient_[e] = normalGradient;
    }

    // Point loop: gather in a fixed order. The diagonal, in double, from the outflow and the
    // row's own face diffusivities. Shares handed out as threads come free (as the flow's).
    timer.next("turb.points");
#pragma omp parallel for schedule(dynamic, 512)
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        State r = State::Zero(), diag = State::Zero();
        const EdgeValues own = diffusivities[i].own;
        const Eigen::Vector3d xi = toEigen(grid_.coordinates[i]);
        for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k) {
            const auto j = grid_.columns[k];
            if (j == i)
                continue;
            const auto e = grid_.entryEdge(i, k);
            const EdgeValues f = edgeFlux_[e] + own.cwiseProduct(edgeNormalGradient_[e]);
            r.head<maxEquations>() += i < j ? f : EdgeValues(-f);
            // The face normal pointing out of i.
            const Eigen::Vector3d n = (i < j ? 1.0 : -1.0) * toEigen(grid_.edgeNormals[e]);
            const double outflow = 0.5 * (flow[i].tail<3>() + flow[j].tail<3>()).dot(n);
            const double dist = (toEigen(grid_.coordinates[j]) - xi).norm();
            const double geometric = dist > 0.0 ? n.norm() / dist : 0.0;
            const EdgeValues gamma = 0.5 * (diffusivities[i].total + diffusivities[j].total) - own;
            diag.head<maxEquations>().array() += std::max(outflow, 0.0) + geometric * gamma.array();
        }
        r.head<maxEquations>() -= residual_[i]; // the source times the volume
        residual_[i] = r.head<maxEquations>();
        diagonal_[i] = diag.head<maxEquations>();
    }
    gradients_ = std::vector<StateGradient>();
    edgeFlux_ = std::vector<EdgeValues>();
    edgeNormalGradient_ = std::vector<EdgeValues>();

    // Far field: what enters carries the free-stream values, what leaves its own.
    timer.next("turb.boundary");
    for (std::size_t p = 0; p < grid_.patches.size(); ++p) {
        if (patchKinds_[p] != BoundaryKind::FarField)
            continue;
        const auto& patch = grid_.patches[p];
        const auto patchPoints = static_cast<std::ptrdiff_t>(patch.points.size());
        // A patch holds each of its points once.
#pragma omp parallel for schedule(static)
        for (std::ptrdiff_t vv = 0; vv < patchPoints; ++vv) {
            const auto v = static_cast<std::size_t>(vv);
            const auto i = patch.points[v];
            const double un = flow[i].tail<3>().dot(toEigen(patch.normals[v]));
            for (int c = 0; c < m; ++c) {
                residual_[i](c) += un > 0.0 ? un * variables_[i](c) : un * far(c);
                diagonal_[i](c) += std::max(un, 0.0);
            }
        }
    }

    // Sources' implicit parts after the diagonal is complete; walls are held.
    double sum[maxEquations] = {};
#pragma omp parallel for schedule(static) reduction(+ : sum[:maxEquations])
    for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        if (isWall_[i]) {
            residual_[i].setZero();
            continue;
        }
        for (int c = 0; c < m; ++c)
            sum[c] += residual_[i](c) * residual_[i](c);
    }

    std::vector<double> rms(static_cast<std::size_t>(m));
    for (int c = 0; c < m; ++c)
        rms[static_cast<std::size_t>(c)] =
            std::sqrt(sum[c] / static_cast<double>(std::max<std::size_t>(1, grid_.pointCount())));
    return rms;
}

bool TurbulenceSolver::advance(double cfl) {
    PhaseTimer timer("turb.matrix");
    const double turbulenceCfl = std::max(cfl * cflReduction_, 1e-3);
    const auto pointCount = static_cast<std::ptrdiff_t>(grid_.pointCount());
    std::vector<State> next(variables_.size());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t i = 0; i < pointCount; ++i)
        next[static_cast<std::size_t>(i)] = variables_[static_cast<std::size_t>(i)];
    Eigen::VectorXd rhs(pointCount), update(pointCount);
    // The lengthened steps as far as this solver's own linear solves keep up (as the driver
    // does for the mean flow's): ten times less after a solve that stalls, twice more after a
    // step whose solves all made headway.
    const double scaleLimit = std::min(largestTimeStepScale_, solvableScale_);
    bool stalled = false;
    for (int c = 0; c < equations_; ++c) {
        timer.next("turb.matrix");
        auto& a = matrix_[static_cast<std::size_t>(c)];
        // Solving for relative changes: unknowns du_j / s_j, and each row divided by its
        // diagonal and s_i, so that every row's residual reads as a relative change.
        const bool relative = solvesForRelativeChange(c);
        const auto scaleOf = [&](std::size_t i) {
            return std::max(std::fabs(variables_[i](c)), std::numeric_limits<double>::min());
        };
#pragma omp parallel for schedule(static)
        for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
            const auto i = static_cast<std::size_t>(ii);
            if (isWall_[i]) {
                // Held value: an identity row.
                for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k)
                    a.entry(k)(0) = 0.0f;
                a.entry(grid_.diagonal[i])(0) = 1.0f;
                rhs[ii] = 0.0;
                continue;
            }
            // Local time step: Vol/dt = (the transport part of the diagonal) / CFL, lengthened
            // where asked.
            const double stepCfl =
                timeStepScale_ ? turbulenceCfl * std::min<double>((*timeStepScale_)[i], scaleLimit)
                               : turbulenceCfl;
            double diag =
                diagonal_[i](c) * (1.0 + 1.0 / stepCfl) + sourceJacobianTimesVolume_[i](c);
            if (!(diag > 0.0))
                diag = 1e-30 + std::fabs(diag);
            a.entry(grid_.diagonal[i])(0) = static_cast<float>(diag);
            rhs[ii] = -residual_[i](c);
            if (relative) {
                const double rowScale = 1.0 / (diag * scaleOf(i));
                for (auto k = grid_.rowStart[i]; k < grid_.rowStart[i + 1]; ++k)
                    a.entry(k)(0) = static_cast<float>(static_cast<double>(a.entry(k)(0)) *
                                                       scaleOf(grid_.columns[k]) * rowScale);
                a.entry(grid_.diagonal[i])(0) = 1.0f;
                rhs[ii] *= rowScale;
            }
        }
        timer.next("turb.factorize");
        if (!preconditioner_.factorize(a))
            return false;
        timer.next("turb.gmres");
        const auto linear =
            gmres(a, preconditioner_, rhs, update, linearIterations, linearTolerance);
        stalled = stalled || linear.finalResidual > 0.9 * linear.initialResidual;
        timer.next("turb.update", linear.iterations);
        bool finite = true;
#pragma omp parallel for schedule(static) reduction(&& : finite)
        for (std::ptrdiff_t ii = 0; ii < pointCount; ++ii) {
            const auto i = static_cast<std::size_t>(ii);
            const double du = update[ii] * (relative ? scaleOf(i) : 1.0);
            if (!std::isfinite(du)) {
                finite = false;
                continue;
            }
            const double old = variables_[i](c);
            next[i](c) = std::max(old + du, floorOf(c, old));
        }
        if (!finite)
            return false;
    }
    timer.next("turb.update");
    if (timeStepScale_)
        solvableScale_ = stalled
                             ? std::max(1.0, 0.1 * solvableScale_)
                             : std::min(2.0 * solvableScale_, std::max(1.0, largestTimeStepScale_));
    variables_ = std::move(next);
    updateEddyViscosity();
    return true;
}

} // namespace brisvane::solver
