#pragma once

#include "solver/mesh/DualGrid.h"
#include "solver/numerics/ViscousFlux.h"

#include <cstdint>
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

/// The thin layers over the walls, as the wall distance sees them. A field that follows a
/// wall, as a boundary layer does, changes with the distance; but along a curved layer the
/// straight edge between two points of one layer dips towards the wall, and its far end lies
/// below the near end's tangent plane by more than the layer is thick. On such edges (see
/// midpointDipsTowardsTheWall) a displacement counts, along the near end's wall normal, the
/// change of wall distance instead: a gradient fitted to it does not turn the steep
/// wall-normal change into a tangential slope, and a face value extrapolated with it stays at
/// the layer's height. Elsewhere, and on plane walls, it is the edge itself.
class WallLayerCoordinates {
public:
    WallLayerCoordinates() = default;
    /// distance: every point's wall distance (infinite where there is no wall).
    WallLayerCoordinates(const DualGrid& grid, std::vector<double> distance,
                         const std::vector<std::uint8_t>& isWall);

    bool empty() const { return distance_.empty(); }
    /// Whether the edge (i, j) takes layer displacements: it dips towards the wall, and is not
    /// an edge along the wall itself, whose face values the wall sets.
    bool alongALayer(const DualGrid& grid, std::size_t i, std::size_t j) const;
    /// The displacement from point i to point j, x_j - x_i where the edge is not along a layer.
    Eigen::Vector3d displacement(const DualGrid& grid, std::size_t i, std::size_t j) const;

private:
    std::vector<double> distance_;
    std::vector<Eigen::Vector3d> normal_; // unit, the wall distance's gradient
    std::vector<std::uint8_t> isWall_;
};

/// Point gradients of a field of states.
class GradientMethod {
public:
    virtual ~GradientMethod() = default;
    virtual void compute(const DualGrid& grid, const std::vector<State>& values,
                         std::vector<StateGradient>& gradients) const = 0;
};

/// Least-squares gradients, exact for linear fields on any mesh, boundaries included. The
/// normal-equation inverses depend on the grid only and are kept.
class LeastSquaresGradients final : public GradientMethod {
public:
    explicit LeastSquaresGradients(
        const DualGrid& grid,
        GradientWeighting weighting = GradientWeighting::InverseDistanceSquared);

    void compute(const DualGrid& grid, const std::vector<State>& values,
                 std::vector<StateGradient>& gradients) const override;

private:
    double weight(const Eigen::Vector3d& d) const {
        return weighting_ == GradientWeighting::Uniform ? 1.0 : 1.0 / d.squaredNorm();
    }

    GradientWeighting weighting_;
    std::vector<Eigen::Matrix3d> inverse_;
};

/// Green-Gauss gradients on the median dual: the flux of the field through each control
/// volume's faces over its volume, edge faces at the mean of the edge's ends. A point's
/// gradient is its control volume's mean, so at the top of a stack of thin wall layers it does
/// not carry the steep near-wall change into the large cells above, and inside the layers it
/// sees the wall-normal change that neighbours on a curved wall hide from least squares.
/// Boundary pieces take the field at their own centroids. Edge faces' mean values are exact for
/// linear fields on simplices away from the boundary only; a matrix per point, the sums for the
/// coordinates themselves, undoes the rest, so that every point's gradient of a linear field is
/// exact. Where that matrix is near singular, the point takes least squares instead.
class GreenGaussGradients final : public GradientMethod {
public:
    /// With layers, the sums are made exact for fields linear in the layers' displacements
    /// instead: fields that follow a curved wall's layers.
    explicit GreenGaussGradients(const DualGrid& grid,
                                 const WallLayerCoordinates* layers = nullptr);

    void compute(const DualGrid& grid, const std::vector<State>& values,
                 std::vector<StateGradient>& gradients) const override;

private:
    // Boundary pieces: point i's gradient gains weight * values[j] / volume_i for each term.
    struct BoundaryTerm {
        std::uint32_t j;
        Eigen::Vector3d weight;
    };
    std::vector<std::uint32_t> termStart_; // per point, into terms_
    std::vector<BoundaryTerm> terms_;
    std::vector<Eigen::Matrix3d> correction_;
    std::vector<char> leastSquares_; // 1: the point's gradient is least squares' instead

    StateGradient sum(const DualGrid& grid, const std::vector<State>& values, std::size_t i) const;
    // The sums of the displacements themselves at point i: a linear field of slope g gives g M.
    Eigen::Matrix3d displacementSums(const DualGrid& grid, const WallLayerCoordinates* layers,
                                     std::size_t i) const;
};

} // namespace brisvane::solver
