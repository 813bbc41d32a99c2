#include "core/geometry/SilhouetteArea.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace brisvane {

namespace {

// Strips across the body's shadow; fewer where so many facets are long across them that the
// sweep would cost more than about this many facet cuts.
constexpr double mostStrips = 16384;
constexpr double leastStrips = 1024;
constexpr double cutBudget = 16e6;

struct Shadow {
    Vec2d corner[3];
    double low = 0; // extent along the sweep
    double high = 0;
};

Vec3d widened(const Vec3f& v) {
    return {double(v.x), double(v.y), double(v.z)};
}

// The facets' corners in a frame of the plane across `along`.
std::vector<Shadow> shadows(const TriangleMesh& mesh, const Vec3d& along) {
    const Vec3d other = std::fabs(along.x) < 0.5 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
    const Vec3d u = normalizedOrZero(cross(along, other));
    const Vec3d v = cross(along, u);
    std::vector<Shadow> out;
    out.reserve(mesh.triangleCount());
    const auto& p = mesh.positions();
    for (std::size_t t = 0; t + 2 < p.size(); t += 3) {
        Shadow s;
        bool finite = true;
        for (std::size_t i = 0; i < 3; ++i) {
            const Vec3d q = widened(p[t + i]);
            s.corner[i] = {dot(q, u), dot(q, v)};
            finite = finite && std::isfinite(s.corner[i].x) && std::isfinite(s.corner[i].y);
        }
        if (!finite)
            continue;
        s.low = std::min({s.corner[0].x, s.corner[1].x, s.corner[2].x});
        s.high = std::max({s.corner[0].x, s.corner[1].x, s.corner[2].x});
        out.push_back(s);
    }
    return out;
}

// Where the line x = at crosses the facet's shadow, as an interval of y.
std::pair<double, double> cut(const Shadow& s, double at) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int i = 0; i < 3; ++i) {
        const Vec2d& a = s.corner[i];
        const Vec2d& b = s.corner[(i + 1) % 3];
        if (std::min(a.x, b.x) > at || std::max(a.x, b.x) < at)
            continue;
        if (a.x == b.x) { // the edge lies on the line: all of it is cut
            low = std::min({low, a.y, b.y});
            high = std::max({high, a.y, b.y});
            continue;
        }
        const double y = a.y + (b.y - a.y) * ((at - a.x) / (b.x - a.x));
        low = std::min(low, y);
        high = std::max(high, y);
    }
    return {low, high};
}

} // namespace

double silhouetteArea(const TriangleMesh& mesh, const Vec3f& along) {
    std::vector<Shadow> all = shadows(mesh, widened(along));
    if (all.empty())
        return 0.0;
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const Shadow& s : all) {
        first = std::min(first, s.low);
        last = std::max(last, s.high);
    }
    const double width = last - first;
    if (!(width > 0.0) || !std::isfinite(width))
        return 0.0;
    double cuts = 0;
    for (const Shadow& s : all)
        cuts += (s.high - s.low) / width * mostStrips + 1;
    const double strips =
        std::floor(std::clamp(mostStrips * cutBudget / cuts, leastStrips, mostStrips));
    const double step = width / strips;

    // One sweep: facets enter in the order of their low ends and leave once passed.
    std::sort(all.begin(), all.end(),
              [](const Shadow& a, const Shadow& b) { return a.low < b.low; });
    std::vector<const Shadow*> active;
    std::vector<std::pair<double, double>> spans;
    std::size_t next = 0;
    double area = 0.0;
    for (std::int64_t k = 0; k < std::int64_t(strips); ++k) {
        const double at = first + (double(k) + 0.5) * step;
        while (next < all.size() && all[next].low <= at)
            active.push_back(&all[next++]);
        std::erase_if(active, [at](const Shadow* s) { return s->high < at; });
        spans.clear();
        for (const Shadow* s : active)
            spans.push_back(cut(*s, at));
        std::sort(spans.begin(), spans.end());
        double covered = 0.0;
        for (std::size_t i = 0; i < spans.size();) {
            const double start = spans[i].first;
            double end = spans[i].second;
            for (++i; i < spans.size() && spans[i].first <= end; ++i)
                end = std::max(end, spans[i].second);
            covered += end - start;
        }
        area += covered * step;
    }
    return area;
}

} // namespace brisvane
