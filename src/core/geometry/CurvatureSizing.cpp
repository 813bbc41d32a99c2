#include "core/geometry/CurvatureSizing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace brisvane::CurvatureSizing {

namespace {

// A tip turns the surface by more than a cube's corner does (a cone under 30 degrees of
// half-angle); it gets cells of a tenth of the largest size around it.
constexpr double tipTurning = std::numbers::pi / 2;
constexpr float tipShare = 0.1f;

} // namespace

float SizeGrid::interpolated(const Vec3f& point) const {
    if (values.empty())
        return 0;
    float weights[3][2];
    int base[3];
    for (int a = 0; a < 3; ++a) {
        const float u = std::clamp((point[a] - origin[a]) / spacing, 0.0f, float(counts[a] - 1));
        base[a] = std::min(int(u), std::max(counts[a] - 2, 0));
        const float t = counts[a] > 1 ? u - float(base[a]) : 0.0f;
        weights[a][0] = 1 - t;
        weights[a][1] = t;
    }
    float sum = 0;
    for (int di = 0; di < 2; ++di)
        for (int dj = 0; dj < 2; ++dj)
            for (int dk = 0; dk < 2; ++dk) {
                const float w = weights[0][di] * weights[1][dj] * weights[2][dk];
                if (w > 0)
                    sum += w * at(base[0] + di, base[1] + dj, base[2] + dk);
            }
    return sum;
}

std::vector<float> vertexSizes(const WeldedMesh& mesh, const CellsPerTurn& cells,
                               float sharpDegrees, float smallest, float largest,
                               const Vec3f& flow) {
    const std::size_t vertices = mesh.positions.size();
    const std::size_t facets = mesh.indices.size() / 3;
    std::vector<Vec3f> normals(facets);
    std::vector<float> areas(facets);
    // Area-weighted corner normals, turned outward when the facets face inward.
    std::vector<Vec3f> outward(vertices, Vec3f{});
    double volume = 0;
    for (std::size_t f = 0; f < facets; ++f) {
        const Vec3f& a = mesh.positions[mesh.indices[3 * f]];
        const Vec3f& b = mesh.positions[mesh.indices[3 * f + 1]];
        const Vec3f& c = mesh.positions[mesh.indices[3 * f + 2]];
        const Vec3f n = cross(b - a, c - a);
        areas[f] = 0.5f * length(n);
        normals[f] = normalizedOrZero(n);
        volume += double(dot(a, cross(b, c)));
        for (int k = 0; k < 3; ++k)
            outward[mesh.indices[3 * f + std::size_t(k)]] += n;
    }
    const float side = volume < 0 ? -1.0f : 1.0f;

    // The facets on each edge: a smooth edge has two.
    std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> edges;
    edges.reserve(3 * facets / 2 + 1);
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint32_t many = none - 1;
    for (std::size_t f = 0; f < facets; ++f)
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t u = mesh.indices[3 * f + std::size_t(c)];
            const std::uint32_t v = mesh.indices[3 * f + std::size_t(c + 1) % 3];
            if (u == v)
                continue;
            const std::uint64_t key = (std::uint64_t(std::min(u, v)) << 32) | std::max(u, v);
            auto [it, fresh] = edges.try_emplace(key, std::uint32_t(f), none);
            if (!fresh)
                it->second.second = it->second.second == none ? std::uint32_t(f) : many;
        }

    // The curvature integrated over the area around a vertex is the sum of its edges' turning
    // angles times their lengths (half of each edge to each end); over that area it gives the
    // curvature across a cylinder exactly, and twice a sphere's, which errs on the fine side.
    // At a sharp edge the facets around a vertex fall into fans joined across smooth edges only
    // (a wing's curved side, its flat tip cap): each fan is measured on its own, and the most
    // curved one counts, so that a flat cap does not dilute the leading edge beside it.
    std::vector<std::uint32_t> fan(3 * facets);
    for (std::size_t corner = 0; corner < fan.size(); ++corner)
        fan[corner] = std::uint32_t(corner);
    auto root = [&fan](std::uint32_t corner) {
        while (fan[corner] != corner)
            corner = fan[corner] = fan[fan[corner]];
        return corner;
    };
    auto cornerOf = [&mesh](std::uint32_t f, std::uint32_t vertex) {
        for (std::uint32_t c = 0; c < 3; ++c)
            if (mesh.indices[3 * std::size_t(f) + c] == vertex)
                return 3 * f + c;
        return 3 * f;
    };
    std::vector<double> turning(fan.size(), 0.0);
    std::vector<double> area(fan.size(), 0.0);
    const float sharpCos = std::cos(sharpDegrees * std::numbers::pi_v<float> / 180);
    std::vector<std::pair<std::uint32_t, double>> weights; // a fan's corner and its edge's share
    for (const auto& [key, pair] : edges) {
        if (pair.second == none || pair.second == many)
            continue;
        const Vec3f& n1 = normals[pair.first];
        const Vec3f& n2 = normals[pair.second];
        const float cosine = std::clamp(dot(n1, n2), -1.0f, 1.0f);
        if (cosine < sharpCos || lengthSquared(n1) == 0 || lengthSquared(n2) == 0)
            continue;
        const auto u = std::uint32_t(key >> 32);
        const auto v = std::uint32_t(key & 0xffffffffu);
        const double weight =
            0.5 * std::acos(double(cosine)) * double(length(mesh.positions[u] - mesh.positions[v]));
        for (const std::uint32_t end : {u, v}) {
            const std::uint32_t a = root(cornerOf(pair.first, end));
            const std::uint32_t b = root(cornerOf(pair.second, end));
            fan[b] = a;
            weights.emplace_back(a, weight);
        }
    }
    for (const auto& [corner, weight] : weights)
        turning[root(corner)] += weight;
    for (std::size_t corner = 0; corner < fan.size(); ++corner)
        area[root(std::uint32_t(corner))] += areas[corner / 3] / 3;
    // Each vertex's most curved fan.
    std::vector<double> curvatures(vertices, 0.0);
    for (std::size_t corner = 0; corner < fan.size(); ++corner) {
        const std::uint32_t r = root(std::uint32_t(corner));
        if (r == corner && turning[r] > 0 && area[r] > 0) {
            double& best = curvatures[mesh.indices[corner]];
            best = std::max(best, turning[r] / area[r]);
        }
    }

    std::vector<float> sizes(vertices, largest);
    for (std::size_t v = 0; v < vertices; ++v) {
        const double curvature = curvatures[v];
        if (!(curvature > 0))
            continue;
        const float facing = side * dot(normalizedOrZero(outward[v]), flow);
        const float perTurn =
            facing < 0 ? cells.across + (cells.upstream - cells.across) * std::min(-facing, 1.0f)
                       : cells.across + (cells.downstream - cells.across) * std::min(facing, 1.0f);
        const double size = 2 * std::numbers::pi / (double(perTurn) * curvature);
        sizes[v] = float(std::clamp(size, double(smallest), double(largest)));
    }

    // A smooth surface closing to a point (a cone's tip) turns at that point alone, where no
    // edge measures it, and a remeshed surface cuts the tip off about a cell below it.
    std::vector<double> angles(vertices, 0.0);
    std::vector<std::uint32_t> onlyFan(vertices, none);
    std::vector<bool> oneFan(vertices, true);
    for (std::size_t corner = 0; corner < fan.size(); ++corner) {
        const std::size_t f = corner / 3, c = corner % 3;
        const std::uint32_t v = mesh.indices[corner];
        const Vec3f& p = mesh.positions[v];
        const Vec3f a = mesh.positions[mesh.indices[3 * f + (c + 1) % 3]] - p;
        const Vec3f b = mesh.positions[mesh.indices[3 * f + (c + 2) % 3]] - p;
        const float lengths = length(a) * length(b);
        if (lengths > 0)
            angles[v] += std::acos(std::clamp(double(dot(a, b) / lengths), -1.0, 1.0));
        const std::uint32_t r = root(std::uint32_t(corner));
        if (onlyFan[v] == none)
            onlyFan[v] = r;
        else if (onlyFan[v] != r)
            oneFan[v] = false;
    }
    // An open surface's rim falls short of a full turn too, without closing to a point.
    for (const auto& [key, pair] : edges)
        if (pair.second == none || pair.second == many) {
            oneFan[std::size_t(key >> 32)] = false;
            oneFan[std::size_t(key & 0xffffffffu)] = false;
        }
    for (std::size_t v = 0; v < vertices; ++v)
        if (oneFan[v] && onlyFan[v] != none && 2 * std::numbers::pi - angles[v] > tipTurning)
            sizes[v] = std::min(sizes[v], std::max(smallest, tipShare * largest));
    return sizes;
}

SizeGrid spread(const std::vector<Vec3f>& positions, const std::vector<float>& sizes, float ceiling,
                float beyond, float gradation, std::size_t maxNodes,
                const std::vector<std::uint32_t>& facets) {
    SizeGrid grid;
    Vec3f lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::max()};
    Vec3f hi = -lo;
    float finest = ceiling;
    std::vector<std::size_t> fine;
    for (std::size_t v = 0; v < positions.size() && v < sizes.size(); ++v)
        if (sizes[v] < ceiling && sizes[v] > 0 && isFinite(positions[v])) {
            fine.push_back(v);
            lo = min(lo, positions[v]);
            hi = max(hi, positions[v]);
            finest = std::min(finest, sizes[v]);
        }
    if (fine.empty() || !(gradation > 0) || maxNodes < 8)
        return grid;

    const float margin = (ceiling - finest) / gradation;
    lo = lo - Vec3f{margin, margin, margin};
    hi = hi + Vec3f{margin, margin, margin};
    const Vec3f extent = hi - lo;
    const double volume = double(extent.x) * double(extent.y) * double(extent.z);
    float spacing = std::max(0.5f * finest, float(std::cbrt(volume / double(maxNodes))));
    for (;;) {
        std::size_t total = 1;
        for (int a = 0; a < 3; ++a)
            total *= std::size_t(std::ceil(extent[a] / spacing)) + 1;
        if (total <= maxNodes)
            break;
        spacing *= 1.05f;
    }
    grid.origin = lo;
    grid.spacing = spacing;
    for (int a = 0; a < 3; ++a)
        grid.counts[a] = int(std::ceil(extent[a] / spacing)) + 1;
    const int nx = grid.counts[0], ny = grid.counts[1], nz = grid.counts[2];
    grid.values.assign(std::size_t(nx) * std::size_t(ny) * std::size_t(nz),
                       std::numeric_limits<float>::max());
    auto index = [&](int i, int j, int k) {
        return (std::size_t(i) * std::size_t(ny) + std::size_t(j)) * std::size_t(nz) +
               std::size_t(k);
    };

    // Each vertex sets the nodes of the cells around it, its own size out to half a cell's
    // diagonal, so that the interpolation between nodes gives about that at the vertex, rather
    // than a cell's worth of growth more. The rest follows by sweeps that carry each node's value
    // to its neighbours, growing by the gradation over the step.
    const float plateau = 0.5f * spacing * std::sqrt(3.0f);
    auto seed = [&](const Vec3f& p, float size) {
        int first[3];
        for (int a = 0; a < 3; ++a)
            first[a] = int(std::floor((p[a] - lo[a]) / spacing)) - 1;
        for (int i = std::max(first[0], 0); i <= std::min(first[0] + 3, nx - 1); ++i)
            for (int j = std::max(first[1], 0); j <= std::min(first[1] + 3, ny - 1); ++j)
                for (int k = std::max(first[2], 0); k <= std::min(first[2] + 3, nz - 1); ++k) {
                    const Vec3f node =
                        lo + Vec3f{float(i) * spacing, float(j) * spacing, float(k) * spacing};
                    float& value = grid.values[index(i, j, k)];
                    value = std::min(value,
                                     size + gradation * std::max(0.0f, length(node - p) - plateau));
                }
    };
    for (const std::size_t v : fine)
        seed(positions[v], sizes[v]);
    // Inside a facet, points a node spacing apart, each with its corners' sizes weighted by
    // nearness: their plateaus cover the facet.
    constexpr int mostSteps = 1024;
    for (std::size_t f = 0; f + 2 < facets.size(); f += 3) {
        const std::uint32_t c[3] = {facets[f], facets[f + 1], facets[f + 2]};
        if (c[0] >= positions.size() || c[1] >= positions.size() || c[2] >= positions.size() ||
            c[0] >= sizes.size() || c[1] >= sizes.size() || c[2] >= sizes.size())
            continue;
        const float s[3] = {sizes[c[0]], sizes[c[1]], sizes[c[2]]};
        if (!(std::min({s[0], s[1], s[2]}) < ceiling))
            continue;
        const Vec3f& a = positions[c[0]];
        const Vec3f& b = positions[c[1]];
        const Vec3f& d = positions[c[2]];
        if (!isFinite(a) || !isFinite(b) || !isFinite(d))
            continue;
        const float longest = std::max({length(b - a), length(d - b), length(a - d)});
        const int steps = int(std::min(std::ceil(longest / spacing), float(mostSteps)));
        if (steps < 2)
            continue;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; i + j <= steps; ++j) {
                const float u = float(i) / float(steps), w = float(j) / float(steps);
                const float size = (1 - u - w) * s[0] + u * s[1] + w * s[2];
                if (size < ceiling && size > 0)
                    seed(a + u * (b - a) + w * (d - a), size);
            }
    }
    struct Step {
        int di, dj, dk;
        float cost;
        std::ptrdiff_t offset; // in the values, forward
    };
    std::vector<Step> backward; // neighbours met before a node in the forward sweep
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
            for (int dk = -1; dk <= 1; ++dk) {
                if (di * 9 + dj * 3 + dk >= 0)
                    continue;
                backward.push_back(
                    {di, dj, dk,
                     gradation * spacing * std::sqrt(float(di * di + dj * dj + dk * dk)),
                     (std::ptrdiff_t(di) * ny + dj) * std::ptrdiff_t(nz) + dk});
            }
    // The sweeps are most of the spread's time: a node off the grid's faces has all its
    // neighbours, and its value stays in a register while they are read.
    auto relax = [&](int i, int j, int k, int sign) {
        const std::size_t at = index(i, j, k);
        float value = grid.values[at];
        if (i > 0 && j > 0 && k > 0 && i < nx - 1 && j < ny - 1 && k < nz - 1) {
            const float* const node = grid.values.data() + at;
            for (const Step& s : backward)
                value = std::min(value, node[sign * s.offset] + s.cost);
        } else {
            for (const Step& s : backward) {
                const int a = i + sign * s.di, b = j + sign * s.dj, c = k + sign * s.dk;
                if (a < 0 || b < 0 || c < 0 || a >= nx || b >= ny || c >= nz)
                    continue;
                value = std::min(value, grid.values[index(a, b, c)] + s.cost);
            }
        }
        grid.values[at] = value;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                for (int k = 0; k < nz; ++k)
                    relax(i, j, k, 1);
        for (int i = nx - 1; i >= 0; --i)
            for (int j = ny - 1; j >= 0; --j)
                for (int k = nz - 1; k >= 0; --k)
                    relax(i, j, k, -1);
    }
    for (float& value : grid.values)
        if (!(value < ceiling))
            value = beyond;
    return grid;
}

bool SizeGrid::covers(const Vec3f& point) const {
    if (values.empty())
        return false;
    for (int a = 0; a < 3; ++a)
        if (!(point[a] >= origin[a] && point[a] <= origin[a] + spacing * float(counts[a] - 1)))
            return false;
    return true;
}

namespace {

// A regular tetrahedron of edge h holds h³ / (6√2).
constexpr double tetrahedraPerCube = 6 * std::numbers::sqrt2;

// The nodes that set the size where they lie (none of the other grids asks for less there, nor
// an earlier one for as little), each with its share of space in tetrahedra of unit edge, and
// its size.
std::vector<std::pair<double, float>> countedNodes(std::span<const SizeGrid* const> grids,
                                                   float ceiling) {
    std::vector<std::pair<double, float>> nodes;
    for (std::size_t g = 0; g < grids.size(); ++g) {
        const SizeGrid& grid = *grids[g];
        if (grid.values.empty())
            continue;
        const double share = tetrahedraPerCube * std::pow(double(grid.spacing), 3);
        for (int i = 0; i < grid.counts[0]; ++i)
            for (int j = 0; j < grid.counts[1]; ++j)
                for (int k = 0; k < grid.counts[2]; ++k) {
                    const float value = grid.at(i, j, k);
                    if (!(value < ceiling) || !(value > 0))
                        continue;
                    const Vec3f node =
                        grid.origin + grid.spacing * Vec3f{float(i), float(j), float(k)};
                    bool sets = true;
                    for (std::size_t h = 0; h < grids.size() && sets; ++h)
                        if (h != g && grids[h]->covers(node)) {
                            const float other = grids[h]->interpolated(node);
                            sets = h < g ? other > value : other >= value;
                        }
                    if (sets)
                        nodes.emplace_back(share, value);
                }
    }
    return nodes;
}

double cellsOf(const std::vector<std::pair<double, float>>& nodes, float floor) {
    double cells = 0;
    for (const auto& [share, value] : nodes)
        cells += share / std::pow(double(std::max(value, floor)), 3);
    return cells;
}

} // namespace

double cellsAsked(std::span<const SizeGrid* const> grids, float ceiling, float floor) {
    return cellsOf(countedNodes(grids, ceiling), floor);
}

float budgetFloor(std::span<const SizeGrid* const> grids, float ceiling, double budget) {
    const auto nodes = countedNodes(grids, ceiling);
    if (nodes.empty() || cellsOf(nodes, 0) <= budget)
        return 0;
    float finest = ceiling;
    for (const auto& node : nodes)
        finest = std::min(finest, node.second);
    // The cells fall as the floor rises; at the ceiling they are what is left.
    float low = finest, high = ceiling;
    if (cellsOf(nodes, high) > budget)
        return ceiling;
    while (high - low > 0.01f * low) {
        const float middle = std::sqrt(low * high);
        (cellsOf(nodes, middle) > budget ? low : high) = middle;
    }
    return high;
}

} // namespace brisvane::CurvatureSizing
