#pragma once

// What a body's surface is made of, looked at before it is meshed: whether its coordinates
// can be meshed at all, whether it is closed, how many parts it has and whether they cross,
// and whether each part encloses a volume. A closed surface whose facets disagree about which
// side is outside is turned consistently outward, each part by the sign of its volume, since
// a mesher takes such a surface for one that intersects itself.

#include "core/geometry/TriangleMesh.h"

#include <cstdint>
#include <optional>

namespace brisvane {

/// The first reason, in this order, why a body cannot be meshed.
enum class BodyDefect {
    noFacets,
    nonFiniteCoordinates, // NaN or infinite
    coarseCoordinates,    // single precision is coarser than the body (far from the origin)
    openEdges,            // edges used by one facet only
    overusedEdges,        // edges shared by more than two facets, within one part
    notOrientable,        // no choice of sides agrees along every edge
    flat,                 // a part that encloses no volume (zero thickness)
    overlappingParts,     // parts that cross or lie inside one another
    touchingParts,        // parts that meet along edges or faces they share, and do not cross
    selfIntersecting,     // one part crosses itself
};

struct BodyInspection {
    std::int64_t facets = 0;
    std::int64_t nonFiniteFacets = 0;
    /// The largest coordinate magnitude and the spacing of single-precision values there.
    float largestCoordinate = 0;
    float coordinateSpacing = 0;
    /// The largest extent of the bounds.
    float extent = 0;
    std::int64_t openEdges = 0;
    std::int64_t overusedEdges = 0;
    /// Facets on the same three vertices, wound the same way, as another facet.
    std::int64_t repeatedFacets = 0;
    /// Facets whose corners weld together: they have no area and are left out.
    std::int64_t collapsedFacets = 0;
    /// Facets on the same three vertices as others, left out: two sides of the body that meet
    /// with no room between them, or a facet given twice.
    std::int64_t surplusFacets = 0;
    /// Connected sets of facets (through edges shared by two facets); where edges are shared
    /// by more, facets that lie on the same three vertices as another belong to none.
    std::int64_t parts = 0;
    /// Facets turned to agree with their neighbours or to face outward.
    std::int64_t reorientedFacets = 0;
    std::int64_t orientationConflicts = 0;
    std::int64_t flatParts = 0;
    /// Crossing facet pairs within one part, and between different parts (both capped).
    std::int64_t selfCrossings = 0;
    std::int64_t partCrossings = 0;
    /// Parts that lie inside another part.
    std::int64_t nestedParts = 0;
    /// Where the first crossing was found.
    Vec3f crossingAt{};

    std::optional<BodyDefect> defect;
    /// The body to mesh when it differs from the input: facets turned consistently outward,
    /// collapsed facets left out. None when there is a defect or nothing had to change.
    std::optional<TriangleMesh> changed;
};

/// Single precision must resolve this share of the body's extent where the body lies, or its
/// facets fold and merge.
inline constexpr float coordinateSpacingShare = 1e-4f;

/// Crossing facet pairs beyond this are not looked for.
inline constexpr std::size_t crossingSearchLimit = 1000;

/// Looks at `body` (see above). Never throws for any input except std::bad_alloc and the
/// welding's limit of 2^32 - 1 distinct vertices (std::length_error).
BodyInspection inspectBody(const TriangleMesh& body);

} // namespace brisvane
