#include "core/geometry/SurfaceSimplification.h"

#include "core/geometry/CrossingFacets.h"

#include <queue>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brisvane::SurfaceSimplification {

namespace {

// The squared distance to a set of planes as a quadratic form: x·Ax + 2 b·x + c, A symmetric.
struct Quadric {
    double a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0;
    Vec3d b{};
    double c = 0;

    static Quadric ofPlane(const Vec3d& n, double d) {
        Quadric q;
        q.a00 = n.x * n.x;
        q.a01 = n.x * n.y;
        q.a02 = n.x * n.z;
        q.a11 = n.y * n.y;
        q.a12 = n.y * n.z;
        q.a22 = n.z * n.z;
        q.b = n * d;
        q.c = d * d;
        return q;
    }
    Quadric& operator+=(const Quadric& o) {
        a00 += o.a00;
        a01 += o.a01;
        a02 += o.a02;
        a11 += o.a11;
        a12 += o.a12;
        a22 += o.a22;
        b += o.b;
        c += o.c;
        return *this;
    }
    double at(const Vec3d& p) const {
        const Vec3d ap{a00 * p.x + a01 * p.y + a02 * p.z, a01 * p.x + a11 * p.y + a12 * p.z,
                       a02 * p.x + a12 * p.y + a22 * p.z};
        return std::max(0.0, dot(p, ap) + 2 * dot(b, p) + c);
    }
    // The point of least value, when A is well enough conditioned to have one.
    bool minimum(Vec3d& p) const {
        const double c00 = a11 * a22 - a12 * a12;
        const double c01 = a02 * a12 - a01 * a22;
        const double c02 = a01 * a12 - a02 * a11;
        const double det = a00 * c00 + a01 * c01 + a02 * c02;
        const double scale = a00 + a11 + a22;
        if (!(std::abs(det) > 1e-9 * scale * scale * scale))
            return false;
        const double c11 = a00 * a22 - a02 * a02;
        const double c12 = a01 * a02 - a00 * a12;
        const double c22 = a00 * a11 - a01 * a01;
        p = Vec3d{c00 * b.x + c01 * b.y + c02 * b.z, c01 * b.x + c11 * b.y + c12 * b.z,
                  c02 * b.x + c12 * b.y + c22 * b.z} *
            (-1.0 / det);
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
};

// The corners listed in each cell of a grid: each cell's a chain of entries, the first found by
// open addressing on the cell's key. A map of a list per cell allocated a list for nearly every
// corner (the cells are a few millionths of the body wide), and its lookups took a fifth of the
// evening.
class CellLists {
public:
    void add(std::uint64_t cell, std::uint32_t corner) {
        if (2 * (used_ + 1) > slots_.size())
            grow();
        Slot& slot = slots_[find(cell)];
        if (slot.first == none) {
            slot.key = cell;
            ++used_;
        }
        entries_.push_back({corner, slot.first});
        slot.first = std::uint32_t(entries_.size() - 1);
    }

    /// Whether `found` holds for any corner listed in `cell`.
    template <typename Found>
    bool any(std::uint64_t cell, const Found& found) const {
        if (slots_.empty())
            return false;
        for (std::uint32_t e = slots_[find(cell)].first; e != none; e = entries_[e].next)
            if (found(entries_[e].corner))
                return true;
        return false;
    }

private:
    static constexpr std::uint32_t none = 0xffffffffu;
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t first = none;
    };
    struct Entry {
        std::uint32_t corner;
        std::uint32_t next;
    };

    // The slot that holds `cell`, or the empty one where it would go.
    std::size_t find(std::uint64_t cell) const {
        std::uint64_t h = cell;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = std::size_t(h) & mask;
        while (slots_[at].first != none && slots_[at].key != cell)
            at = (at + 1) & mask;
        return at;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
        for (const Slot& slot : old)
            if (slot.first != none)
                slots_[find(slot.key)] = slot;
    }

    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    std::size_t used_ = 0;
};

// Small, so that the heap of a million facets' edges stays in cache as far as it can.
struct Candidate {
    double cost;
    std::uint32_t a, b;
    std::uint32_t stampA, stampB;
    bool operator>(const Candidate& o) const { return cost > o.cost; }
};

// Facets within 10° of one plane: an edge between them is no feature of the surface.
const double flatCosine = std::cos(10.0 * std::numbers::pi / 180.0);

// Facets that meet at more than this bend the surface at a crease evening keeps.
const double creaseCosine = std::cos(30.0 * std::numbers::pi / 180.0);

// Facets up to this many times longer than a short edge that must stay are no needles.
constexpr float keptAspect = 4;

// 1 for an equilateral triangle, towards 0 for a sliver or a needle.
double shape(const Vec3d& p, const Vec3d& q, const Vec3d& r) {
    const double area2 = length(cross(q - p, r - p));
    const double sum = lengthSquared(q - p) + lengthSquared(r - q) + lengthSquared(p - r);
    return sum > 0 ? 2 * std::sqrt(3.0) * area2 / sum : 0;
}

class Simplifier {
public:
    explicit Simplifier(const WeldedMesh& welded) {
        points_.reserve(welded.positions.size());
        for (const Vec3f& p : welded.positions)
            points_.push_back({p.x, p.y, p.z});
        quadrics_.resize(points_.size());
        around_.resize(points_.size());
        stamps_.assign(points_.size(), 0);
        for (std::size_t i = 0; i + 2 < welded.indices.size(); i += 3) {
            const std::array<std::uint32_t, 3> t{welded.indices[i], welded.indices[i + 1],
                                                 welded.indices[i + 2]};
            // A facet whose corners weld into a line leaves its neighbours sharing its edge.
            if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0])
                continue;
            const auto id = std::uint32_t(triangles_.size());
            triangles_.push_back(t);
            alive_.push_back(true);
            const Vec3d n = cross(points_[t[1]] - points_[t[0]], points_[t[2]] - points_[t[0]]);
            const double area = length(n);
            if (area > 0) {
                const Vec3d unit = n / area;
                const Quadric q = Quadric::ofPlane(unit, -dot(unit, points_[t[0]]));
                for (std::uint32_t v : t)
                    quadrics_[v] += q;
            }
            for (std::uint32_t v : t)
                around_[v].push_back(id);
        }
        live_ = triangles_.size();
    }

    void run(std::size_t target, double tolerance) {
        const double limit = tolerance * tolerance;
        std::vector<Candidate> edges;
        edges.reserve(triangles_.size() * 3 / 2 + 1);
        for (const auto& t : triangles_)
            for (int k = 0; k < 3; ++k)
                if (t[k] < t[(k + 1) % 3]) {
                    Vec3d at;
                    edges.push_back(
                        {collapseCost(t[k], t[(k + 1) % 3], at), t[k], t[(k + 1) % 3], 0, 0});
                }
        heap_ = decltype(heap_)(std::greater<>(), std::move(edges));
        // Four facets are the fewest a closed surface has.
        while (live_ > std::max<std::size_t>(target, 4) && !heap_.empty()) {
            const Candidate c = heap_.top();
            heap_.pop();
            if (c.cost > limit)
                break;
            if (stamps_[c.a] != c.stampA || stamps_[c.b] != c.stampB || around_[c.a].empty() ||
                around_[c.b].empty())
                continue;
            Vec3d at;
            collapseCost(c.a, c.b, at);
            if (!collapsible(c.a, c.b, at))
                continue;
            collapse(c.a, c.b, at);
        }
    }

    void even(const std::function<float(const Vec3f&)>& size, float smallest, double tolerance,
              std::size_t maxFacets, double apart) {
        queueing_ = false;
        smallest_ = smallest;
        apart_ = apart;
        // A split adds a corner; a closed surface of at most maxFacets facets has about half as
        // many corners.
        const std::size_t corners = std::max(points_.size(), maxFacets / 2 + 2);
        points_.reserve(corners);
        quadrics_.reserve(corners);
        stamps_.reserve(corners);
        around_.reserve(corners);
        for (std::uint32_t v = 0; v < points_.size(); ++v)
            place(v);
        sizes_.reserve(corners);
        for (const Vec3d& p : points_)
            sizes_.push_back(size(single(p)));
        findCreases();
        // Each pass halves the long edges: a needle a thousand times longer than wide takes ten.
        // What is left after these has a reason to stay (a collapse that would move the surface
        // too far, a split past the bound).
        for (int pass = 0; pass < 24; ++pass) {
            const std::size_t splits = splitLong(size, maxFacets);
            const std::size_t collapses = collapseShort(tolerance);
            const std::size_t flips = flipThin(tolerance);
            if (splits + collapses + flips == 0)
                break;
        }
        // A needle's collapse in the last pass can leave an edge a split must shorten.
        for (int pass = 0; pass < 8 && splitLong(size, maxFacets) > 0; ++pass)
            flipThin(tolerance);
    }

    // Every edge on exactly two facets.
    bool closedManifold() const {
        std::vector<std::uint64_t> edges;
        edges.reserve(3 * live_);
        for (std::size_t i = 0; i < triangles_.size(); ++i) {
            if (!alive_[i])
                continue;
            const auto& t = triangles_[i];
            for (int k = 0; k < 3; ++k) {
                const std::uint64_t u = std::min(t[k], t[(k + 1) % 3]);
                const std::uint64_t v = std::max(t[k], t[(k + 1) % 3]);
                if (u == v)
                    return false;
                edges.push_back(u << 32 | v);
            }
        }
        std::sort(edges.begin(), edges.end());
        for (std::size_t i = 0; i < edges.size(); i += 2)
            if (i + 1 >= edges.size() || edges[i] != edges[i + 1] ||
                (i + 2 < edges.size() && edges[i + 2] == edges[i]))
                return false;
        return true;
    }

    TriangleMesh mesh() const {
        std::vector<Vec3f> positions;
        std::vector<Vec3f> normals;
        positions.reserve(3 * live_);
        normals.reserve(3 * live_);
        for (std::size_t i = 0; i < triangles_.size(); ++i) {
            if (!alive_[i])
                continue;
            const auto& t = triangles_[i];
            const Vec3d n = normalizedOrZero(
                cross(points_[t[1]] - points_[t[0]], points_[t[2]] - points_[t[0]]));
            for (std::uint32_t v : t) {
                positions.push_back(
                    {float(points_[v].x), float(points_[v].y), float(points_[v].z)});
                normals.push_back({float(n.x), float(n.y), float(n.z)});
            }
        }
        return TriangleMesh(std::move(positions), std::move(normals));
    }

private:
    static Vec3f single(const Vec3d& p) { return {float(p.x), float(p.y), float(p.z)}; }

    double target(std::uint32_t a, std::uint32_t b) const { return std::min(sizes_[a], sizes_[b]); }

    // Each edge once, as its two ends, lower first.
    std::vector<std::array<std::uint32_t, 2>> liveEdges() const {
        std::vector<std::array<std::uint32_t, 2>> edges;
        edges.reserve(3 * live_ / 2 + 1);
        for (std::size_t i = 0; i < triangles_.size(); ++i) {
            if (!alive_[i])
                continue;
            const auto& t = triangles_[i];
            for (int k = 0; k < 3; ++k)
                if (t[k] < t[(k + 1) % 3])
                    edges.push_back({t[k], t[(k + 1) % 3]});
        }
        return edges;
    }

    // The facets on edge a-b, each with the corner opposite it; fewer than two once the edge is
    // gone.
    int facetsOn(std::uint32_t a, std::uint32_t b, std::array<std::uint32_t, 2>& facets,
                 std::array<std::uint32_t, 2>& opposite) const {
        int found = 0;
        for (std::uint32_t t : around_[a]) {
            const auto& v = triangles_[t];
            for (int k = 0; k < 3; ++k)
                if (v[k] == b) {
                    if (found < 2) {
                        facets[found] = t;
                        opposite[found] = v[0] ^ v[1] ^ v[2] ^ a ^ b;
                    }
                    ++found;
                }
        }
        return found;
    }

    void replaceAround(std::uint32_t vertex, std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t& t : around_[vertex])
            if (t == from)
                t = to;
    }

    Quadric planeOf(std::uint32_t t) const {
        const auto& v = triangles_[t];
        const Vec3d n = cross(points_[v[1]] - points_[v[0]], points_[v[2]] - points_[v[0]]);
        const double area = length(n);
        if (!(area > 0))
            return {};
        const Vec3d unit = n / area;
        return Quadric::ofPlane(unit, -dot(unit, points_[v[0]]));
    }

    // The cell that holds p, of a grid twice `apart_` wide: a ball of radius `apart_` then
    // meets at most two cells along each axis, eight in all, where cells of `apart_` need 27.
    static std::int64_t cellIndex(double x, double apart) {
        return std::int64_t(std::floor(x / (2 * apart)));
    }
    static std::uint64_t cellKey(std::int64_t i, std::int64_t j, std::int64_t k) {
        return (std::uint64_t(i) & 0x1fffff) << 42 | (std::uint64_t(j) & 0x1fffff) << 21 |
               (std::uint64_t(k) & 0x1fffff);
    }

    void place(std::uint32_t v) {
        const Vec3d& p = points_[v];
        nearby_.add(cellKey(cellIndex(p.x, apart_), cellIndex(p.y, apart_), cellIndex(p.z, apart_)),
                    v);
    }

    // Whether a point at `at` would come closer than `apart_` to a corner other than a and b: a
    // mesher that merges such corners makes one of two facets on either side of a thin sharp
    // edge, or an edge of three facets. A corner that moved may be listed where it was.
    bool crowded(const Vec3d& at, std::uint32_t a, std::uint32_t b) const {
        if (!(apart_ > 0) || at == points_[a] || at == points_[b])
            return false;
        std::int64_t low[3], high[3];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = cellIndex(at[axis] - apart_, apart_);
            high[axis] = cellIndex(at[axis] + apart_, apart_);
        }
        for (std::int64_t i = low[0]; i <= high[0]; ++i)
            for (std::int64_t j = low[1]; j <= high[1]; ++j)
                for (std::int64_t k = low[2]; k <= high[2]; ++k) {
                    if (nearby_.any(cellKey(i, j, k), [&](std::uint32_t w) {
                            return w != a && w != b && !around_[w].empty() &&
                                   lengthSquared(points_[w] - at) < apart_ * apart_;
                        }))
                        return true;
                }
        return false;
    }

    std::size_t splitLong(const std::function<float(const Vec3f&)>& size, std::size_t maxFacets) {
        std::vector<std::pair<double, std::array<std::uint32_t, 2>>> long_;
        for (const auto& e : liveEdges()) {
            const double ratio = length(points_[e[0]] - points_[e[1]]) / target(e[0], e[1]);
            if (ratio > 4.0 / 3.0)
                long_.push_back({ratio, e});
        }
        std::sort(long_.begin(), long_.end(),
                  [](const auto& x, const auto& y) { return x.first > y.first; });
        std::size_t splits = 0;
        for (const auto& [ratio, e] : long_) {
            if (live_ + 2 > maxFacets)
                break;
            std::array<std::uint32_t, 2> facets{}, opposite{};
            if (facetsOn(e[0], e[1], facets, opposite) != 2)
                continue;
            const auto m = std::uint32_t(points_.size());
            const Vec3d at = (points_[e[0]] + points_[e[1]]) * 0.5;
            if (crowded(at, e[0], e[1]))
                continue;
            Quadric q = planeOf(facets[0]);
            q += planeOf(facets[1]);
            points_.push_back(at);
            quadrics_.push_back(q);
            stamps_.push_back(0);
            sizes_.push_back(size(single(at)));
            around_.emplace_back();
            place(m);
            if (creases_.erase(key(e[0], e[1])) > 0) {
                creases_.insert(key(e[0], m));
                creases_.insert(key(m, e[1]));
                creaseCount_.push_back(2);
            } else {
                creaseCount_.push_back(0);
            }
            for (int side = 0; side < 2; ++side) {
                // (x, y, w) in the facet's own order, x-y the edge: (x, m, w) and (m, y, w).
                auto& v = triangles_[facets[side]];
                int k = 0;
                while (!((v[k] == e[0] || v[k] == e[1]) && v[(k + 1) % 3] == (v[k] ^ e[0] ^ e[1])))
                    ++k;
                const std::uint32_t x = v[k], y = v[(k + 1) % 3], w = v[(k + 2) % 3];
                const auto added = std::uint32_t(triangles_.size());
                v = {x, m, w};
                triangles_.push_back({m, y, w});
                alive_.push_back(true);
                replaceAround(y, facets[side], added);
                around_[w].push_back(added);
                around_[m].push_back(facets[side]);
                around_[m].push_back(added);
                ++live_;
            }
            ++splits;
        }
        return splits;
    }

    static std::uint64_t key(std::uint32_t a, std::uint32_t b) {
        return std::uint64_t(std::min(a, b)) << 32 | std::max(a, b);
    }

    // The edges where the surface bends by more than `creaseDegrees`: a sharp trailing edge, a
    // box's rim. Its two sides may lie within the tolerance of each other, so only the edges
    // themselves say where the crease runs.
    void findCreases() {
        creases_.clear();
        creaseCount_.assign(points_.size(), 0);
        for (const auto& [a, b] : liveEdges()) {
            std::array<std::uint32_t, 2> facets{}, opposite{};
            if (facetsOn(a, b, facets, opposite) != 2)
                continue;
            const auto normal = [this](std::uint32_t t) {
                const auto& v = triangles_[t];
                return normalizedOrZero(
                    cross(points_[v[1]] - points_[v[0]], points_[v[2]] - points_[v[0]]));
            };
            if (dot(normal(facets[0]), normal(facets[1])) < creaseCosine) {
                creases_.insert(key(a, b));
                ++creaseCount_[a];
                ++creaseCount_[b];
            }
        }
    }

    // Whether a and b may become one at `at`, which this sets: a point on a crease stays on it,
    // moving only along a crease edge, and a corner of creases stays where it is. b becomes the
    // one to go, swapped with a where a must stay.
    bool onCreases(std::uint32_t& a, std::uint32_t& b, Vec3d& at) const {
        const int ca = creaseCount_[a], cb = creaseCount_[b];
        if (ca == 0 && cb == 0)
            return true;
        if (ca == 0 || cb == 0) {
            if (ca == 0)
                std::swap(a, b);
            at = points_[a];
            return true;
        }
        if (!creases_.contains(key(a, b)))
            return false;
        if (ca != 2 && cb != 2)
            return false;
        if (ca != 2 || cb != 2) {
            if (ca == 2)
                std::swap(a, b);
            at = points_[a];
            return true;
        }
        // Along a crease line: the end that moves it least.
        Quadric q = quadrics_[a];
        q += quadrics_[b];
        if (q.at(points_[b]) < q.at(points_[a]))
            std::swap(a, b);
        at = points_[a];
        return true;
    }

    // After b went into a: b's creases are a's, and a crease counts once where two met.
    void moveCreases(std::uint32_t a, std::uint32_t b) {
        const std::vector<std::uint32_t> ring = neighboursOf(a);
        if (creaseCount_[b] > 0 || creaseCount_[a] > 0) {
            for (std::uint32_t w : ring)
                if (creases_.erase(key(b, w)) > 0)
                    creases_.insert(key(a, w));
            creases_.erase(key(a, b));
            for (std::uint32_t w : ring) {
                int count = 0;
                for (std::uint32_t t : around_[w])
                    for (std::uint32_t x : triangles_[t])
                        count += x != w && creases_.contains(key(w, x));
                creaseCount_[w] = count / 2;
            }
            int count = 0;
            for (std::uint32_t w : ring)
                count += creases_.contains(key(a, w));
            creaseCount_[a] = count;
        }
        creaseCount_[b] = 0;
    }

    std::size_t collapseShort(double tolerance) {
        const double limit = tolerance * tolerance;
        std::vector<std::pair<double, std::array<std::uint32_t, 2>>> short_;
        for (const auto& e : liveEdges()) {
            const double ratio = length(points_[e[0]] - points_[e[1]]) / target(e[0], e[1]);
            if (ratio < 0.8)
                short_.push_back({ratio, e});
        }
        std::sort(short_.begin(), short_.end());
        std::size_t collapses = 0;
        for (const auto& [ratio, e] : short_) {
            auto [a, b] = e;
            std::array<std::uint32_t, 2> facets{}, opposite{};
            if (around_[a].empty() || around_[b].empty() || facetsOn(a, b, facets, opposite) != 2 ||
                length(points_[a] - points_[b]) >= 0.8 * target(a, b))
                continue;
            Vec3d at;
            Quadric q = quadrics_[a];
            q += quadrics_[b];
            collapseCost(a, b, at);
            // A point that would come too close to another corner goes to the nearer end of
            // the edge instead.
            if (crowded(at, a, b))
                at = q.at(points_[a]) <= q.at(points_[b]) ? points_[a] : points_[b];
            if (!onCreases(a, b, at) || q.at(at) > limit || !collapsible(a, b, at)) {
                // An edge the surface needs sets the size around it, down to the smallest, so
                // that the next splits make its neighbours as short and their facets round.
                const float kept =
                    std::max(keptAspect * float(length(points_[a] - points_[b])), smallest_);
                sizes_[a] = std::min(sizes_[a], kept);
                sizes_[b] = std::min(sizes_[b], kept);
                continue;
            }
            // A needle's short edge goes even where its neighbours' edges grow past a split:
            // the next splits shorten those, where a strip of needles along a thin sharp edge
            // would stay one, its far corners too close to the other side to split its edges.
            if (length(points_[a] - points_[b]) >= smallest_ / keptAspect && stretches(a, b, at))
                continue;
            collapse(a, b, at);
            place(a);
            sizes_[a] = std::min(sizes_[a], sizes_[b]);
            moveCreases(a, b);
            ++collapses;
        }
        return collapses;
    }

    // Whether a and b, joined at `at`, would reach a neighbour further than a split allows: the
    // next pass would split it again. Edges no longer than the longest there already are no
    // worse.
    bool stretches(std::uint32_t a, std::uint32_t b, const Vec3d& at) const {
        const double own = std::min(sizes_[a], sizes_[b]);
        double longest = 0;
        for (std::uint32_t end : {a, b})
            for (std::uint32_t t : around_[end])
                for (std::uint32_t w : triangles_[t])
                    longest = std::max(longest, length(points_[w] - points_[end]));
        for (std::uint32_t end : {a, b})
            for (std::uint32_t t : around_[end])
                for (std::uint32_t w : triangles_[t]) {
                    const double reach = length(points_[w] - at);
                    if (w != a && w != b && reach > longest &&
                        reach > 4.0 / 3.0 * std::min<double>(own, sizes_[w]))
                        return true;
                }
        return false;
    }

    std::size_t flipThin(double tolerance) {
        std::size_t flips = 0;
        for (const auto& [a, b] : liveEdges()) {
            std::array<std::uint32_t, 2> facets{}, opposite{};
            if (facetsOn(a, b, facets, opposite) != 2)
                continue;
            // In the first facet's order a -> b -> c; the other runs b -> a -> d.
            auto& first = triangles_[facets[0]];
            int k = 0;
            while (first[k] != a && first[k] != b)
                ++k;
            const std::uint32_t p = first[k] == a && first[(k + 1) % 3] == b   ? a
                                    : first[k] == b && first[(k + 1) % 3] == a ? b
                                                                               : first[(k + 2) % 3];
            const std::uint32_t q = p ^ a ^ b;
            const std::uint32_t c = opposite[0], d = opposite[1];
            if (c == d)
                continue;
            bool joined = false;
            for (std::uint32_t t : around_[c])
                for (std::uint32_t w : triangles_[t])
                    joined = joined || w == d;
            if (joined)
                continue;
            const Vec3d &pp = points_[p], &pq = points_[q], &pc = points_[c], &pd = points_[d];
            const Vec3d n0 = cross(pq - pp, pc - pp);
            const Vec3d n1 = cross(pp - pq, pd - pq);
            const double l0 = length(n0), l1 = length(n1);
            // Only across an edge the surface does not bend at: a thin sharp edge's two sides
            // lie within any tolerance of each other near it, and must keep it.
            if (!(l0 > 0) || !(l1 > 0) || dot(n0, n1) < flatCosine * l0 * l1 ||
                std::abs(dot(n0, pd - pp)) > tolerance * l0 ||
                std::abs(dot(n1, pc - pp)) > tolerance * l1)
                continue;
            // (p, d, c) and (d, q, c): the same two facets' ground, cut the other way.
            const Vec3d m0 = cross(pd - pp, pc - pp);
            const Vec3d m1 = cross(pq - pd, pc - pd);
            const Vec3d along = n0 / l0 + n1 / l1;
            if (!(dot(m0, along) > 0) || !(dot(m1, along) > 0))
                continue;
            const double before = std::min(shape(pp, pq, pc), shape(pq, pp, pd));
            const double after = std::min(shape(pp, pd, pc), shape(pd, pq, pc));
            if (!(after > 1.05 * before))
                continue;
            first = {p, d, c};
            triangles_[facets[1]] = {d, q, c};
            // p loses the second facet, q the first; c gains the second, d the first.
            around_[p].erase(std::remove(around_[p].begin(), around_[p].end(), facets[1]),
                             around_[p].end());
            around_[q].erase(std::remove(around_[q].begin(), around_[q].end(), facets[0]),
                             around_[q].end());
            around_[c].push_back(facets[1]);
            around_[d].push_back(facets[0]);
            ++stamps_[p];
            ++stamps_[q];
            ++flips;
        }
        return flips;
    }

    void push(std::uint32_t a, std::uint32_t b) {
        Vec3d at;
        heap_.push({collapseCost(a, b, at), a, b, stamps_[a], stamps_[b]});
    }

    // The least squared distance that collapsing a and b moves the surface, and where to.
    double collapseCost(std::uint32_t a, std::uint32_t b, Vec3d& best) const {
        Quadric q = quadrics_[a];
        q += quadrics_[b];
        const Vec3d mid = (points_[a] + points_[b]) * 0.5;
        best = mid;
        double least = q.at(mid);
        for (const Vec3d& p : {points_[a], points_[b]}) {
            const double e = q.at(p);
            if (e < least) {
                least = e;
                best = p;
            }
        }
        // The optimum of a nearly flat neighbourhood can lie far away: only near the edge.
        Vec3d optimum;
        if (q.minimum(optimum) &&
            lengthSquared(optimum - mid) <= lengthSquared(points_[a] - points_[b])) {
            const double e = q.at(optimum);
            if (e < least) {
                least = e;
                best = optimum;
            }
        }
        return least;
    }

    bool collapsible(std::uint32_t a, std::uint32_t b, const Vec3d& at) {
        // The edge's two facets, and their two far corners as the only neighbours a and b
        // share: otherwise the collapse would pinch the surface or fold facets onto each other.
        std::vector<std::uint32_t>& ring = scratch_;
        ring.clear();
        int onEdge = 0;
        for (std::uint32_t t : around_[a]) {
            const auto& v = triangles_[t];
            onEdge += v[0] == b || v[1] == b || v[2] == b;
            for (std::uint32_t w : v)
                if (w != a && w != b)
                    ring.push_back(w);
        }
        if (onEdge != 2)
            return false;
        std::sort(ring.begin(), ring.end());
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
        std::vector<std::uint32_t>& common = scratch2_;
        common.clear();
        for (std::uint32_t t : around_[b])
            for (std::uint32_t w : triangles_[t])
                if (w != b && w != a && std::binary_search(ring.begin(), ring.end(), w))
                    common.push_back(w);
        std::sort(common.begin(), common.end());
        common.erase(std::unique(common.begin(), common.end()), common.end());
        if (common.size() != 2)
            return false;
        // Evening judges the facets around by the worst of them: a collapse that removes a
        // needle may leave its neighbours a little thinner and still be a gain.
        double worstBefore = 1, worstAfter = 1;
        for (std::uint32_t end : {a, b})
            for (std::uint32_t t : around_[end]) {
                const auto& v = triangles_[t];
                worstBefore =
                    std::min(worstBefore, shape(points_[v[0]], points_[v[1]], points_[v[2]]));
            }
        for (std::uint32_t end : {a, b})
            for (std::uint32_t t : around_[end]) {
                const auto& v = triangles_[t];
                if ((v[0] == a || v[1] == a || v[2] == a) && (v[0] == b || v[1] == b || v[2] == b))
                    continue;
                std::array<Vec3d, 3> before{points_[v[0]], points_[v[1]], points_[v[2]]};
                std::array<Vec3d, 3> after = before;
                for (int k = 0; k < 3; ++k)
                    if (v[k] == end)
                        after[k] = at;
                const Vec3d n0 = cross(before[1] - before[0], before[2] - before[0]);
                const Vec3d n1 = cross(after[1] - after[0], after[2] - after[0]);
                const double l0 = length(n0);
                const double l1 = length(n1);
                if (!(l1 > 0) || dot(n0, n1) < 0.5 * l0 * l1)
                    return false;
                const double q1 = shape(after[0], after[1], after[2]);
                worstAfter = std::min(worstAfter, q1);
                if (queueing_ && q1 < 0.1 && q1 < shape(before[0], before[1], before[2]))
                    return false;
            }
        if (!queueing_ && worstAfter < 0.1 && worstAfter <= worstBefore)
            return false;
        return true;
    }

    void collapse(std::uint32_t a, std::uint32_t b, const Vec3d& at) {
        points_[a] = at;
        quadrics_[a] += quadrics_[b];
        for (std::uint32_t t : around_[b]) {
            auto& v = triangles_[t];
            if (v[0] == a || v[1] == a || v[2] == a) {
                alive_[t] = false;
                --live_;
                for (std::uint32_t w : v)
                    if (w != b) {
                        auto& list = around_[w];
                        list.erase(std::remove(list.begin(), list.end(), t), list.end());
                    }
                continue;
            }
            for (std::uint32_t& w : v)
                if (w == b)
                    w = a;
            around_[a].push_back(t);
        }
        around_[b].clear();
        around_[b].shrink_to_fit();
        ++stamps_[a];
        ++stamps_[b];
        if (queueing_)
            for (std::uint32_t w : neighboursOf(a))
                push(a, w);
    }

    // The points that share a live facet with a, each once, in ascending order.
    std::vector<std::uint32_t> neighboursOf(std::uint32_t a) const {
        std::vector<std::uint32_t> ring;
        for (std::uint32_t t : around_[a])
            for (std::uint32_t w : triangles_[t])
                if (w != a)
                    ring.push_back(w);
        std::sort(ring.begin(), ring.end());
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
        return ring;
    }

    std::vector<Vec3d> points_;
    std::vector<Quadric> quadrics_;
    std::vector<std::array<std::uint32_t, 3>> triangles_;
    std::vector<char> alive_;
    std::vector<std::vector<std::uint32_t>> around_;
    std::vector<std::uint32_t> stamps_;
    std::vector<std::uint32_t> scratch_;
    std::vector<std::uint32_t> scratch2_;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> heap_;
    std::size_t live_ = 0;
    bool queueing_ = true;
    std::vector<float> sizes_;
    float smallest_ = 0;
    double apart_ = 0;
    CellLists nearby_;
    std::unordered_set<std::uint64_t> creases_;
    std::vector<int> creaseCount_;
};

} // namespace

TriangleMesh evened(const TriangleMesh& mesh, const std::function<float(const Vec3f&)>& size,
                    float smallest, float tolerance, std::size_t maxFacets) {
    // gmsh merges corners within a few millionths of the body's size (10 µm on a 3 m wing, of
    // the 1e-6 its geometry tolerance says): evening keeps new corners farther from every other.
    constexpr double mergedWithin = 5e-6;
    // Corners welded as the mesher welds them, within a millionth of the body's size: a closed
    // body's seams differ by rounding.
    const Vec3f extent = mesh.boundingMax() - mesh.boundingMin();
    const float largest = std::max({extent.x, extent.y, extent.z, 1e-30f});
    const WeldedMesh welded = mesh.welded(largest * 1e-6f);
    // Where the body is thinner than the tolerance (a sharp trailing edge), a collapse can push
    // one side through the other: such a result is tried again closer to the body, then left.
    for (const float within : {tolerance, tolerance / 10}) {
        Simplifier simplifier(welded);
        if (!simplifier.closedManifold())
            return mesh;
        simplifier.even(size, smallest, double(within), maxFacets, mergedWithin * double(largest));
        if (!simplifier.closedManifold())
            continue;
        TriangleMesh even = simplifier.mesh();
        const WeldedMesh corners = even.welded(0.0f);
        if (crossingFacets(corners.positions, corners.indices, 1e-6 * double(largest), 1).empty())
            return even;
    }
    return mesh;
}

TriangleMesh simplified(const TriangleMesh& mesh, std::size_t targetFacets, float tolerance) {
    if (mesh.triangleCount() <= targetFacets)
        return mesh;
    // Corners welded only where they are the same point: a sharp edge's two sides come within
    // any tolerance of each other near the edge and must stay apart.
    Simplifier simplifier(mesh.welded(0.0f));
    // The collapses keep a closed surface closed, and are no help to any other.
    if (!simplifier.closedManifold())
        return mesh;
    simplifier.run(targetFacets, double(tolerance));
    return simplifier.closedManifold() ? simplifier.mesh() : mesh;
}

} // namespace brisvane::SurfaceSimplification
