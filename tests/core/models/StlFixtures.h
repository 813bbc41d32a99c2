#pragma once

#include "core/geometry/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace brisvane::test {

/// A closed tetrahedron: 4 facets, no open edges.
inline TriangleMesh tetrahedron() {
    const Vec3f a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1};
    std::vector<Vec3f> positions{a, c, b, a, b, d, a, d, c, b, c, d};
    std::vector<Vec3f> normals(positions.size(), Vec3f{0, 0, 0});
    return TriangleMesh(std::move(positions), std::move(normals));
}

/// One lone triangle: 3 open edges.
inline TriangleMesh singleTriangle() {
    std::vector<Vec3f> positions{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
    std::vector<Vec3f> normals(3, Vec3f{0, 0, 1});
    return TriangleMesh(std::move(positions), std::move(normals));
}

/// An axis-aligned box of 12 facets, wound outward.
inline TriangleMesh box(Vec3f lo, Vec3f hi) {
    const auto corner = [&](int i) {
        return Vec3f{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    std::vector<Vec3f> positions;
    for (const auto& f : faces)
        for (int i : f)
            positions.push_back(corner(i));
    std::vector<Vec3f> normals(positions.size(), Vec3f{0, 0, 0});
    return TriangleMesh(std::move(positions), std::move(normals));
}

/// A closed UV sphere: `segments` around, half as many from pole to pole, about segments²
/// facets.
inline TriangleMesh sphere(Vec3f centre, float radius, int segments) {
    const int rings = std::max(2, segments / 2);
    const auto point = [&](int ring, int around) {
        const double theta = 3.14159265358979 * ring / rings;
        const double phi = 2 * 3.14159265358979 * (around % segments) / segments;
        return Vec3f{centre.x + radius * float(std::sin(theta) * std::cos(phi)),
                     centre.y + radius * float(std::cos(theta)),
                     centre.z + radius * float(std::sin(theta) * std::sin(phi))};
    };
    std::vector<Vec3f> positions;
    for (int ring = 0; ring < rings; ++ring) {
        for (int around = 0; around < segments; ++around) {
            const Vec3f a = point(ring, around), b = point(ring, around + 1);
            const Vec3f c = point(ring + 1, around), d = point(ring + 1, around + 1);
            if (ring > 0)
                positions.insert(positions.end(), {a, b, c});
            if (ring + 1 < rings)
                positions.insert(positions.end(), {b, d, c});
        }
    }
    std::vector<Vec3f> normals(positions.size(), Vec3f{0, 0, 0});
    return TriangleMesh(std::move(positions), std::move(normals));
}

/// Two meshes as one facet list (they may cross).
inline TriangleMesh merged(const TriangleMesh& a, const TriangleMesh& b) {
    std::vector<Vec3f> positions = a.positions();
    positions.insert(positions.end(), b.positions().begin(), b.positions().end());
    std::vector<Vec3f> normals(positions.size(), Vec3f{0, 0, 0});
    return TriangleMesh(std::move(positions), std::move(normals));
}

/// Bodies that cannot be meshed, each with the start of the reason the user is given, and a
/// good one (no reason).
struct BodyFixture {
    const char* file;
    TriangleMesh body;
    const char* reason;
};

inline std::vector<BodyFixture> bodyFixtures() {
    const TriangleMesh cube = box({0, 0, 0}, {1, 1, 1});
    std::vector<Vec3f> open = cube.positions();
    open.resize(open.size() - 6);
    std::vector<Vec3f> nan = cube.positions();
    nan[7].y = std::numeric_limits<float>::quiet_NaN();
    return {
        {"open_box.stl", TriangleMesh(open, std::vector<Vec3f>(open.size())),
         "The STL is not water-tight: 4 open edges."},
        {"nan.stl", TriangleMesh(nan, std::vector<Vec3f>(nan.size())),
         "The STL has 1 facet with coordinates that are not numbers"},
        {"two_spheres.stl", merged(sphere({0, 0, 0}, 1, 24), sphere({0.8f, 0, 0}, 1, 24)),
         "The body has 2 parts that overlap: their surfaces cross"},
        {"sphere.stl", sphere({0, 0, 0}, 1, 24), nullptr},
    };
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// An 80-byte header (starting with `header`), the little-endian count and `facets` × 50 bytes.
inline std::string binarySTL(std::uint32_t storedCount, std::size_t facets,
                             const std::string& header = {}) {
    std::string bytes(80, '\0');
    bytes.replace(0, header.size(), header);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((storedCount >> (8 * i)) & 0xFFu));
    }
    bytes.append(facets * 50, '\0');
    return bytes;
}

} // namespace brisvane::test
