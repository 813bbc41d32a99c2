#pragma once
// Cell sizes a body's own facets ask for where its surface curves: a leading edge, a rounded
// rim. Measured across smooth edges only, so that the corners of a flat plate or a sharp
// trailing edge ask for nothing here (their sizes come from the distance to the sharp edges),
// and spread into the space around the body with a bounded growth, on a regular grid that the
// mesher interpolates at almost no cost per point.
#include "core/geometry/TriangleMesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brisvane::CurvatureSizing {

/// Sizes on a regular grid of nodes, z varying fastest, then y, then x.
struct SizeGrid {
    Vec3f origin{};
    float spacing = 0;
    std::array<int, 3> counts{};
    std::vector<float> values;

    float at(int i, int j, int k) const {
        return values[(std::size_t(i) * std::size_t(counts[1]) + std::size_t(j)) *
                          std::size_t(counts[2]) +
                      std::size_t(k)];
    }
    /// Trilinear interpolation, as the mesher reads the grid; the nearest node's value outside.
    float interpolated(const Vec3f& point) const;
    /// Whether `point` lies in the grid's box; an empty grid covers nothing.
    bool covers(const Vec3f& point) const;
};

/// Cells around a full turn of the surface, by the way it faces a flow: `upstream` where its
/// outward normal points up the flow (a leading edge, where the flow stops and turns), `across`
/// where it lies along the flow, `downstream` where it faces down the flow (the flow leaves a
/// body there, so a rounded trailing edge asks for fewer than a leading edge of the same
/// radius); linear in between, and `across` everywhere without a flow.
struct CellsPerTurn {
    float upstream = 12;
    float across = 12;
    float downstream = 12;
};

/// One size per welded vertex: `cells` around a full turn of the surface at the curvature
/// measured over the facets around the vertex (the dihedral angles of its smooth edges, those
/// under `sharpDegrees`, times their lengths, over the facets' area), clamped to [`smallest`,
/// `largest`]; `largest` where the surface is flat between sharp edges. A vertex where a smooth
/// surface closes to a tip (it turns by more than a cube's corner, and no sharp edge meets
/// there) asks for a tenth of `largest` at most. `flow` is a unit vector or zero.
std::vector<float> vertexSizes(const WeldedMesh& mesh, const CellsPerTurn& cells,
                               float sharpDegrees, float smallest, float largest,
                               const Vec3f& flow = {});

/// At each node, the smallest of each vertex's size plus `gradation` times its distance to the
/// node (less half a node diagonal, so that between the nodes around a vertex its size holds
/// nearly) where that is under `ceiling`, else `beyond`. The `facets` between the vertices (three
/// indices each, may be empty) carry their corners' sizes across their insides, linearly, so
/// that a long facet along a leading edge is as fine between its corners as at them. The grid
/// covers the vertices whose sizes are under `ceiling` and the space around them out to where
/// their sizes grow to it, with at most `maxNodes` nodes (coarser ones where that space is
/// large, never finer than half the smallest size). Empty (no values) when no vertex asks for
/// less than `ceiling`.
SizeGrid spread(const std::vector<Vec3f>& positions, const std::vector<float>& sizes, float ceiling,
                float beyond, float gradation, std::size_t maxNodes,
                const std::vector<std::uint32_t>& facets = {});

/// About how many tetrahedra the sizes of `grids` ask for where they are under `ceiling`, none
/// finer than `floor`: each node's share of space over a regular tetrahedron's volume at its
/// size. Where grids overlap, the later one counts (a finer grid around an earlier one's finest
/// parts).
double cellsAsked(std::span<const SizeGrid* const> grids, float ceiling, float floor = 0);

/// The smallest floor on the sizes of `grids` under which they ask for at most `budget` cells
/// (to within a hundredth of the floor): 0 when they ask for no more without one. A CAD part's
/// small fillets and holes, sized for their curvature, can ask for millions of cells that a
/// flow around the whole part has no use for.
float budgetFloor(std::span<const SizeGrid* const> grids, float ceiling, double budget);

} // namespace brisvane::CurvatureSizing
