/*
 * Builds the gradient method for face values, if one is chosen, and gives each edge end the
 * displacement that matches it. A later wall distance rebuilds only Green-Gauss, and edgeWays then
 * reads the same layers.
 */
#include "solver/models/FaceValueGradients.h"

namespace brisvane::solver {

FaceValueGradients::FaceValueGradients(const DualGrid& grid, bool muscl,
                                       ReconstructionGradients choice)
    : greenGauss_(muscl && choice == ReconstructionGradients::GreenGauss) {
    if (muscl && choice == ReconstructionGradients::LeastSquares)
        method_ = std::make_unique<LeastSquaresGradients>(grid, GradientWeighting::Uniform);
    if (greenGauss_)
        method_ = std::make_unique<GreenGaussGradients>(grid);
}

void FaceValueGradients::setWallLayer(const DualGrid& grid, const std::vector<double>* wallDistance,
                                      const std::vector<std::uint8_t>& isWall) {
    // Otherwise the layers stay empty, and edgeWays returns d for both ends.
    if (!greenGauss_)
        return;
    // The old gradients go first, so that two never take memory at once.
    method_.reset();
    layers_ =
        wallDistance ? WallLayerCoordinates(grid, *wallDistance, isWall) : WallLayerCoordinates();
    // The method is given the address of layers_, so they are filled first.
    method_ = std::make_unique<GreenGaussGradients>(grid, layers_.empty() ? nullptr : &layers_);
}

std::pair<Eigen::Vector3d, Eigen::Vector3d>
FaceValueGradients::edgeWays(const DualGrid& grid, std::size_t i, std::size_t j,
                             const Eigen::Vector3d& d) const {
    // The displacement from j is negated so that both ways run from i to j, like d.
    if (!layers_.empty() && layers_.alongALayer(grid, i, j))
        return {layers_.displacement(grid, i, j), -layers_.displacement(grid, j, i)};
    return {d, d};
}

} // namespace brisvane::solver
