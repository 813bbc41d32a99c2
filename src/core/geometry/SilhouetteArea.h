#pragma once

// The area a body covers seen along an axis: the union of its facets' shadows on the plane
// across that axis. Adding up the shadows of the facets that face the axis counts a place twice
// wherever the surface passes over itself (a bracket's arms, a propeller's blades, a hollow),
// and a reference area that large leaves the body's coefficients too small.

#include "core/geometry/TriangleMesh.h"

namespace brisvane {

/// The area of the union of the facets' projections onto the plane normal to `along` (a unit
/// vector), whichever way each facet faces. Swept in strips across the body: exact where the
/// outline is straight within a strip, close to it elsewhere. Facets with a non-finite corner
/// add nothing; an empty mesh, or one seen edge-on, covers 0.
double silhouetteArea(const TriangleMesh& mesh, const Vec3f& along);

} // namespace brisvane
