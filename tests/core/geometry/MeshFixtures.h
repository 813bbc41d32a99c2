#pragma once

// Small meshes built in code, with answers known by hand.

#include "core/geometry/TriangleMesh.h"

#include <array>
#include <cstdint>
#include <vector>

namespace brisvane::test {

using Triangle = std::array<std::uint32_t, 3>;

/// Unrolls indexed triangles into a mesh; every vertex gets its facet's unit normal.
inline TriangleMesh meshOf(const std::vector<Vec3f>& points, const std::vector<Triangle>& faces) {
    std::vector<Vec3f> positions;
    std::vector<Vec3f> normals;
    for (const Triangle& f : faces) {
        const Vec3f n =
            normalizedOrZero(cross(points[f[1]] - points[f[0]], points[f[2]] - points[f[0]]));
        for (const std::uint32_t i : f) {
            positions.push_back(points[i]);
            normals.push_back(n);
        }
    }
    return TriangleMesh(std::move(positions), std::move(normals));
}

/// Both meshes' facets in one mesh, `a`'s first.
inline TriangleMesh joined(const TriangleMesh& a, const TriangleMesh& b) {
    std::vector<Vec3f> positions = a.positions();
    std::vector<Vec3f> normals = a.normals();
    positions.insert(positions.end(), b.positions().begin(), b.positions().end());
    normals.insert(normals.end(), b.normals().begin(), b.normals().end());
    return TriangleMesh(std::move(positions), std::move(normals));
}

/// The corners of the axis-aligned cube [lo, hi]^3; corner i has x from bit 0, y from bit 1,
/// z from bit 2.
inline std::vector<Vec3f> cubeCorners(float lo = 0.0f, float hi = 1.0f) {
    std::vector<Vec3f> c;
    for (int i = 0; i < 8; ++i) {
        c.push_back({(i & 1) ? hi : lo, (i & 2) ? hi : lo, (i & 4) ? hi : lo});
    }
    return c;
}

/// The twelve triangles of a cube over `cubeCorners`, wound counter-clockwise from outside.
inline std::vector<Triangle> cubeFaces() {
    return {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
}

inline TriangleMesh cube(float lo = 0.0f, float hi = 1.0f) {
    return meshOf(cubeCorners(lo, hi), cubeFaces());
}

inline TriangleMesh tetrahedron() {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                  {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

/// Writes `value`'s bytes in memory order (little-endian on every platform we build for).
template <typename T>
void appendBytes(std::vector<std::byte>& out, const T& value) {
    const auto* b = reinterpret_cast<const std::byte*>(&value);
    out.insert(out.end(), b, b + sizeof(T));
}

} // namespace brisvane::test
