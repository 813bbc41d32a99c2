#pragma once
// Fewer facets for a closed surface whose facets are far finer than any cell meshed on it: a
// scan or a fine export of a million facets costs the mesher minutes to parametrize, while a
// tenth of them describes the same shape to well under a cell.
#include "core/geometry/TriangleMesh.h"

#include <cstddef>

namespace brisvane::SurfaceSimplification {

/// Collapses edges of `mesh`, the one that moves the surface least first (by the squared
/// distances to the planes of the facets each corner stood on), until at most `targetFacets`
/// remain or the next collapse would move the surface by more than `tolerance`. A collapse that
/// would make the surface non-manifold, turn a facet over or make it a sliver is skipped, so a
/// closed, consistently oriented surface stays closed and keeps its orientation. Facet normals
/// of the result are the facets' own. A mesh already at or under the target is returned as is.
TriangleMesh simplified(const TriangleMesh& mesh, std::size_t targetFacets, float tolerance);

} // namespace brisvane::SurfaceSimplification
