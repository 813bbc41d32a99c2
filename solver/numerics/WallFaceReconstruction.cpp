#include "solver/numerics/WallFaceReconstruction.h"

#include "solver/numerics/WallLaw.h"

#include <algorithm>

namespace brisvane::solver {

const Vec3d* boundaryFaceOffset(const DualGrid& grid, std::uint32_t edge) {
    const auto it = std::lower_bound(grid.boundaryEdges.begin(), grid.boundaryEdges.end(), edge);
    if (it == grid.boundaryEdges.end() || *it != edge)
        return nullptr;
    return &grid.boundaryFaceOffsets[static_cast<std::size_t>(it - grid.boundaryEdges.begin())];
}

Eigen::Vector3d wallFaceVelocity(const DualGrid& grid, const std::vector<State>& values,
                                 const StateGradient& gradient, std::size_t point,
                                 const Eigen::Vector3d& offset, const WallLayerReach* reach) {
    Eigen::Vector3d lo = values[point].tail<3>(), hi = lo;
    for (auto k = grid.rowStart[point]; k < grid.rowStart[point + 1]; ++k) {
        lo = lo.cwiseMin(values[grid.columns[k]].tail<3>());
        hi = hi.cwiseMax(values[grid.columns[k]].tail<3>());
    }
    Eigen::Vector3d u = gradient.bottomRows<3>() * offset;
    if (reach)
        u = wallLayerVelocity(u, offset.dot(reach->normal), *reach);
    return u.cwiseMax(lo).cwiseMin(hi);
}

Eigen::Vector3d wallLayerVelocity(const Eigen::Vector3d& linear, double height,
                                  const WallLayerReach& reach) {
    if (!(height > 0.0) || !(reach.distance > 0.0))
        return linear;
    const Eigen::Vector3d along = linear - linear.dot(reach.normal) * reach.normal;
    const double fraction = height / reach.distance;
    const double referenceSpeed = along.norm() / fraction;
    const double ratio =
        wallLayerSpeedRatio(referenceSpeed, reach.distance, height, reach.kinematicViscosity);
    return linear + (ratio / fraction - 1.0) * along;
}

} // namespace brisvane::solver
