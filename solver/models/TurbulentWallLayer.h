#pragma once

#include "solver/driver/RunSettings.h"
#include "solver/mesh/DualGrid.h"
#include "solver/models/WallPointVectors.h"
#include "solver/numerics/FlowState.h"
#include "solver/numerics/WallFaceReconstruction.h"

#include <cstdint>
#include <vector>

namespace brisvane::solver {

/// The turbulent wall layer of a flow model's no-slip walls where its first points off the wall
/// may lie beyond the viscous sublayer, as on a body without near-wall layers: where the law of
/// the wall stands in for what the cells cannot resolve (the gap's viscosity, the velocity on
/// the faces beside the wall, the wall's shear) and where the wall points' momentum balance
/// beyond it goes back to the flow. The flow models hold their velocity in components 1 to 3
/// of a State, and give each wall point's own density and laminar viscosity.
class TurbulentWallLayer {
public:
    /// Inactive until setWallDistance.
    TurbulentWallLayer() = default;
    /// The wall's unit normals, out of the flow. isWall: one flag per mesh point, which must
    /// outlive the layer.
    TurbulentWallLayer(const DualGrid& grid, const std::vector<BoundaryKind>& patchKinds,
                       const std::vector<std::uint8_t>& isWall);

    /// The wall distance of every point; null for none (laminar runs), which leaves every part
    /// of the wall to its cells. The vector must outlive its use.
    void setWallDistance(const std::vector<double>* wallDistance);
    bool active() const { return wallDistance_ != nullptr; }
    const std::vector<double>& wallDistance() const { return *wallDistance_; }

    /// A wall point's wall layer, with the kinematic viscosity it is to take; false where it has
    /// none (inactive, or the wall folds there).
    bool reach(std::size_t wall, double kinematicViscosity, WallLayerReach& reach) const;

    /// The velocities on both sides of the dual face between a wall point and a point off the
    /// wall (`left` and `right`, as reconstructed), bent to the law of the wall where it departs
    /// from the linear profile. `values`: each point's state, velocity in components 1 to 3.
    void bendGapFace(std::size_t wall, std::size_t off, const std::vector<State>& values,
                     double kinematicViscosity, Eigen::Vector3d& left,
                     Eigen::Vector3d& right) const;

    /// The viscosity of the edge between a wall point and a point off the wall, given the mean
    /// of its two ends' (laminar plus eddy): no more than carries the law of the wall's shear.
    /// `viscosity` and `density` are the wall point's.
    double gapViscosity(double mean, std::size_t wall, std::size_t off,
                        const std::vector<State>& values, double viscosity, double density) const;

    /// The law of the wall's shear force on a wall point's wall piece, and how far it stands for
    /// the wall's force: none where the sublayer is resolved.
    struct LawForce {
        Eigen::Vector3d shear = Eigen::Vector3d::Zero();
        double share = 0.0;
        double yPlus = 0.0;
    };
    LawForce lawForce(std::size_t slot, const std::vector<State>& values, double density,
                      double viscosity) const;

    /// Where the first points off the wall lie beyond the viscous sublayer, the wall's force
    /// becomes its pressure and the law's shear, and the shear the law's; the balance beyond
    /// them is kept as the slot's excess where the cell holds more than the boundary layer.
    /// `force` holds the momentum balance on entry.
    void takeLawForce(std::size_t slot, const LawForce& law, const Eigen::Vector3d& pressure,
                      Eigen::Vector3d& force, Eigen::Vector3d& shear);

    /// Hands each wall point's excess to its points off the wall: `give(point, force)` once for
    /// each neighbour, in a fixed order, so that the result does not depend on the thread count.
    template <typename Give>
    void returnExcess(Give&& give) const;

private:
    double offWallWeight(std::size_t wall, std::uint32_t entry,
                         const Eigen::Vector3d& normal) const;
    Eigen::Vector3d faceVelocity(std::size_t off, const std::vector<State>& values,
                                 const WallLayerReach& reach) const;

    const DualGrid* grid_ = nullptr;
    std::vector<BoundaryKind> patchKinds_;
    const std::vector<std::uint8_t>* isWall_ = nullptr;
    const std::vector<double>* wallDistance_ = nullptr;
    WallPointVectors normal_;     // unit, out of the flow
    WallPointVectors reach_;      // see setWallDistance
    WallPointVectors excess_;     // the wall volume's momentum loss beyond the wall's force
    std::vector<double> wetArea_; // each wall point's wetted area, by slot
};

template <typename Give>
void TurbulentWallLayer::returnExcess(Give&& give) const {
    // A wall point's volume reaches half a cell into the flow, and its momentum balance is
    // dropped for the wall's force. Where that cell holds the whole boundary layer and flow
    // above it, the balance beyond the law's force (the pressure change and momentum across
    // the half cell) was lost to the flow too: on a wing without near-wall layers some fifty
    // times its friction, a total-pressure deficit 10 cm thick over the rear of the upper
    // surface, and a tenth of its lift gone. That part goes back to the points off the wall,
    // each by the weight it has in the law's shear. In slot order. Inside the layer (a plate's
    // log layer) the balance is the layer's own and stays with the wall.
    const DualGrid& grid = *grid_;
    for (std::size_t s = 0; s < excess_.size(); ++s) {
        const Eigen::Vector3d excess = excess_[s];
        if (excess.isZero())
            continue;
        const auto i = excess_.point(s);
        const Eigen::Vector3d normal = normal_[s];
        double weights = 0.0;
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k)
            weights += offWallWeight(i, k, normal);
        if (!(weights > 0.0))
            continue;
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k)
            give(grid.columns[k], Eigen::Vector3d(offWallWeight(i, k, normal) / weights * excess));
    }
}

} // namespace brisvane::solver
