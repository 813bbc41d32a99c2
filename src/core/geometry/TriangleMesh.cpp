#include "core/geometry/TriangleMesh.h"

#include "core/geometry/EulerRotation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace brisvane {

TriangleMesh::TriangleMesh(std::vector<Vec3f> positions, std::vector<Vec3f> normals)
    : positions_(std::move(positions))
    , normals_(std::move(normals)) {
    if (positions_.size() != normals_.size() || positions_.size() % 3 != 0) {
        std::fprintf(stderr,
                     "TriangleMesh: %zu positions and %zu normals (need equal counts, a multiple "
                     "of three)\n",
                     positions_.size(), normals_.size());
        std::abort();
    }
    if (positions_.empty()) {
        return;
    }
    // Number-preferring, as min and max of Vector.h, written per component so that the pass
    // over a million-facet mesh stays a tight loop.
    Vec3f lo = positions_.front();
    Vec3f hi = lo;
    const auto lower = [](float a, float b) {
        return (b < a || a != a) ? b : a;
    };
    const auto higher = [](float a, float b) {
        return (b > a || a != a) ? b : a;
    };
    for (const Vec3f& p : positions_) {
        lo.x = lower(lo.x, p.x);
        lo.y = lower(lo.y, p.y);
        lo.z = lower(lo.z, p.z);
        hi.x = higher(hi.x, p.x);
        hi.y = higher(hi.y, p.y);
        hi.z = higher(hi.z, p.z);
    }
    boundingMin_ = lo;
    boundingMax_ = hi;
}

namespace {

// A zero normal has no direction: it stays zero instead of becoming NaN, so nothing downstream
// (the file written for the mesher, the renderer) ever sees NaN from a rotation.
Vec3f unitOrZero(const Vec3f& m) {
    const float lengthSquared = dot(m, m);
    if (lengthSquared > 0.0f && std::isfinite(lengthSquared)) {
        return m * (1.0f / std::sqrt(lengthSquared));
    }
    if (isFinite(m) && lengthSquared > 0.0f) {
        // Finite but too long to square in single precision.
        return vectorCast<float>(normalizedOrZero(vectorCast<double>(m)));
    }
    return {};
}

Vec3f rotate(const Mat4f& r, const Vec3f& v) {
    return (r * Vec4f{v.x, v.y, v.z, 0.0f}).xyz();
}

} // namespace

TriangleMesh TriangleMesh::rotated(const Vec3f& eulerAngles) const {
    if (eulerAngles.x == 0.0f && eulerAngles.y == 0.0f && eulerAngles.z == 0.0f) {
        return *this;
    }
    const Mat4f r = eulerXYZ(eulerAngles);
    std::vector<Vec3f> positions;
    std::vector<Vec3f> normals;
    positions.reserve(positions_.size());
    normals.reserve(normals_.size());
    for (const Vec3f& p : positions_) {
        positions.push_back(rotate(r, p));
    }
    for (const Vec3f& n : normals_) {
        normals.push_back(unitOrZero(rotate(r, n)));
    }
    return TriangleMesh(std::move(positions), std::move(normals));
}

float TriangleMesh::projectedArea(const Vec3f& along) const {
    if (positions_.size() < 3) {
        return 0.0f;
    }
    double total = 0.0;
    const std::size_t triangles = positions_.size() / 3;
    for (std::size_t t = 0; t < triangles; ++t) {
        const Vec3f& a = positions_[3 * t];
        const Vec3f c = cross(positions_[3 * t + 1] - a, positions_[3 * t + 2] - a);
        const float h = 0.5f * ((along.x * c.x + along.y * c.y) + along.z * c.z);
        if (h > 0.0f) {
            total += h;
        }
    }
    // Converting a double beyond the float range is undefined behaviour: saturate instead.
    if (total > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(total);
}

double TriangleMesh::enclosedVolume() const {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < positions_.size(); i += 3)
        sum += dot(vectorCast<double>(positions_[i]), cross(vectorCast<double>(positions_[i + 1]),
                                                            vectorCast<double>(positions_[i + 2])));
    return sum / 6.0;
}

} // namespace brisvane
