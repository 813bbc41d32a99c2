#pragma once

#include "solver/mesh/DualGrid.h"
#include "solver/numerics/ViscousFlux.h"

#include <cstdint>
#include <vector>

namespace brisvane::solver {

/// A turbulent wall layer seen from one no-slip wall point: where its neighbours off the wall
/// lie, so that the linear profile its gradient describes can be bent to the law of the wall.
struct WallLayerReach {
    Eigen::Vector3d normal = Eigen::Vector3d::Zero(); // unit, into the flow
    double distance = 0.0; // mean wall distance of the point's neighbours off the wall
    double kinematicViscosity = 0.0;
};

/// The offset from an edge's midpoint to its dual face's centroid, if both of the edge's points
/// lie on the boundary; null otherwise.
const Vec3d* boundaryFaceOffset(const DualGrid& grid, std::uint32_t edge);

/// The velocity on the dual face of an edge between two points of a no-slip wall, seen from one
/// of them. Both ends are at rest, so the edge's midpoint value is zero, yet the face reaches
/// half a cell into the flow and carries the mass and momentum that pass beside the wall. The
/// wall face under it is at rest, so the velocity grows from zero at the midpoint to the face's
/// centroid (`offset` from the midpoint) as the point's gradient says, clipped to the range of
/// the velocities around the point. `values` hold the velocity in components 1 to 3.
/// With `reach`, a turbulent wall layer's, the profile follows the law of the wall instead (see
/// wallLayerVelocity).
Eigen::Vector3d wallFaceVelocity(const DualGrid& grid, const std::vector<State>& values,
                                 const StateGradient& gradient, std::size_t point,
                                 const Eigen::Vector3d& offset,
                                 const WallLayerReach* reach = nullptr);

/// The velocity at `height` above the wall where a profile growing linearly from the wall
/// gives `linear`, by the law of the wall instead: its part along the wall raised as Spalding's
/// law raises the speed below the reference distance (unchanged in the viscous sublayer, up to
/// several times in the log layer), the part across the wall left linear.
Eigen::Vector3d wallLayerVelocity(const Eigen::Vector3d& linear, double height,
                                  const WallLayerReach& reach);

} // namespace brisvane::solver
