#include "solver/numerics/Gradients.h"

#include "solver/driver/SolverError.h"

#include <Eigen/LU>
#include <cmath>

namespace brisvane::solver {

LeastSquaresGradients::LeastSquaresGradients(const DualGrid& grid, GradientWeighting weighting)
    : weighting_(weighting)
    , inverse_(grid.pointCount()) {
    const auto n = static_cast<std::ptrdiff_t>(grid.pointCount());
    bool singular = false;
#pragma omp parallel for schedule(static) reduction(|| : singular)
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const Eigen::Vector3d xi = toEigen(grid.coordinates[static_cast<std::size_t>(i)]);
        Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
        for (auto k = grid.rowStart[static_cast<std::size_t>(i)];
             k < grid.rowStart[static_cast<std::size_t>(i) + 1]; ++k) {
            const auto j = grid.columns[k];
            if (j == static_cast<std::uint32_t>(i))
                continue;
            const Eigen::Vector3d d = toEigen(grid.coordinates[j]) - xi;
            m += weight(d) * d * d.transpose();
        }
        Eigen::Matrix3d inv = Eigen::Matrix3d::Zero();
        if (grid.dimensions == 2) {
            const Eigen::Matrix2d m2 = m.topLeftCorner<2, 2>();
            const double det = m2.determinant();
            if (!(std::abs(det) > 1e-12 * m2.squaredNorm()))
                singular = true;
            else
                inv.topLeftCorner<2, 2>() = m2.inverse();
        } else {
            const double det = m.determinant();
            if (!(std::abs(det) > 1e-12 * std::pow(m.norm(), 3)))
                singular = true;
            else
                inv = m.inverse();
        }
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

} // namespace brisvane::solver
