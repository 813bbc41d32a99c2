#pragma once

// The pairs of facets of an indexed triangle list that pass through each other, found through
// a bounding-volume hierarchy over the facets' boxes, so that a million-facet body is searched
// in about a second rather than in a million squared tests, however unevenly its facets are
// spread.

#include "core/geometry/Vector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brisvane {

struct FacetPair {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    friend bool operator==(const FacetPair&, const FacetPair&) = default;
};

/// Every pair of facets (first < second, three `indices` into `positions` each) that share no
/// vertex and cross in the sense of `trianglesCross` with `tolerance`, in increasing order.
/// Facets that share a vertex are neighbours and are not tested. Positions must be finite.
/// The search stops after `limit` pairs: the caller names the defect, it does not list it.
std::vector<FacetPair> crossingFacets(std::span<const Vec3f> positions,
                                      std::span<const std::uint32_t> indices, double tolerance,
                                      std::size_t limit);

} // namespace brisvane
