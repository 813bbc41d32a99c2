#pragma once

#include "solver/mesh/Mesh.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brisvane::solver {

/// One marker's share of the dual grid: its points, the outward area vector of each point's
/// boundary piece, and the marker's faces (global point numbers) for output.
struct BoundaryPatch {
    std::string name;
    std::vector<std::uint32_t> points;
    std::vector<Vec3d> normals;
    ElementList faces;
};

/// The median dual of a mixed-element mesh: control volumes around the points, an area vector
/// per edge (oriented from the lower to the higher point number), and the symmetric adjacency
/// that both the edge loops and the block matrix use.
struct DualGrid {
    int dimensions = 3;
    std::vector<Vec3d> coordinates;
    std::vector<double> volumes;

    std::vector<std::array<std::uint32_t, 2>> edges; // first < second
    std::vector<Vec3d> edgeNormals;

    // Adjacency in compressed rows, each row sorted and holding its own diagonal.
    std::vector<std::uint32_t> rowStart;
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> diagonal;       // entry of (i, i)
    std::vector<std::uint32_t> transposeEntry; // entry of (j, i) for the entry (i, j)
    // The edges are sorted by their ends, so the entries right of row i's diagonal are its
    // edges to higher points in order: entry k there is edge k + upperEdgeOffset[i] (modulo
    // 2^32). This maps entries to edges and back without a table of either.
    std::vector<std::uint32_t> upperEdgeOffset;

    /// The edge of the off-diagonal entry k of row i.
    std::uint32_t entryEdge(std::size_t i, std::uint32_t k) const {
        const std::uint32_t j = columns[k];
        return j > i ? k + upperEdgeOffset[i] : transposeEntry[k] + upperEdgeOffset[j];
    }
    /// The entry (i, j) of the edge e = (i, j), i < j.
    std::uint32_t edgeEntry(std::size_t e) const {
        return static_cast<std::uint32_t>(e) - upperEdgeOffset[edges[e][0]];
    }

    std::vector<BoundaryPatch> patches;

    // The edges of the boundary faces (sorted), and for each the offset from its midpoint to the
    // centroid of its dual face. The midpoint lies on the boundary, but the face reaches half a
    // cell into the flow, and the centroid is where its flux is.
    std::vector<std::uint32_t> boundaryEdges;
    std::vector<Vec3d> boundaryFaceOffsets;

    // The part of each point for threaded preconditioners (one part per thread, each a run of
    // point numbers); empty: the preconditioners cut the point numbers into even runs.
    std::vector<std::uint16_t> threadParts;

    std::size_t pointCount() const { return coordinates.size(); }
};

/// Builds the dual grid; throws SolverError on degenerate cells, marker faces that are not
/// faces of the mesh, and boundaries left open by the markers.
DualGrid buildDualGrid(const Mesh& mesh);

} // namespace brisvane::solver
