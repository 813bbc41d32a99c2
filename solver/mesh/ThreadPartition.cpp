#include "solver/mesh/ThreadPartition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace brisvane::solver {

namespace {

// A split may cut this many times the least coupling of all allowed splits if it is nearer the
// even one.
constexpr double acceptableCutExcess = 1.25;

double coordinate(const Vec3d& x, int axis) {
    return axis == 0 ? x.x : (axis == 1 ? x.y : x.z);
}

class Bisection {
public:
    Bisection(const DualGrid& grid, std::vector<std::uint16_t>& partOf)
        : g_(grid)
        , partOf_(partOf)
        , coupling_(grid.edges.size())
        , rank_(grid.pointCount(), 0)
        , subset_(grid.pointCount(), 0) {
        for (std::size_t e = 0; e < grid.edges.size(); ++e)
            coupling_[e] = static_cast<float>(edgeCoupling(grid, e));
    }

    // Gives the points order[first, last) the parts firstPart .. firstPart + parts - 1.
    void split(std::vector<std::uint32_t>& order, std::size_t first, std::size_t last,
               int firstPart, int parts) {
        const std::size_t n = last - first;
        if (parts == 1 || n <= 1) {
            for (std::size_t k = first; k < last; ++k)
                partOf_[order[k]] = static_cast<std::uint16_t>(firstPart);
            return;
        }
        // Uneven counts of parts get points in proportion.
        const int leftParts = parts / 2;
        const std::size_t even = std::clamp<std::size_t>(
            n * static_cast<std::size_t>(leftParts) / static_cast<std::size_t>(parts), 1, n - 1);
        const auto slack = static_cast<std::size_t>(partitionSizeSlack * static_cast<double>(n));
        const std::size_t lo = std::max<std::size_t>(1, even > slack ? even - slack : 0);
        const std::size_t hi = std::min(n - 1, even + slack);

        ++stamp_;
        for (std::size_t k = first; k < last; ++k)
            subset_[order[k]] = stamp_;
        // Every axis's points in order along it, and the coupling cut at each allowed split.
        std::vector<std::vector<std::uint32_t>> sorted;
        std::vector<std::vector<double>> cost;
        double least = std::numeric_limits<double>::infinity();
        for (int axis = 0; axis < g_.dimensions; ++axis) {
            auto& along = sorted.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(first),
                                              order.begin() + static_cast<std::ptrdiff_t>(last));
            // Ties go by point number, so the order is total and the split repeatable. Only the
            // allowed splits need the points in order; on either side of them, sets will do.
            const auto before = [&](std::uint32_t a, std::uint32_t b) {
                const double ka = coordinate(g_.coordinates[a], axis);
                const double kb = coordinate(g_.coordinates[b], axis);
                return ka < kb || (ka == kb && a < b);
            };
            const auto at = [&](std::size_t k) {
                return along.begin() + static_cast<std::ptrdiff_t>(k);
            };
            std::nth_element(at(0), at(lo), along.end(), before);
            std::nth_element(at(lo), at(hi), along.end(), before);
            std::sort(at(lo), at(hi), before);
            cost.push_back(cutCosts(along, lo, hi));
            for (double c : cost.back())
                least = std::min(least, c);
        }
        // The split nearest the even one among those that cut little more than the least, so
        // that a cut is moved off the even split only to spare strong couplings (or to pass
        // between two lines of points rather than through one).
        const double acceptable = std::max(least, acceptableCutExcess * least);
        int bestAxis = 0;
        std::size_t bestLeft = even, bestOff = std::numeric_limits<std::size_t>::max();
        for (int axis = 0; axis < g_.dimensions; ++axis)
            for (std::size_t left = lo; left <= hi; ++left) {
                const double c = cost[static_cast<std::size_t>(axis)][left - lo];
                const std::size_t off = left > even ? left - even : even - left;
                if (c <= acceptable && off < bestOff) {
                    bestAxis = axis;
                    bestLeft = left;
                    bestOff = off;
                }
            }
        const auto& best = sorted[static_cast<std::size_t>(bestAxis)];
        std::copy(best.begin(), best.end(), order.begin() + static_cast<std::ptrdiff_t>(first));
        split(order, first, first + bestLeft, firstPart, leftParts);
        split(order, first + bestLeft, last, firstPart + leftParts, parts - leftParts);
    }

private:
    // The coupling cut by splitting `sorted` after its first `left` points, for each left in
    // [lo, hi]: one sweep that moves the points across one at a time, each moved point's edges
    // within the subset turning from cut to kept or back. Points before lo may be in any order.
    std::vector<double> cutCosts(const std::vector<std::uint32_t>& sorted, std::size_t lo,
                                 std::size_t hi) {
        for (std::size_t k = 0; k < sorted.size(); ++k)
            rank_[sorted[k]] = static_cast<std::uint32_t>(k);
        std::vector<double> costs;
        double cost = 0.0;
        for (std::size_t k = 0; k < hi; ++k) {
            const std::uint32_t p = sorted[k];
            for (auto e = g_.rowStart[p]; e < g_.rowStart[p + 1]; ++e) {
                const std::uint32_t q = g_.columns[e];
                if (q == p || subset_[q] != stamp_)
                    continue;
                const double w = coupling_[g_.entryEdge(p, e)];
                cost += rank_[q] < k ? -w : w;
            }
            if (k + 1 >= lo)
                costs.push_back(cost);
        }
        return costs;
    }

    const DualGrid& g_;
    std::vector<std::uint16_t>& partOf_;
    std::vector<float> coupling_;
    std::vector<std::uint32_t> rank_;
    std::vector<std::uint32_t> subset_; // which bisection a point's subset was last in
    std::uint32_t stamp_ = 0;
};

} // namespace

double edgeCoupling(const DualGrid& grid, std::size_t edge) {
    const auto [i, j] = grid.edges[edge];
    const double area = length(grid.edgeNormals[edge]);
    const double span = length(grid.coordinates[j] - grid.coordinates[i]);
    const double equalSides = grid.dimensions == 2 ? span : span * span;
    return equalSides > 0.0 ? std::max(1.0, area / equalSides) : 1.0;
}

std::vector<std::uint16_t> partitionPoints(const DualGrid& grid, int parts) {
    if (parts < 1 || parts > 65535)
        throw std::invalid_argument("partitionPoints: 1 to 65535 parts");
    std::vector<std::uint16_t> partOf(grid.pointCount(), 0);
    if (parts == 1)
        return partOf;
    std::vector<std::uint32_t> order(grid.pointCount());
    std::iota(order.begin(), order.end(), 0u);
    Bisection(grid, partOf).split(order, 0, order.size(), 0, parts);
    return partOf;
}

std::vector<std::uint16_t> sweepOrderKeys(const DualGrid& grid,
                                          const std::vector<std::uint16_t>& partOf) {
    const std::size_t n = grid.pointCount();
    if (partOf.size() != n)
        throw std::invalid_argument("sweepOrderKeys: one part per point");
    const std::size_t parts =
        n == 0 ? 0 : std::size_t{*std::max_element(partOf.begin(), partOf.end())} + 1;
    if (parts * sweepDepths > std::numeric_limits<std::uint16_t>::max() + std::size_t{1})
        throw std::invalid_argument("sweepOrderKeys: too many parts");
    // Parts in rising order, so that a point's lower neighbours have their depths already.
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return partOf[a] < partOf[b]; });
    std::vector<std::uint16_t> depth(n, 0);
    for (const std::uint32_t i : order) {
        int d = 0;
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
            const std::uint32_t j = grid.columns[k];
            if (partOf[j] < partOf[i])
                d = std::max(d, std::min(depth[j] + 1, sweepDepths - 1));
        }
        depth[i] = static_cast<std::uint16_t>(d);
    }
    std::vector<std::uint16_t> keys(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = static_cast<std::uint16_t>(partOf[i] * sweepDepths + depth[i]);
    return keys;
}

} // namespace brisvane::solver
