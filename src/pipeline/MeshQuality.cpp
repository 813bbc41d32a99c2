#include "pipeline/MeshQuality.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

namespace brisvane {

namespace {

struct Point {
    double x, y, z;
};

Point minus(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Reads the text line by line and number by number, skipping anything else.
class Cursor {
public:
    explicit Cursor(std::string_view text, std::size_t at = 0)
        : text_(text)
        , at_(at) {}

    std::size_t offset() const { return std::min(at_, text_.size()); }

    bool atEnd() const { return at_ >= text_.size(); }

    std::string_view line() {
        const std::size_t end = std::min(text_.find('\n', at_), text_.size());
        std::string_view l = text_.substr(at_, end - at_);
        at_ = end + 1;
        return l;
    }

    /// The value after `key` on the next line that starts with it; lines before are skipped.
    std::optional<std::int64_t> keyed(std::string_view key) {
        while (!atEnd()) {
            std::string_view l = line();
            const std::size_t start = l.find_first_not_of(" \t");
            if (start == std::string_view::npos || l.substr(start, key.size()) != key)
                continue;
            std::int64_t value = 0;
            std::string_view rest = l.substr(start + key.size());
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            if (std::from_chars(rest.data(), rest.data() + rest.size(), value).ec != std::errc{})
                return std::nullopt;
            return value;
        }
        return std::nullopt;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

template <typename T>
std::size_t numbers(std::string_view line, T* out, std::size_t capacity) {
    std::size_t count = 0;
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && count < capacity) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
            ++p;
        if (p == end)
            break;
        const auto result = std::from_chars(p, end, out[count]);
        if (result.ec != std::errc{})
            break;
        ++count;
        p = result.ptr;
    }
    return count;
}

// The cosines of the six dihedral angles of a tetrahedron, from the normals of its faces (the
// face opposite each corner, all pointing outwards).
std::array<double, 6> dihedralCosines(const std::array<Point, 4>& p) {
    std::array<Point, 4> normal;
    for (int i = 0; i < 4; ++i) {
        const Point& a = p[std::size_t((i + 1) % 4)];
        const Point& b = p[std::size_t((i + 2) % 4)];
        const Point& c = p[std::size_t((i + 3) % 4)];
        Point n = cross(minus(b, a), minus(c, a));
        if (dot(n, minus(p[std::size_t(i)], a)) > 0)
            n = {-n.x, -n.y, -n.z};
        normal[std::size_t(i)] = n;
    }
    std::array<double, 6> cosines{};
    std::size_t k = 0;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j) {
            const double lengths = std::sqrt(dot(normal[i], normal[i]) * dot(normal[j], normal[j]));
            const double c = lengths > 0 ? -dot(normal[i], normal[j]) / lengths : 1.0;
            cosines[k++] = std::clamp(c, -1.0, 1.0);
        }
    return cosines;
}

double degrees(double cosine) {
    return std::acos(cosine) * 180.0 / std::numbers::pi;
}

constexpr int tetrahedronType = 10;
constexpr int prismType = 13;

double volume(const Point& a, const Point& b, const Point& c, const Point& d) {
    return dot(cross(minus(b, a), minus(c, a)), minus(d, a));
}

// Each corner of the top lies on one side of the bottom's plane and each corner of the bottom
// on the other side of the top's, as in a prism that is not folded.
bool folded(const std::array<Point, 6>& p) {
    double above[3];
    double below[3];
    for (std::size_t k = 0; k < 3; ++k) {
        above[k] = volume(p[0], p[1], p[2], p[k + 3]);
        below[k] = volume(p[3], p[4], p[5], p[k]);
    }
    const bool up = above[0] > 0;
    for (std::size_t k = 0; k < 3; ++k)
        if ((above[k] > 0) != up || (below[k] < 0) != up || above[k] == 0 || below[k] == 0)
            return true;
    return false;
}

// The offset past the next `count` lines from `at`, or the text's end where it has fewer.
std::size_t pastLines(std::string_view text, std::size_t at, std::int64_t count) {
    for (std::int64_t n = 0; n < count && at < text.size(); ++n) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return std::min(at, text.size());
}

// A mesh of a few hundred thousand cells takes a second to read and measure on one core, after
// gmsh and before the solver: a section is read on a core for each this many bytes.
constexpr std::size_t bytesPerThread = 1 << 16;

unsigned threadsFor(std::size_t bytes) {
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return unsigned(std::clamp<std::size_t>(bytes / bytesPerThread, 1, cores));
}

// `task(i)` for each i below `count`, each on a thread of its own but the last. A task's
// exception (out of memory on a huge mesh) is thrown here once all have ended: one escaping a
// thread would end the application.
template <typename Task>
void onThreads(std::size_t count, const Task& task) {
    std::vector<std::exception_ptr> failures(count);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i + 1 < count; ++i)
            threads.emplace_back([&task, &failures, i] {
                try {
                    task(i);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        if (count > 0)
            task(count - 1);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// `part(i, lines)` on each of `parts` runs of whole lines of `section`, in order.
template <typename Part>
void inParts(std::string_view section, unsigned parts, const Part& part) {
    std::vector<std::string_view> runs;
    std::size_t at = 0;
    for (unsigned i = 1; i <= parts; ++i) {
        std::size_t end = i == parts ? section.size() : section.size() / parts * i;
        if (end < at)
            end = at;
        else if (end < section.size() && end > 0 && section[end - 1] != '\n')
            end = std::min(section.find('\n', end), section.size() - 1) + 1;
        runs.push_back(section.substr(at, end - at));
        at = end;
    }
    onThreads(runs.size(), [&part, &runs](std::size_t i) { part(i, runs[i]); });
}

// Each line of `lines`, without its newline.
template <typename Line>
void eachLine(std::string_view lines, const Line& line) {
    while (!lines.empty()) {
        const std::size_t end = std::min(lines.find('\n'), lines.size());
        line(lines.substr(0, end));
        lines.remove_prefix(std::min(end + 1, lines.size()));
    }
}

struct Cells {
    std::vector<std::array<std::int64_t, 4>> tets;
    std::vector<std::array<std::int64_t, 6>> prisms;
};

// The extremes of the dihedral cosines and the folded prisms of one run of cells.
struct Measure {
    double largestCosine = -1;
    double smallestCosine = 1;
    std::int64_t tetrahedra = 0;
    std::int64_t foldedPrisms = 0;
    bool pointsMissing = false;
};

// The corners of a cell; none when it refers to a point the mesh does not hold.
template <std::size_t N>
std::optional<std::array<Point, N>> cornersOf(const std::array<std::int64_t, N>& cell,
                                              const std::vector<Point>& points) {
    std::array<Point, N> corners;
    for (std::size_t i = 0; i < N; ++i) {
        if (cell[i] < 0 || cell[i] >= std::int64_t(points.size()))
            return std::nullopt;
        corners[i] = points[std::size_t(cell[i])];
    }
    return corners;
}

Measure measured(const Cells& cells, const std::vector<Point>& points) {
    Measure m;
    for (const auto& tet : cells.tets) {
        const auto corners = cornersOf(tet, points);
        if (!corners) {
            m.pointsMissing = true;
            return m;
        }
        for (const double c : dihedralCosines(*corners)) {
            m.largestCosine = std::max(m.largestCosine, c);
            m.smallestCosine = std::min(m.smallestCosine, c);
        }
        ++m.tetrahedra;
    }
    for (const auto& prism : cells.prisms) {
        const auto corners = cornersOf(prism, points);
        if (!corners) {
            m.pointsMissing = true;
            return m;
        }
        if (folded(*corners))
            ++m.foldedPrisms;
    }
    return m;
}

} // namespace

std::optional<MeshQuality> MeshQuality::ofSU2(std::string_view text) {
    Cursor cursor(text);
    const std::optional<std::int64_t> dimensions = cursor.keyed("NDIME=");
    const std::optional<std::int64_t> elements = cursor.keyed("NELEM=");
    if (dimensions != 3 || !elements || *elements <= 0)
        return std::nullopt;

    // The cells' and the points' lines are read in parts on several cores, as are the angles.
    const std::size_t cellsStart = cursor.offset();
    const std::size_t cellsEnd = pastLines(text, cellsStart, *elements);
    const std::string_view cellLines = text.substr(cellsStart, cellsEnd - cellsStart);
    const unsigned parts = threadsFor(cellLines.size());
    std::vector<Cells> cells(parts);
    inParts(cellLines, parts, [&cells](std::size_t i, std::string_view lines) {
        eachLine(lines, [&part = cells[i]](std::string_view line) {
            std::int64_t row[10];
            const std::size_t n = numbers(line, row, 10);
            if (n >= 5 && row[0] == tetrahedronType)
                part.tets.push_back({row[1], row[2], row[3], row[4]});
            else if (n >= 7 && row[0] == prismType)
                part.prisms.push_back({row[1], row[2], row[3], row[4], row[5], row[6]});
        });
    });

    cursor = Cursor(text, cellsEnd);
    const std::optional<std::int64_t> pointCount = cursor.keyed("NPOIN=");
    if (!pointCount || *pointCount <= 0)
        return std::nullopt;
    const std::size_t pointsStart = cursor.offset();
    const std::string_view pointLines =
        text.substr(pointsStart, pastLines(text, pointsStart, *pointCount) - pointsStart);
    std::vector<std::vector<Point>> pointParts(threadsFor(pointLines.size()));
    std::vector<char> unreadable(pointParts.size(), 0);
    inParts(pointLines, unsigned(pointParts.size()),
            [&pointParts, &unreadable](std::size_t i, std::string_view lines) {
                eachLine(lines, [&part = pointParts[i], &bad = unreadable[i]](std::string_view l) {
                    double row[4];
                    if (numbers(l, row, 4) < 3)
                        bad = 1;
                    else
                        part.push_back({row[0], row[1], row[2]});
                });
            });
    std::vector<Point> points;
    points.reserve(std::size_t(*pointCount));
    for (std::size_t i = 0; i < pointParts.size(); ++i) {
        if (unreadable[i])
            return std::nullopt;
        points.insert(points.end(), pointParts[i].begin(), pointParts[i].end());
    }
    if (std::int64_t(points.size()) < *pointCount)
        return std::nullopt;

    std::vector<Measure> measures(parts);
    onThreads(parts, [&](std::size_t i) { measures[i] = measured(cells[i], points); });
    MeshQuality quality;
    quality.cells = *elements;
    // The smallest angle has the largest cosine.
    double largestCosine = -1, smallestCosine = 1;
    for (const Measure& m : measures) {
        if (m.pointsMissing)
            return std::nullopt;
        largestCosine = std::max(largestCosine, m.largestCosine);
        smallestCosine = std::min(smallestCosine, m.smallestCosine);
        quality.tetrahedra += m.tetrahedra;
        quality.foldedPrisms += m.foldedPrisms;
    }
    if (quality.tetrahedra == 0)
        return std::nullopt;
    quality.smallestDihedralDegrees = degrees(largestCosine);
    quality.largestDihedralDegrees = degrees(smallestCosine);
    return quality;
}

} // namespace brisvane
