#pragma once

#include "solver/mesh/DualGrid.h"
#include "solver/numerics/ViscousFlux.h"

#include <vector>

namespace brisvane::solver {

/// How the neighbours' differences count in a least-squares gradient.
enum class GradientWeighting {
    /// Weights 1/|d|²: every neighbour counts by direction alone, the nearest as much as the
    /// farthest. Across thin wall layers this takes the steep wall-normal change from the
    /// layer's short edges, as the viscous fluxes need.
    InverseDistanceSquared,
    /// Equal weights: the long edges, which span the cells a face value is extrapolated over,
    /// count most. In thin layers on a curved wall the neighbours along a layer, which lie
    /// below its tangent plane by more than the layer is thick, then set the wall-normal slope,
    /// and they see next to none of it.
    Uniform,
};

/// Least-squares gradients, exact for linear fields on any mesh, boundaries included. The
/// normal-equation inverses depend on the grid only and are kept.
class LeastSquaresGradients {
public:
    explicit LeastSquaresGradients(
        const DualGrid& grid,
        GradientWeighting weighting = GradientWeighting::InverseDistanceSquared);

    void compute(const DualGrid& grid, const std::vector<State>& values,
                 std::vector<StateGradient>& gradients) const;

private:
    double weight(const Eigen::Vector3d& d) const {
        return weighting_ == GradientWeighting::Uniform ? 1.0 : 1.0 / d.squaredNorm();
    }

    GradientWeighting weighting_;
    std::vector<Eigen::Matrix3d> inverse_;
};

} // namespace brisvane::solver
