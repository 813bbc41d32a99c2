#pragma once

#include "solver/driver/RunSettings.h"
#include "solver/mesh/DualGrid.h"
#include "solver/numerics/Gradients.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace brisvane::solver {

/// The gradients a flow model extrapolates its face values with where they are not the weighted
/// least squares its viscous fluxes take: uniform least squares, or Green-Gauss that follow the
/// wall's layers once the wall distance is known.
class FaceValueGradients {
public:
    FaceValueGradients() = default;
    /// None without MUSCL or for the weighted least squares.
    FaceValueGradients(const DualGrid& grid, bool muscl, ReconstructionGradients choice);

    /// Turbulent runs: the wall distance of every point, null for none; Green-Gauss gradients
    /// then follow the wall's layers where their edges dip towards it.
    void setWallLayer(const DualGrid& grid, const std::vector<double>* wallDistance,
                      const std::vector<std::uint8_t>& isWall);

    /// Null: the weighted least squares.
    const GradientMethod* method() const { return method_.get(); }

    /// Each end's way across the edge from i to j, `d` = x_j - x_i, in the terms its gradient
    /// was taken in: along a layer, the layers' displacements.
    std::pair<Eigen::Vector3d, Eigen::Vector3d>
    edgeWays(const DualGrid& grid, std::size_t i, std::size_t j, const Eigen::Vector3d& d) const;

private:
    bool greenGauss_ = false;
    std::unique_ptr<GradientMethod> method_;
    WallLayerCoordinates layers_;
};

} // namespace brisvane::solver
