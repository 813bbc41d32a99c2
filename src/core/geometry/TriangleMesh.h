#pragma once

// The body's surface: an unindexed triangle list with one normal per vertex, and the
// operations the application performs on it (welding, open edges, rotation, projected area,
// binary STL writing). All of them are pure functions of an immutable value except
// `writeBinarySTL`, which writes its file.

#include "core/geometry/Vector.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace brisvane {

/// The indexed form of a `TriangleMesh`: welded positions in order of first appearance, one
/// unit normal per welded vertex, and three indices per input triangle in input order.
struct WeldedMesh {
    std::vector<Vec3f> positions;
    std::vector<Vec3f> normals;
    std::vector<std::uint32_t> indices;

    friend bool operator==(const WeldedMesh&, const WeldedMesh&) = default;
};

class TriangleMesh {
public:
    /// The empty mesh: no triangles, both bounds (0, 0, 0).
    TriangleMesh() = default;

    /// Takes ownership of the arrays and computes the bounds (number-preferring, so NaN
    /// components are skipped). Precondition: equal counts, a multiple of three; a call that
    /// breaks it is a programming error and aborts the program.
    TriangleMesh(std::vector<Vec3f> positions, std::vector<Vec3f> normals);

    /// Vertex positions, three consecutive entries per triangle, in winding order.
    const std::vector<Vec3f>& positions() const { return positions_; }
    /// One normal per entry of `positions()`.
    const std::vector<Vec3f>& normals() const { return normals_; }
    const Vec3f& boundingMin() const { return boundingMin_; }
    const Vec3f& boundingMax() const { return boundingMax_; }

    std::size_t triangleCount() const { return positions_.size() / 3; }
    bool isEmpty() const { return positions_.empty(); }

    /// Turns the mesh about the origin by `eulerXYZ(eulerAngles)` (angles about X, Y, Z in
    /// radians). Angles that are all zero return the mesh unchanged; otherwise every normal is
    /// renormalised, and a zero or non-finite normal becomes (0, 0, 0) rather than NaN.
    TriangleMesh rotated(const Vec3f& eulerAngles) const;

    /// Merges vertices whose positions round to the same cell of size `epsilon` (default:
    /// 1e-5 of the largest extent, at least 1e-9). The cell is coarsened where needed so that
    /// every cell index fits 32 bits; each non-finite position stays a vertex of its own.
    /// An `epsilon` of 0 gives the finest cell that fits; a negative or NaN one falls back to
    /// the default.
    /// Throws std::length_error for a mesh of 2^32 - 1 or more distinct vertices.
    WeldedMesh welded(std::optional<float> epsilon = std::nullopt) const;

    /// The number of edges, after welding with the same tolerance as `welded`, that exactly
    /// one triangle uses. Edges whose two ends weld together are not counted.
    std::int64_t openEdgeCount(std::optional<float> epsilon = std::nullopt) const;
    /// The volume the facets enclose, negative when they face inward.
    double enclosedVolume() const;

    /// The sum of the areas of the triangles facing `along` (not normalised here: pass a unit
    /// vector), projected onto the plane normal to it: a closed body's silhouette area.
    float projectedArea(const Vec3f& along) const;

    /// Writes the mesh as a binary STL file (80 zero bytes, the facet count, 50 bytes per
    /// facet with the facet's first-vertex normal) in one write that creates or replaces the
    /// file. Throws std::system_error for a failed write and std::length_error for a mesh of
    /// 2^32 facets or more, before touching the file.
    void writeBinarySTL(const std::filesystem::path& path) const;

    /// Compares positions, normals and bounds, entry by entry with floating-point equality.
    friend bool operator==(const TriangleMesh&, const TriangleMesh&) = default;

private:
    std::vector<Vec3f> positions_;
    std::vector<Vec3f> normals_;
    Vec3f boundingMin_{};
    Vec3f boundingMax_{};
};

} // namespace brisvane
