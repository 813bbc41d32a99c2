#include "solver/numerics/Gradients.h"

#include "solver/driver/SolverError.h"
#include "solver/numerics/Limiter.h"

#include <Eigen/LU>
#include <cmath>
#include <utility>

namespace brisvane::solver {

LeastSquaresGradients::LeastSquaresGradients(const DualGrid& grid, GradientWeighting weighting)
    : weighting_(weighting)
    , inverse_(grid.pointCount()) {
    const auto n = static_cast<std::ptrdiff_t>(grid.pointCount());
    bool singular = false;
#pragma omp parallel for schedule(static) reduction(|| : singular)
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const Eigen::Vector3d xi = toEigen(grid.coordinates[static_cast<std::size_t>(i)]);
        // Whether the neighbours span the space is a question of their directions alone: the
        // matrix's own size would refuse a sound point whose edges differ in length by orders
        // of magnitude, as on a thin wall layer over a short blunt base.
        Eigen::Matrix3d m = Eigen::Matrix3d::Zero(), directions = Eigen::Matrix3d::Zero();
        for (auto k = grid.rowStart[static_cast<std::size_t>(i)];
             k < grid.rowStart[static_cast<std::size_t>(i) + 1]; ++k) {
            const auto j = grid.columns[k];
            if (j == static_cast<std::uint32_t>(i))
                continue;
            const Eigen::Vector3d d = toEigen(grid.coordinates[j]) - xi;
            m += weight(d) * d * d.transpose();
            directions += d * d.transpose() / d.squaredNorm();
        }
        Eigen::Matrix3d inv = Eigen::Matrix3d::Zero();
        if (grid.dimensions == 2) {
            const Eigen::Matrix2d d2 = directions.topLeftCorner<2, 2>();
            if (!(std::abs(d2.determinant()) > 1e-12 * d2.squaredNorm()))
                singular = true;
            else
                inv.topLeftCorner<2, 2>() = m.topLeftCorner<2, 2>().inverse();
        } else {
            if (!(std::abs(directions.determinant()) > 1e-12 * std::pow(directions.norm(), 3)))
                singular = true;
            else
                inv = m.inverse();
        }
        if (!inv.allFinite())
            singular = true;
        inverse_[static_cast<std::size_t>(i)] = inv;
    }
    if (singular)
        throw SolverError("The mesh has a point whose neighbours all lie in one plane (or line in "
                          "2-D); gradients cannot be formed there.");
}

void LeastSquaresGradients::compute(const DualGrid& grid, const std::vector<State>& values,
                                    std::vector<StateGradient>& gradients) const {
    const auto n = static_cast<std::ptrdiff_t>(grid.pointCount());
    // Chunks as threads come free: one held up elsewhere on the machine stalls no one.
#pragma omp parallel for schedule(dynamic, 1024)
    for (std::ptrdiff_t ii = 0; ii < n; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        const Eigen::Vector3d xi = toEigen(grid.coordinates[i]);
        StateGradient b = StateGradient::Zero();
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
            const auto j = grid.columns[k];
            if (j == i)
                continue;
            const Eigen::Vector3d d = toEigen(grid.coordinates[j]) - xi;
            b += (values[j] - values[i]) * (weight(d) * d).transpose();
        }
        gradients[i] = b * inverse_[i]; // inverse is symmetric
    }
}

WallLayerCoordinates::WallLayerCoordinates(const DualGrid& grid, std::vector<double> distance,
                                           const std::vector<std::uint8_t>& isWall)
    : distance_(std::move(distance))
    , normal_(grid.pointCount(), Eigen::Vector3d::Zero())
    , isWall_(isWall) {
    // The distance's gradient by weighted least squares, point by point: no field-sized
    // temporaries on top of the solver's arrays.
    const auto n = static_cast<std::ptrdiff_t>(grid.pointCount());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < n; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        if (!std::isfinite(distance_[i]))
            continue;
        const Eigen::Vector3d xi = toEigen(grid.coordinates[i]);
        Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
        Eigen::Vector3d b = Eigen::Vector3d::Zero();
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
            const auto j = grid.columns[k];
            if (j == i || !std::isfinite(distance_[j]))
                continue;
            const Eigen::Vector3d d = toEigen(grid.coordinates[j]) - xi;
            const double w = 1.0 / d.squaredNorm();
            m += w * d * d.transpose();
            b += w * (distance_[j] - distance_[i]) * d;
        }
        if (grid.dimensions == 2) {
            m(2, 2) = 1.0;
            b.z() = 0.0;
        }
        const Eigen::FullPivLU<Eigen::Matrix3d> lu(m);
        if (lu.isInvertible())
            normal_[i] = lu.solve(b).normalized();
    }
}

bool WallLayerCoordinates::alongALayer(const DualGrid& grid, std::size_t i, std::size_t j) const {
    if (distance_.empty() || (isWall_[i] && isWall_[j]))
        return false;
    const Eigen::Vector3d half =
        0.5 * (toEigen(grid.coordinates[j]) - toEigen(grid.coordinates[i]));
    return midpointDipsTowardsTheWall(distance_[i], distance_[j], normal_[i], normal_[j], half);
}

Eigen::Vector3d WallLayerCoordinates::displacement(const DualGrid& grid, std::size_t i,
                                                   std::size_t j) const {
    const Eigen::Vector3d d = toEigen(grid.coordinates[j]) - toEigen(grid.coordinates[i]);
    if (!alongALayer(grid, i, j))
        return d;
    return d + normal_[i] * ((distance_[j] - distance_[i]) - normal_[i].dot(d));
}

GreenGaussGradients::GreenGaussGradients(const DualGrid& grid, const WallLayerCoordinates* layers) {
    const std::size_t n = grid.pointCount();
    std::vector<std::vector<BoundaryTerm>> perPoint(n);
    std::vector<std::uint32_t> slot(n, 0);
    for (const auto& patch : grid.patches) {
        for (std::uint32_t k = 0; k < patch.points.size(); ++k)
            slot[patch.points[k]] = k;
        std::vector<std::vector<BoundaryTerm>> pieces(patch.points.size());
        std::vector<Eigen::Vector3d> sum(patch.points.size(), Eigen::Vector3d::Zero());
        std::vector<double> size(patch.points.size(), 0.0);
        auto add = [&](std::uint32_t a, std::uint32_t j, const Eigen::Vector3d& w) {
            pieces[slot[a]].push_back({j, w});
        };
        const auto& faces = patch.faces;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const auto* nodes = faces.nodes.data() + faces.offsets[f];
            const int k = static_cast<int>(faces.offsets[f + 1] - faces.offsets[f]);
            auto x = [&](int v) {
                return toEigen(grid.coordinates[nodes[(v + k) % k]]);
            };
            // The face's outward side: the one its points' boundary area vectors share.
            Eigen::Vector3d outward = Eigen::Vector3d::Zero();
            for (int v = 0; v < k; ++v)
                outward += toEigen(patch.normals[slot[nodes[v]]]);
            if (grid.dimensions == 2) {
                const Eigen::Vector3d t = x(1) - x(0);
                Eigen::Vector3d normal(t.y(), -t.x(), 0.0);
                if (normal.dot(outward) < 0.0)
                    normal = -normal;
                // Each end's half, its field at the half's midpoint.
                for (int v = 0; v < 2; ++v) {
                    add(nodes[v], nodes[v], 0.375 * normal);
                    add(nodes[v], nodes[1 - v], 0.125 * normal);
                    sum[slot[nodes[v]]] += 0.5 * normal;
                    size[slot[nodes[v]]] += 0.5 * normal.norm();
                }
                continue;
            }
            Eigen::Vector3d cf = Eigen::Vector3d::Zero();
            for (int v = 0; v < k; ++v)
                cf += x(v);
            cf /= k;
            Eigen::Vector3d area = Eigen::Vector3d::Zero();
            for (int v = 0; v < k; ++v)
                area += (x(v) - cf).cross(x(v + 1) - cf);
            const double sign = area.dot(outward) < 0.0 ? -0.5 : 0.5;
            // Each point's piece is two triangles, (point, next edge's midpoint, face centre)
            // and (point, face centre, previous edge's midpoint); each takes the field at its
            // centroid.
            for (int v = 0; v < k; ++v) {
                const Eigen::Vector3d xa = x(v);
                const Eigen::Vector3d n1 = sign * (0.5 * (xa + x(v + 1)) - xa).cross(cf - xa);
                const Eigen::Vector3d n2 = sign * (cf - xa).cross(0.5 * (xa + x(v - 1)) - xa);
                const auto a = nodes[v];
                add(a, a, 0.5 * (n1 + n2));
                add(a, nodes[(v + 1) % k], n1 / 6.0);
                add(a, nodes[(v + k - 1) % k], n2 / 6.0);
                for (int u = 0; u < k; ++u)
                    add(a, nodes[u], (n1 + n2) / (3.0 * k));
                sum[slot[a]] += n1 + n2;
                size[slot[a]] += n1.norm() + n2.norm();
            }
        }
        for (std::size_t s = 0; s < patch.points.size(); ++s) {
            const auto i = patch.points[s];
            // A face whose side the area vectors left unclear: the piece takes the point's own
            // value, as the grid's area vector stands.
            if ((sum[s] - toEigen(patch.normals[s])).norm() > 1e-9 * size[s])
                pieces[s] = {{i, toEigen(patch.normals[s])}};
            perPoint[i].insert(perPoint[i].end(), pieces[s].begin(), pieces[s].end());
        }
    }
    termStart_.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        termStart_[i + 1] = termStart_[i] + static_cast<std::uint32_t>(perPoint[i].size());
    terms_.reserve(termStart_[n]);
    for (auto& list : perPoint)
        terms_.insert(terms_.end(), list.begin(), list.end());

    correction_.assign(n, Eigen::Matrix3d::Identity());
    leastSquares_.assign(n, 0);
    const auto count = static_cast<std::ptrdiff_t>(n);
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ii = 0; ii < count; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        const Eigen::Matrix3d m = displacementSums(grid, layers, i);
        Eigen::Matrix3d& c = correction_[i];
        if (grid.dimensions == 2) {
            const Eigen::Matrix2d m2 = m.topLeftCorner<2, 2>();
            if (m2.determinant() > 0.25)
                c.topLeftCorner<2, 2>() = m2.inverse();
        } else if (m.determinant() > 0.25) {
            c = m.inverse();
        }
        if (c != Eigen::Matrix3d::Identity() || m == Eigen::Matrix3d::Identity())
            continue;
        // The sums cannot tell some directions apart here (a corner of hexahedra, whose three
        // edges' faces all lean the same way): least squares take over.
        Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
        const Eigen::Vector3d xi = toEigen(grid.coordinates[i]);
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
            const Eigen::Vector3d d = toEigen(grid.coordinates[grid.columns[k]]) - xi;
            if (grid.columns[k] != i)
                normal += d * d.transpose() / d.squaredNorm();
        }
        if (grid.dimensions == 2)
            c.topLeftCorner<2, 2>() = normal.topLeftCorner<2, 2>().inverse();
        else
            c = normal.inverse();
        leastSquares_[i] = 1;
    }
}

StateGradient GreenGaussGradients::sum(const DualGrid& grid, const std::vector<State>& values,
                                       std::size_t i) const {
    // The faces' area vectors sum to zero round each control volume, so differences to the
    // point's own value give the same sum, and a constant field no gradient at all.
    StateGradient g = StateGradient::Zero();
    for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
        const auto j = grid.columns[k];
        if (j == i)
            continue;
        const Eigen::Vector3d area = toEigen(grid.edgeNormals[grid.entryEdge(i, k)]);
        g += (values[j] - values[i]) * (j > i ? 0.5 * area : -0.5 * area).transpose();
    }
    for (auto t = termStart_[i]; t < termStart_[i + 1]; ++t)
        g += (values[terms_[t].j] - values[i]) * terms_[t].weight.transpose();
    return g / grid.volumes[i];
}

Eigen::Matrix3d GreenGaussGradients::displacementSums(const DualGrid& grid,
                                                      const WallLayerCoordinates* layers,
                                                      std::size_t i) const {
    const auto to = [&](std::size_t j) -> Eigen::Vector3d {
        return layers
                   ? layers->displacement(grid, i, j)
                   : Eigen::Vector3d(toEigen(grid.coordinates[j]) - toEigen(grid.coordinates[i]));
    };
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
        const auto j = grid.columns[k];
        if (j == i)
            continue;
        const Eigen::Vector3d area = toEigen(grid.edgeNormals[grid.entryEdge(i, k)]);
        m += to(j) * (j > i ? 0.5 * area : -0.5 * area).transpose();
    }
    for (auto t = termStart_[i]; t < termStart_[i + 1]; ++t)
        if (terms_[t].j != i)
            m += to(terms_[t].j) * terms_[t].weight.transpose();
    return m / grid.volumes[i];
}

void GreenGaussGradients::compute(const DualGrid& grid, const std::vector<State>& values,
                                  std::vector<StateGradient>& gradients) const {
    const auto n = static_cast<std::ptrdiff_t>(grid.pointCount());
#pragma omp parallel for schedule(dynamic, 1024)
    for (std::ptrdiff_t ii = 0; ii < n; ++ii) {
        const auto i = static_cast<std::size_t>(ii);
        if (!leastSquares_[i]) {
            gradients[i] = sum(grid, values, i) * correction_[i];
            continue;
        }
        const Eigen::Vector3d xi = toEigen(grid.coordinates[i]);
        StateGradient b = StateGradient::Zero();
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
            const Eigen::Vector3d d = toEigen(grid.coordinates[grid.columns[k]]) - xi;
            if (grid.columns[k] != i)
                b += (values[grid.columns[k]] - values[i]) * (d / d.squaredNorm()).transpose();
        }
        gradients[i] = b * correction_[i];
    }
}

} // namespace brisvane::solver
