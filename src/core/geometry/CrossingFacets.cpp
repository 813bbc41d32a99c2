#include "core/geometry/CrossingFacets.h"

#include "core/geometry/TriangleCrossing.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace brisvane {

namespace {

struct Box {
    Vec3f lo, hi;
};

Box boxOf(std::span<const Vec3f> positions, const std::uint32_t* corners) {
    const Vec3f& a = positions[corners[0]];
    const Vec3f& b = positions[corners[1]];
    const Vec3f& c = positions[corners[2]];
    return {min(min(a, b), c), max(max(a, b), c)};
}

Box unite(const Box& a, const Box& b) {
    return {min(a.lo, b.lo), max(a.hi, b.hi)};
}

bool overlap(const Box& a, const Box& b) {
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y &&
           a.lo.z <= b.hi.z && b.lo.z <= a.hi.z;
}

bool shareVertex(const std::uint32_t* a, const std::uint32_t* b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a[i] == b[j])
                return true;
    return false;
}

constexpr std::uint32_t leafSize = 8;

struct Node {
    Box box;
    std::uint32_t begin = 0, end = 0; // facets order[begin, end)
    std::uint32_t left = 0;           // children left and left + 1; 0 for a leaf
    bool isLeaf() const { return left == 0; }
};

// Splits at the median of the facets' centres along the longest axis of the centres' spread.
class Hierarchy {
public:
    explicit Hierarchy(const std::vector<Box>& boxes)
        : boxes_(boxes) {
        centres_.resize(boxes.size());
        for (std::size_t f = 0; f < boxes.size(); ++f)
            centres_[f] = (boxes[f].lo + boxes[f].hi) * 0.5f;
        order_.resize(boxes.size());
        for (std::uint32_t f = 0; f < order_.size(); ++f)
            order_[f] = f;
        nodes_.reserve(2 * boxes.size() / leafSize + 2);
        nodes_.push_back(Node{{}, 0, std::uint32_t(boxes.size()), 0});
        std::vector<std::uint32_t> pending{0};
        while (!pending.empty()) {
            const std::uint32_t n = pending.back();
            pending.pop_back();
            const std::uint32_t begin = nodes_[n].begin, end = nodes_[n].end;
            if (end - begin <= leafSize)
                continue;
            Vec3f lo = centres_[order_[begin]], hi = lo;
            for (std::uint32_t i = begin; i < end; ++i) {
                const Vec3f& c = centres_[order_[i]];
                lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
                hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
            }
            const Vec3f spread = hi - lo;
            const std::size_t axis =
                spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
            const std::uint32_t middle = begin + (end - begin) / 2;
            std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                             [&](std::uint32_t a, std::uint32_t b) {
                                 return centres_[a][axis] < centres_[b][axis];
                             });
            const auto left = std::uint32_t(nodes_.size());
            nodes_.push_back(Node{{}, begin, middle, 0});
            nodes_.push_back(Node{{}, middle, end, 0});
            nodes_[n].left = left;
            pending.push_back(left);
            pending.push_back(left + 1);
        }
        // Children come after their parents: boxes from the last node back.
        for (std::size_t n = nodes_.size(); n-- > 0;) {
            Node& node = nodes_[n];
            if (node.isLeaf()) {
                node.box = boxes_[order_[node.begin]];
                for (std::uint32_t i = node.begin + 1; i < node.end; ++i)
                    node.box = unite(node.box, boxes_[order_[i]]);
            } else {
                node.box = unite(nodes_[node.left].box, nodes_[node.left + 1].box);
            }
        }
    }

    const Node& node(std::uint32_t n) const { return nodes_[n]; }
    std::uint32_t facet(std::uint32_t i) const { return order_[i]; }

private:
    const std::vector<Box>& boxes_;
    std::vector<Vec3f> centres_;
    std::vector<std::uint32_t> order_;
    std::vector<Node> nodes_;
};

} // namespace

std::vector<FacetPair> crossingFacets(std::span<const Vec3f> positions,
                                      std::span<const std::uint32_t> indices, double tolerance,
                                      std::size_t limit) {
    std::vector<FacetPair> found;
    const std::size_t facets = indices.size() / 3;
    if (facets < 2 || limit == 0)
        return found;
    std::vector<Box> boxes(facets);
    for (std::size_t f = 0; f < facets; ++f)
        boxes[f] = boxOf(positions, indices.data() + 3 * f);
    const Hierarchy tree(boxes);

    const auto corners = [&](std::uint32_t f) {
        const std::uint32_t* i = indices.data() + 3 * std::size_t(f);
        return TriangleCorners{vectorCast<double>(positions[i[0]]),
                               vectorCast<double>(positions[i[1]]),
                               vectorCast<double>(positions[i[2]])};
    };
    std::atomic<std::size_t> total{0};
    // Tests one pair of facets; false once enough pairs are found, by any thread.
    const auto test = [&](std::uint32_t a, std::uint32_t b, std::vector<FacetPair>& out) {
        if (!overlap(boxes[a], boxes[b]))
            return true;
        const std::uint32_t* ia = indices.data() + 3 * std::size_t(a);
        const std::uint32_t* ib = indices.data() + 3 * std::size_t(b);
        if (shareVertex(ia, ib) || !trianglesCross(corners(a), corners(b), tolerance))
            return true;
        out.push_back({std::min(a, b), std::max(a, b)});
        return ++total < limit;
    };
    using NodePair = std::pair<std::uint32_t, std::uint32_t>;
    // Opens a pair of nodes whose facets may meet: tests two leaves, or pushes the pairs of
    // their children. A node paired with itself stands for the pairs among its own facets.
    const auto open = [&](NodePair pair, std::vector<NodePair>& pending,
                          std::vector<FacetPair>& out) {
        const auto [m, n] = pair;
        const Node& a = tree.node(m);
        const Node& b = tree.node(n);
        if (m == n) {
            if (a.isLeaf()) {
                for (std::uint32_t i = a.begin; i < a.end; ++i)
                    for (std::uint32_t j = i + 1; j < a.end; ++j)
                        if (!test(tree.facet(i), tree.facet(j), out))
                            return false;
            } else {
                pending.push_back({a.left, a.left});
                pending.push_back({a.left + 1, a.left + 1});
                pending.push_back({a.left, a.left + 1});
            }
            return true;
        }
        if (!overlap(a.box, b.box))
            return true;
        if (a.isLeaf() && b.isLeaf()) {
            for (std::uint32_t i = a.begin; i < a.end; ++i)
                for (std::uint32_t j = b.begin; j < b.end; ++j)
                    if (!test(tree.facet(i), tree.facet(j), out))
                        return false;
            return true;
        }
        // Open the larger node, or the one that is not a leaf.
        if (b.isLeaf() || (!a.isLeaf() && a.end - a.begin >= b.end - b.begin)) {
            pending.push_back({a.left, n});
            pending.push_back({a.left + 1, n});
        } else {
            pending.push_back({m, b.left});
            pending.push_back({m, b.left + 1});
        }
        return true;
    };

    // The first levels on this thread, until there is a share for every worker; then each
    // worker takes shares until none is left.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<NodePair> shares{{0, 0}};
    while (!shares.empty() && shares.size() < 64 * workers) {
        std::vector<NodePair> next;
        for (const NodePair& pair : shares)
            if (!open(pair, next, found))
                return found;
        shares.swap(next);
    }
    std::atomic<std::size_t> nextShare{0};
    std::vector<std::vector<FacetPair>> perWorker(workers);
    const auto work = [&](std::vector<FacetPair>& out) {
        std::vector<NodePair> pending;
        for (std::size_t k; (k = nextShare++) < shares.size();) {
            pending.assign(1, shares[k]);
            while (!pending.empty()) {
                const NodePair pair = pending.back();
                pending.pop_back();
                if (total >= limit || !open(pair, pending, out))
                    return;
            }
        }
    };
    {
        std::vector<std::jthread> threads;
        for (unsigned w = 1; w < workers; ++w)
            threads.emplace_back([&, w] { work(perWorker[w]); });
        work(perWorker[0]);
    }
    for (const std::vector<FacetPair>& pairs : perWorker)
        found.insert(found.end(), pairs.begin(), pairs.end());
    // Whichever worker found them, the same body names the same pairs first.
    std::sort(found.begin(), found.end(), [](const FacetPair& a, const FacetPair& b) {
        return std::pair(a.first, a.second) < std::pair(b.first, b.second);
    });
    if (found.size() > limit)
        found.resize(limit);
    return found;
}

} // namespace brisvane
