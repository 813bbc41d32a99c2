#include "TestBodies.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace brisvane::test {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct Builder {
    std::vector<Vec3f> positions;
    void triangle(Vec3f a, Vec3f b, Vec3f c) { positions.insert(positions.end(), {a, b, c}); }
    void quad(Vec3f a, Vec3f b, Vec3f c, Vec3f d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    TriangleMesh build() {
        std::vector<Vec3f> normals;
        for (std::size_t i = 0; i < positions.size(); i += 3) {
            Vec3f n = normalizedOrZero(
                cross(positions[i + 1] - positions[i], positions[i + 2] - positions[i]));
            normals.insert(normals.end(), {n, n, n});
        }
        return TriangleMesh(std::move(positions), std::move(normals));
    }
};

// A closed surface of the unit sphere's parametrization mapped through `shape`.
template <typename Shape>
TriangleMesh parametric(int segments, Shape shape) {
    const int rings = segments / 2;
    auto at = [&](int i, int j) {
        // The poles are exact points, so that the surface closes there.
        const double theta = std::numbers::pi * double(j) / double(rings);
        const double phi = 2 * std::numbers::pi * double(i % segments) / double(segments);
        const double ring = (j == 0 || j == rings) ? 0.0 : std::sin(theta);
        const double up = j == 0 ? 1.0 : (j == rings ? -1.0 : std::cos(theta));
        return shape(float(ring * std::cos(phi)), float(up), float(ring * std::sin(phi)));
    };
    Builder b;
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            Vec3f p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
            if (j > 0)
                b.triangle(p00, p11, p10);
            if (j < rings - 1)
                b.triangle(p00, p01, p11);
        }
    return b.build();
}

float superellipse(float u) {
    return std::copysign(std::pow(std::abs(u), 0.25f), u);
}

} // namespace

TriangleMesh sphere(float radius, int segments) {
    return parametric(segments, [&](float x, float y, float z) {
        return Vec3f{radius * x, radius * y, radius * z};
    });
}

TriangleMesh roundedBox(Vec3f h, int segments) {
    return parametric(segments, [&](float x, float y, float z) {
        return Vec3f{h.x * superellipse(x), h.y * superellipse(y), h.z * superellipse(z)};
    });
}

namespace {

enum class TrailingEdge { slanted, sharp, blunt, rounded };

TriangleMesh wing(float chord, float span, float thicknessRatio, TrailingEdge edge, int chordPoints,
                  int spanPoints, float radius = 0) {
    // NACA's own last coefficient leaves the trailing edge open by 0.25 % of the chord; the
    // usual modified one closes it.
    const float last = edge == TrailingEdge::blunt ? 0.1015f : 0.1036f;
    auto open = [thicknessRatio, last](float x) {
        return 5 * thicknessRatio *
               (0.2969f * std::sqrt(x) - 0.1260f * x - 0.3516f * x * x + 0.2843f * x * x * x -
                last * x * x * x * x);
    };
    // A sharp edge: the section's thickness shrinks linearly to nothing at the trailing edge.
    const bool closes = edge == TrailingEdge::sharp || edge == TrailingEdge::rounded;
    auto thickness = [&](float x) {
        return closes ? open(x) - x * open(1) : open(x);
    };
    // Section from the trailing edge over the upper side to the leading edge and back below.
    std::vector<Vec2f> section;
    float lastX = 1;
    if (edge == TrailingEdge::rounded) {
        // The circle on the chord line that touches both sides, from the lower side's touching
        // point round the trailing edge to the upper one's, in 16 pieces.
        auto gap = [&](double centre, float& touching) {
            double nearest = 1e9;
            for (int k = 0; k <= 20000; ++k) {
                const float x = 0.8f + 0.2f * float(k) / 20000.0f;
                const double d = std::hypot(double(x) - centre, double(thickness(x)));
                if (d < nearest) {
                    nearest = d;
                    touching = x;
                }
            }
            return nearest;
        };
        double lo = 0.8, hi = 1.0;
        for (int k = 0; k < 50; ++k) {
            const double mid = 0.5 * (lo + hi);
            (gap(mid, lastX) > double(radius) ? lo : hi) = mid;
        }
        const double centre = 0.5 * (lo + hi);
        gap(centre, lastX);
        const double reach = std::atan2(double(thickness(lastX)), double(lastX) - centre);
        for (int k = 0; k < 8; ++k) {
            const double a = reach * k / 8;
            section.push_back({float(centre + double(radius) * std::cos(a)),
                               float(double(radius) * std::sin(a))});
        }
    }
    for (int i = chordPoints; i >= 0; --i) {
        float x = 0.5f * (1 - std::cos(pi * float(i) / float(chordPoints)));
        if (x <= lastX)
            section.push_back({x, thickness(x)});
    }
    const std::size_t upper = section.size();
    // The lower side stops short of the trailing edge, except where a flat base closes it.
    if (edge == TrailingEdge::rounded) {
        for (std::size_t i = upper - 2; i >= 1; --i)
            section.push_back({section[i].x, -section[i].y});
    } else {
        const int lowerEnd = edge == TrailingEdge::blunt ? chordPoints + 1 : chordPoints;
        for (int i = 1; i < lowerEnd; ++i) {
            float x = 0.5f * (1 - std::cos(pi * float(i) / float(chordPoints)));
            section.push_back({x, -thickness(x)});
        }
    }
    const std::size_t m = section.size();
    auto point = [&](std::size_t i, float z) {
        return Vec3f{chord * section[i % m].x, chord * section[i % m].y, z};
    };
    Builder b;
    for (int k = 0; k < spanPoints; ++k) {
        float z0 = -span / 2 + span * float(k) / float(spanPoints);
        float z1 = -span / 2 + span * float(k + 1) / float(spanPoints);
        for (std::size_t i = 0; i < m; ++i)
            b.quad(point(i, z0), point(i, z1), point(i + 1, z1), point(i + 1, z0));
    }
    // Tips: strips between the upper point i and the lower point m − i (m − 1 − i with a base).
    for (float z : {-span / 2, span / 2}) {
        bool flip = z > 0;
        auto tri = [&](Vec3f p, Vec3f q, Vec3f r) {
            flip ? b.triangle(p, r, q) : b.triangle(p, q, r);
        };
        if (edge == TrailingEdge::blunt) {
            const auto c = std::size_t(chordPoints);
            for (std::size_t i = 0; i + 1 < c; ++i) {
                Vec3f u0 = point(i, z), u1 = point(i + 1, z);
                Vec3f l0 = point(m - 1 - i, z), l1 = point(m - 2 - i, z);
                tri(u0, u1, l1);
                tri(u0, l1, l0);
            }
            tri(point(c - 1, z), point(c, z), point(c + 1, z));
            continue;
        }
        tri(point(0, z), point(1, z), point(m - 1, z));
        for (std::size_t i = 1; i < m / 2; ++i) {
            Vec3f u0 = point(i, z), u1 = point(i + 1, z), l0 = point(m - i, z);
            if (i + 1 == m / 2) { // the leading edge closes the strip
                tri(u0, u1, l0);
            } else {
                Vec3f l1 = point(m - i - 1, z);
                tri(u0, u1, l1);
                tri(u0, l1, l0);
            }
        }
    }
    return b.build();
}

} // namespace

TriangleMesh nacaWing(float chord, float span, int chordPoints, int spanPoints) {
    return wing(chord, span, 0.12f, TrailingEdge::slanted, chordPoints, spanPoints);
}

TriangleMesh bluntWing(float chord, float span, int chordPoints, int spanPoints) {
    return wing(chord, span, 0.12f, TrailingEdge::blunt, chordPoints, spanPoints);
}

TriangleMesh sharpWing(float chord, float span, float thicknessRatio, int chordPoints,
                       int spanPoints) {
    return wing(chord, span, thicknessRatio, TrailingEdge::sharp, chordPoints, spanPoints);
}

TriangleMesh roundedWing(float chord, float span, float radius, int chordPoints, int spanPoints) {
    return wing(chord, span, 0.12f, TrailingEdge::rounded, chordPoints, spanPoints, radius / chord);
}

TriangleMesh cone(float radius, float height, int segments) {
    Builder b;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * pi * float(i) / float(segments);
        const float a1 = 2 * pi * float(i + 1) / float(segments);
        const Vec3f p0{radius * std::cos(a0), 0, radius * std::sin(a0)};
        const Vec3f p1{radius * std::cos(a1), 0, radius * std::sin(a1)};
        b.triangle(p0, Vec3f{0, height, 0}, p1);
        b.triangle(p0, p1, Vec3f{0, 0, 0});
    }
    return b.build();
}

TriangleMesh box(Vec3f lo, Vec3f hi) {
    auto p = [&](int i) {
        return Vec3f{(i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z};
    };
    Builder b;
    b.quad(p(0), p(1), p(3), p(2));
    b.quad(p(4), p(6), p(7), p(5));
    b.quad(p(0), p(4), p(5), p(1));
    b.quad(p(2), p(3), p(7), p(6));
    b.quad(p(0), p(2), p(6), p(4));
    b.quad(p(1), p(5), p(7), p(3));
    return b.build();
}

TriangleMesh withoutLastFacets(const TriangleMesh& mesh, std::size_t count) {
    std::vector<Vec3f> positions = mesh.positions();
    std::vector<Vec3f> normals = mesh.normals();
    positions.resize(positions.size() - 3 * count);
    normals.resize(normals.size() - 3 * count);
    return TriangleMesh(std::move(positions), std::move(normals));
}

TriangleMesh merged(const TriangleMesh& a, const TriangleMesh& b) {
    std::vector<Vec3f> positions = a.positions();
    std::vector<Vec3f> normals = a.normals();
    positions.insert(positions.end(), b.positions().begin(), b.positions().end());
    normals.insert(normals.end(), b.normals().begin(), b.normals().end());
    return TriangleMesh(std::move(positions), std::move(normals));
}

TriangleMesh translated(const TriangleMesh& mesh, Vec3f offset) {
    std::vector<Vec3f> positions = mesh.positions();
    for (Vec3f& p : positions)
        p = p + offset;
    return TriangleMesh(std::move(positions), mesh.normals());
}

TriangleMesh turnedWhere(const TriangleMesh& mesh, const std::function<bool(Vec3f)>& pick) {
    std::vector<Vec3f> positions = mesh.positions();
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        if (pick(positions[i]) && pick(positions[i + 1]) && pick(positions[i + 2]))
            std::swap(positions[i + 1], positions[i + 2]);
    return TriangleMesh(std::move(positions), mesh.normals());
}

} // namespace brisvane::test
