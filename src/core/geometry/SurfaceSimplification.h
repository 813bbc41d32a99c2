#pragma once
// Fewer facets for a closed surface whose facets are far finer than any cell meshed on it: a
// scan or a fine export of a million facets costs the mesher minutes to parametrize, while a
// tenth of them describes the same shape to well under a cell.
#include "core/geometry/TriangleMesh.h"

#include <cstddef>
#include <functional>

namespace brisvane::SurfaceSimplification {

/// Collapses edges of `mesh`, the one that moves the surface least first (by the squared
/// distances to the planes of the facets each corner stood on), until at most `targetFacets`
/// remain or the next collapse would move the surface by more than `tolerance`. A collapse that
/// would make the surface non-manifold, turn a facet over or make it a sliver is skipped, so a
/// closed, consistently oriented surface stays closed and keeps its orientation. Facet normals
/// of the result are the facets' own. A mesh already at or under the target is returned as is.
TriangleMesh simplified(const TriangleMesh& mesh, std::size_t targetFacets, float tolerance);

/// The same closed surface with facets of about `size` (at a point) across, for a volume mesher
/// that keeps them as they are: a needle or a sliver among them leaves cells as flat as itself.
/// Edges longer than 4/3 of the size are split at their middle, which moves nothing; edges
/// shorter than 4/5 of it are collapsed, under the checks of `simplified`, where that moves the
/// surface by at most `tolerance`; a short edge that must stay asks for its own length (not under
/// `smallest`) around it, so that its neighbours are split to match. No corner is made or moved
/// within a few millionths of the body's size of another, where gmsh would merge them. An edge
/// far shorter than `smallest` (a needle's) is collapsed even where that leaves longer edges
/// around it for the next splits. An edge between two facets that lie within `tolerance` of one
/// plane is flipped where that makes them rounder. Splits stop at `maxFacets`. Where the result
/// would cross itself, it is made again within a tenth of the tolerance, and failing that the
/// mesh is returned as is, as is anything but a closed surface of two facets on every edge.
TriangleMesh evened(const TriangleMesh& mesh, const std::function<float(const Vec3f&)>& size,
                    float smallest, float tolerance, std::size_t maxFacets);

} // namespace brisvane::SurfaceSimplification
