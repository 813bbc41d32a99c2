#include "core/geometry/BodyInspection.h"

#include "core/geometry/CrossingFacets.h"
#include "core/geometry/EdgeGroups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

namespace brisvane {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// The far-field box reaches some twenty body lengths beyond the body, and areas are squares of
// lengths: both must stay far inside single precision.
constexpr float farFieldReach = 32.0f;
constexpr float largestReach = 1e15f;
// Welding merges what lies closer than this share of the body (see TriangleMesh::welded); a
// part thinner than that has no volume to mesh.
constexpr double weldShare = 1e-5;
// The mesher merges points closer than this share of the body (its geometry tolerance).
constexpr double meshersMerge = 1e-6;

float largestComponent(const Vec3f& v) {
    return std::max({v.x, v.y, v.z});
}

// The facets that survive welding with three distinct corners, as welded indices.
struct Surface {
    std::vector<Vec3f> positions;        // welded
    std::vector<std::uint32_t> indices;  // three per kept facet
    std::vector<std::uint32_t> original; // the body's facet number of each kept facet
};

Surface weldedSurface(const TriangleMesh& body, std::optional<float> epsilon = std::nullopt) {
    WeldedMesh welded = body.welded(epsilon);
    Surface s;
    s.positions = std::move(welded.positions);
    s.indices.reserve(welded.indices.size());
    s.original.reserve(welded.indices.size() / 3);
    for (std::size_t f = 0; f < welded.indices.size() / 3; ++f) {
        const std::uint32_t* i = welded.indices.data() + 3 * f;
        if (i[0] == i[1] || i[1] == i[2] || i[2] == i[0])
            continue;
        s.indices.insert(s.indices.end(), i, i + 3);
        s.original.push_back(std::uint32_t(f));
    }
    return s;
}

// Pairs of facets on the same three vertices: wound opposite ways they are the two sides of a
// sheet of no thickness; wound the same way, one facet given twice.
struct Doubles {
    std::int64_t opposed = 0;
    std::int64_t repeated = 0;
    /// Per kept facet: whether another facet lies on its three vertices.
    std::vector<std::uint8_t> doubled;
    /// Per kept facet: whether the surface is whole without it. Of facets on the same three
    /// vertices, those wound one way cancel as many wound the other way (the two sides of a
    /// body where they meet with no room between them); of the rest, one stays.
    std::vector<std::uint8_t> surplus;
};

Doubles doublesOf(const Surface& s) {
    struct Key {
        std::array<std::uint32_t, 3> corners; // smallest first, in winding order
        std::uint32_t facet;
    };
    std::vector<Key> keys(s.original.size());
    for (std::uint32_t f = 0; f < keys.size(); ++f) {
        const std::uint32_t* i = s.indices.data() + 3 * std::size_t(f);
        const int first = i[0] < i[1] ? (i[0] < i[2] ? 0 : 2) : (i[1] < i[2] ? 1 : 2);
        keys[f] = {{i[first], i[(first + 1) % 3], i[(first + 2) % 3]}, f};
    }
    const auto sameSet = [](const Key& a, const Key& b) {
        return a.corners[0] == b.corners[0] &&
               std::minmax(a.corners[1], a.corners[2]) == std::minmax(b.corners[1], b.corners[2]);
    };
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        const auto ka = std::tuple(a.corners[0], std::min(a.corners[1], a.corners[2]),
                                   std::max(a.corners[1], a.corners[2]));
        const auto kb = std::tuple(b.corners[0], std::min(b.corners[1], b.corners[2]),
                                   std::max(b.corners[1], b.corners[2]));
        return ka < kb;
    });
    Doubles d;
    d.doubled.assign(keys.size(), 0);
    d.surplus.assign(keys.size(), 0);
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (!sameSet(keys[k - 1], keys[k]))
            continue;
        d.doubled[keys[k - 1].facet] = d.doubled[keys[k].facet] = 1;
        if (keys[k - 1].corners == keys[k].corners)
            ++d.repeated;
        else
            ++d.opposed;
    }
    for (std::size_t begin = 0, end = 0; begin < keys.size(); begin = end) {
        end = begin + 1;
        while (end < keys.size() && sameSet(keys[begin], keys[end]))
            ++end;
        if (end - begin < 2)
            continue;
        std::vector<std::uint32_t> oneWay, otherWay;
        for (std::size_t k = begin; k < end; ++k)
            (keys[k].corners == keys[begin].corners ? oneWay : otherWay).push_back(keys[k].facet);
        const std::vector<std::uint32_t>& more =
            oneWay.size() >= otherWay.size() ? oneWay : otherWay;
        const std::vector<std::uint32_t>& fewer = &more == &oneWay ? otherWay : oneWay;
        for (const std::uint32_t f : fewer)
            d.surplus[f] = 1;
        const std::size_t staying = more.size() > fewer.size() ? 1 : 0;
        for (std::size_t k = staying; k < more.size(); ++k)
            d.surplus[more[k]] = 1;
    }
    return d;
}

// The surface without the facets `out` marks.
Surface without(const Surface& s, const std::vector<std::uint8_t>& out) {
    Surface kept;
    kept.positions = s.positions;
    for (std::size_t f = 0; f < s.original.size(); ++f) {
        if (out[f])
            continue;
        kept.indices.insert(kept.indices.end(), s.indices.begin() + 3 * std::ptrdiff_t(f),
                            s.indices.begin() + 3 * std::ptrdiff_t(f) + 3);
        kept.original.push_back(s.original[f]);
    }
    return kept;
}

// Per corner c (the edge from indices[c] to the next corner of its facet): the facet across
// that edge, and whether it runs along the edge in the same direction (so one of the two must
// turn for them to agree).
struct Neighbours {
    std::vector<std::uint32_t> facet;
    std::vector<std::uint8_t> sameDirection;
    std::int64_t openEdges = 0;
    std::int64_t overusedEdges = 0;
};

Neighbours neighboursOf(const Surface& s) {
    Neighbours n;
    n.facet.assign(s.indices.size(), none);
    n.sameDirection.assign(s.indices.size(), 0);
    detail::EdgeGroups(s.indices, s.positions.size())
        .forEachEdge([&](std::uint32_t lo, std::uint32_t, std::span<const std::uint64_t> uses) {
            if (uses.size() == 1) {
                ++n.openEdges;
                return;
            }
            if (uses.size() > 2) {
                ++n.overusedEdges;
                return;
            }
            const std::uint32_t c1 = detail::EdgeGroups::cornerOf(uses[0]);
            const std::uint32_t c2 = detail::EdgeGroups::cornerOf(uses[1]);
            const bool same = (s.indices[c1] == lo) == (s.indices[c2] == lo);
            n.facet[c1] = c2 / 3;
            n.facet[c2] = c1 / 3;
            n.sameDirection[c1] = n.sameDirection[c2] = same ? 1 : 0;
        });
    return n;
}

// Connected parts with every facet turned to agree with the first of its part.
struct Parts {
    std::vector<std::uint32_t> part;  // per kept facet
    std::vector<std::uint8_t> turned; // per kept facet
    std::uint32_t count = 0;
    std::int64_t conflicts = 0; // edges where the two facets still disagree
};

// Facets that `leftOut` marks belong to no part.
Parts partsOf(const Neighbours& n, std::size_t facets,
              const std::vector<std::uint8_t>* leftOut = nullptr) {
    Parts p;
    p.part.assign(facets, none);
    p.turned.assign(facets, 0);
    const auto out = [leftOut](std::uint32_t f) {
        return leftOut != nullptr && (*leftOut)[f] != 0;
    };
    std::vector<std::uint32_t> queue;
    for (std::uint32_t seed = 0; seed < facets; ++seed) {
        if (p.part[seed] != none || out(seed))
            continue;
        const std::uint32_t id = p.count++;
        p.part[seed] = id;
        queue.assign(1, seed);
        while (!queue.empty()) {
            const std::uint32_t f = queue.back();
            queue.pop_back();
            for (std::uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
                const std::uint32_t g = n.facet[c];
                if (g == none || out(g))
                    continue;
                const std::uint8_t wanted = p.turned[f] ^ n.sameDirection[c];
                if (p.part[g] == none) {
                    p.part[g] = id;
                    p.turned[g] = wanted;
                    queue.push_back(g);
                } else if (p.turned[g] != wanted) {
                    ++p.conflicts; // seen from both sides
                }
            }
        }
    }
    p.conflicts /= 2;
    return p;
}

struct PartMeasure {
    double volume = 0; // signed, with the facets as turned
    double area = 0;
    Vec3f lo{}, hi{};
    std::uint32_t anyVertex = none;
};

std::vector<PartMeasure> measure(const Surface& s, const Parts& p) {
    std::vector<PartMeasure> m(p.count);
    for (std::uint32_t f = 0; f < p.part.size(); ++f) {
        PartMeasure& pm = m[p.part[f]];
        const std::uint32_t* i = s.indices.data() + 3 * std::size_t(f);
        if (pm.anyVertex == none) {
            pm.anyVertex = i[0];
            pm.lo = pm.hi = s.positions[i[0]];
        }
        // Relative to a point of the part, so that a body far from the origin keeps its digits.
        const Vec3d origin = vectorCast<double>(s.positions[pm.anyVertex]);
        const Vec3d a = vectorCast<double>(s.positions[i[0]]) - origin;
        Vec3d b = vectorCast<double>(s.positions[i[1]]) - origin;
        Vec3d c = vectorCast<double>(s.positions[i[2]]) - origin;
        if (p.turned[f])
            std::swap(b, c);
        pm.volume += dot(a, cross(b, c)) / 6.0;
        const Vec3d n = cross(b - a, c - a);
        pm.area += 0.5 * std::sqrt(dot(n, n));
        for (int k = 0; k < 3; ++k) {
            pm.lo = min(pm.lo, s.positions[i[k]]);
            pm.hi = max(pm.hi, s.positions[i[k]]);
        }
    }
    return m;
}

bool contains(const PartMeasure& outer, const PartMeasure& inner) {
    return outer.lo.x <= inner.lo.x && outer.lo.y <= inner.lo.y && outer.lo.z <= inner.lo.z &&
           inner.hi.x <= outer.hi.x && inner.hi.y <= outer.hi.y && inner.hi.z <= outer.hi.z;
}

// Whether `point` lies inside the closed part `id`: a ray in a direction no body is likely to
// be aligned with crosses its surface an odd number of times.
bool insidePart(const Surface& s, const Parts& p, std::uint32_t id, const Vec3d& point) {
    const Vec3d direction{0.8017837257372732, 0.5345224838248488, 0.2672612419124244};
    int crossings = 0;
    for (std::uint32_t f = 0; f < p.part.size(); ++f) {
        if (p.part[f] != id)
            continue;
        const std::uint32_t* i = s.indices.data() + 3 * std::size_t(f);
        const Vec3d a = vectorCast<double>(s.positions[i[0]]);
        const Vec3d e1 = vectorCast<double>(s.positions[i[1]]) - a;
        const Vec3d e2 = vectorCast<double>(s.positions[i[2]]) - a;
        const Vec3d h = cross(direction, e2);
        const double det = dot(e1, h);
        if (det == 0.0)
            continue;
        const Vec3d toPoint = point - a;
        const double u = dot(toPoint, h) / det;
        if (u < 0.0 || u > 1.0)
            continue;
        const Vec3d q = cross(toPoint, e1);
        const double v = dot(direction, q) / det;
        if (v < 0.0 || u + v > 1.0)
            continue;
        if (dot(e2, q) / det > 0.0)
            ++crossings;
    }
    return crossings % 2 == 1;
}

Vec3d facetNormal(const Surface& s, std::size_t f) {
    const std::uint32_t* i = s.indices.data() + 3 * f;
    const Vec3d a = vectorCast<double>(s.positions[i[0]]);
    return cross(vectorCast<double>(s.positions[i[1]]) - a,
                 vectorCast<double>(s.positions[i[2]]) - a);
}

// A small facet folded over its neighbours (its apex crossed its base in the export) is wound
// against them along every edge, yet faces the way they do: turned to agree with them, it
// would face the other way and make a crease of 180 degrees, which a mesher cannot
// parametrize. Such a facet keeps its winding.
void keepFolds(const Surface& s, const Neighbours& n, std::vector<std::uint8_t>& flip) {
    const auto facing = [&](std::size_t f) {
        const Vec3d normal = facetNormal(s, f);
        return flip[f] ? normal * -1.0 : normal;
    };
    std::vector<std::uint32_t> folds;
    for (std::size_t f = 0; f < flip.size(); ++f) {
        if (!flip[f])
            continue;
        const Vec3d own = facing(f);
        bool against = true;
        for (std::size_t c = 3 * f; c < 3 * f + 3 && against; ++c)
            against = n.facet[c] != none && dot(own, facing(n.facet[c])) < 0.0;
        if (against)
            folds.push_back(std::uint32_t(f));
    }
    for (const std::uint32_t f : folds)
        flip[f] = 0;
}

// Crossing facet pairs, within a part and between parts. A facet of no part lies where two
// parts meet face to face: what crosses it passes from one part into another.
void countCrossings(const Surface& s, const Parts& p, BodyInspection& r) {
    const double tolerance = std::max(1e-6 * double(r.extent), 4.0 * double(r.coordinateSpacing));
    for (const FacetPair& pair :
         crossingFacets(s.positions, s.indices, tolerance, crossingSearchLimit)) {
        if (r.selfCrossings + r.partCrossings == 0) {
            const std::uint32_t* i = s.indices.data() + 3 * std::size_t(pair.first);
            r.crossingAt = (s.positions[i[0]] + s.positions[i[1]] + s.positions[i[2]]) / 3.0f;
        }
        if (p.part[pair.first] == p.part[pair.second] && p.part[pair.first] != none)
            ++r.selfCrossings;
        else
            ++r.partCrossings;
    }
}

Vec3f unitOrZero(const Vec3f& v) {
    const Vec3d n = normalizedOrZero(vectorCast<double>(v));
    return isFinite(n) ? vectorCast<float>(n) : Vec3f{};
}

// The body's own coordinates, facets turned where they must be, collapsed facets left out but
// for the `standing` ones, which stay as they are.
TriangleMesh orientedBody(const TriangleMesh& body, const Surface& s,
                          const std::vector<std::uint8_t>& flip,
                          const std::vector<std::uint32_t>& standing) {
    std::vector<Vec3f> positions(3 * (s.original.size() + standing.size()));
    std::vector<Vec3f> normals(positions.size());
    for (std::size_t f = 0; f < s.original.size() + standing.size(); ++f) {
        const bool kept = f < s.original.size();
        const std::uint32_t from = kept ? s.original[f] : standing[f - s.original.size()];
        const bool turn = kept && flip[f];
        const Vec3f* corner = body.positions().data() + 3 * std::size_t(from);
        Vec3f* p = positions.data() + 3 * f;
        p[0] = corner[0];
        p[1] = corner[turn ? 2 : 1];
        p[2] = corner[turn ? 1 : 2];
        const Vec3f n = unitOrZero(cross(p[1] - p[0], p[2] - p[0]));
        normals[3 * f] = normals[3 * f + 1] = normals[3 * f + 2] = n;
    }
    return TriangleMesh(std::move(positions), std::move(normals));
}

// The facets that collapse in `s` (neither kept nor `surplus`) but not where the mesher merges
// points: left out, they would leave it a hole.
std::vector<std::uint32_t> standingFacets(const TriangleMesh& body, const Surface& s,
                                          const std::vector<std::uint32_t>& surplus, float merge) {
    std::vector<std::uint8_t> accounted(body.triangleCount(), 0);
    for (const std::uint32_t f : s.original)
        accounted[f] = 1;
    for (const std::uint32_t f : surplus)
        accounted[f] = 1;
    const WeldedMesh merged = body.welded(merge);
    std::vector<std::uint32_t> standing;
    for (std::uint32_t f = 0; f < accounted.size(); ++f) {
        const std::uint32_t* i = merged.indices.data() + 3 * std::size_t(f);
        if (!accounted[f] && i[0] != i[1] && i[1] != i[2] && i[2] != i[0])
            standing.push_back(f);
    }
    return standing;
}

} // namespace

BodyInspection inspectBody(const TriangleMesh& body) {
    BodyInspection r;
    r.facets = std::int64_t(body.triangleCount());
    if (r.facets == 0) {
        r.defect = BodyDefect::noFacets;
        return r;
    }
    const std::vector<Vec3f>& positions = body.positions();
    for (std::size_t f = 0; f < body.triangleCount(); ++f)
        if (!isFinite(positions[3 * f]) || !isFinite(positions[3 * f + 1]) ||
            !isFinite(positions[3 * f + 2]))
            ++r.nonFiniteFacets;
    if (r.nonFiniteFacets > 0) {
        r.defect = BodyDefect::nonFiniteCoordinates;
        return r;
    }

    const Vec3f& lo = body.boundingMin();
    const Vec3f& hi = body.boundingMax();
    r.extent = largestComponent(hi - lo);
    r.largestCoordinate = largestComponent(max(lo * -1.0f, hi));
    r.coordinateSpacing =
        std::nextafter(r.largestCoordinate, std::numeric_limits<float>::infinity()) -
        r.largestCoordinate;
    const bool farFieldFits = r.largestCoordinate + farFieldReach * r.extent < largestReach;
    if (!farFieldFits ||
        (r.extent > 0.0f && !(r.coordinateSpacing <= coordinateSpacingShare * r.extent))) {
        r.defect = BodyDefect::coarseCoordinates;
        return r;
    }

    Surface s = weldedSurface(body);
    std::size_t kept = s.original.size();
    r.collapsedFacets = r.facets - std::int64_t(kept);
    if (kept == 0) {
        r.defect = BodyDefect::flat; // everything welded into points and lines
        return r;
    }
    Neighbours n = neighboursOf(s);
    r.openEdges = n.openEdges;
    r.overusedEdges = n.overusedEdges;
    if (r.openEdges > 0) {
        r.defect = BodyDefect::openEdges;
        return r;
    }
    // Where a body's two sides meet closer than the weld (a sharp trailing edge, two parts'
    // shared face), facets lie on the same three vertices; without them, the surface may be
    // one closed skin. Or the two sides are apart, closer than the weld but as far as the
    // mesher keeps them: welded as the mesher merges, the surface may be closed as it is.
    std::vector<std::uint32_t> surplusOriginal;
    const auto whole = [&r, &surplusOriginal](
                           Surface& candidate) -> std::optional<std::pair<Surface, Neighbours>> {
        Neighbours cn = neighboursOf(candidate);
        if (cn.openEdges > 0)
            return std::nullopt;
        if (cn.overusedEdges == 0)
            return std::pair(std::move(candidate), std::move(cn));
        const std::vector<std::uint8_t> surplus = doublesOf(candidate).surplus;
        Surface reduced = without(candidate, surplus);
        Neighbours rn = neighboursOf(reduced);
        if (reduced.original.empty() || rn.openEdges > 0 || rn.overusedEdges > 0)
            return std::nullopt;
        r.surplusFacets = std::int64_t(candidate.original.size() - reduced.original.size());
        for (std::size_t f = 0; f < surplus.size(); ++f)
            if (surplus[f])
                surplusOriginal.push_back(candidate.original[f]);
        return std::pair(std::move(reduced), std::move(rn));
    };
    if (r.overusedEdges > 0) {
        Surface same = s;
        auto found = whole(same);
        if (!found) {
            Surface finer = weldedSurface(body, float(meshersMerge * double(r.extent)));
            const std::size_t finerKept = finer.original.size();
            found = whole(finer);
            if (found)
                r.collapsedFacets = r.facets - std::int64_t(finerKept);
        }
        if (found) {
            r.overusedEdges = 0;
            s = std::move(found->first);
            n = std::move(found->second);
            kept = s.original.size();
        }
    }
    if (r.overusedEdges > 0) {
        // A facet given twice uses its edges twice more; given the other way round, it is
        // the other side of a sheet.
        const Doubles doubles = doublesOf(s);
        r.repeatedFacets = doubles.repeated;
        r.flatParts = doubles.opposed;
        // Only a surface that is all such pairs is a sheet; a few among closed parts are the
        // faces where an assembly's parts touch.
        if (doubles.opposed > 0 && 2 * doubles.opposed >= std::int64_t(kept)) {
            r.defect = BodyDefect::flat;
            return r;
        }
        // The parts that meet there, apart from the facets they share, and whether they also
        // pass through each other: an assembly exported as it stands.
        const Parts p = partsOf(n, kept, &doubles.doubled);
        r.parts = p.count;
        countCrossings(s, p, r);
        r.defect = r.parts < 2           ? BodyDefect::overusedEdges
                   : r.partCrossings > 0 ? BodyDefect::overlappingParts
                                         : BodyDefect::touchingParts;
        return r;
    }

    const Parts p = partsOf(n, kept);
    r.parts = p.count;
    r.orientationConflicts = p.conflicts;
    if (p.conflicts > 0) {
        r.defect = BodyDefect::notOrientable;
        return r;
    }
    const std::vector<PartMeasure> parts = measure(s, p);
    std::vector<std::uint8_t> flip(kept);
    for (std::size_t f = 0; f < kept; ++f)
        flip[f] = p.turned[f] ^ (parts[p.part[f]].volume < 0.0 ? 1 : 0);
    keepFolds(s, n, flip);
    for (std::size_t f = 0; f < kept; ++f)
        r.reorientedFacets += flip[f];
    for (const PartMeasure& pm : parts)
        if (2.0 * std::abs(pm.volume) <= weldShare * double(r.extent) * pm.area)
            ++r.flatParts;
    if (r.flatParts > 0) {
        r.defect = BodyDefect::flat;
        return r;
    }

    countCrossings(s, p, r);
    for (std::uint32_t inner = 0; inner < p.count; ++inner) {
        for (std::uint32_t outer = 0; outer < p.count; ++outer) {
            if (inner == outer || !contains(parts[outer], parts[inner]))
                continue;
            if (insidePart(s, p, outer, vectorCast<double>(s.positions[parts[inner].anyVertex]))) {
                ++r.nestedParts;
                break;
            }
        }
    }
    if (r.partCrossings > 0 || r.nestedParts > 0) {
        r.defect = BodyDefect::overlappingParts;
        return r;
    }
    if (r.selfCrossings > 0) {
        r.defect = BodyDefect::selfIntersecting;
        return r;
    }

    std::vector<std::uint32_t> standing;
    if (r.collapsedFacets > 0) {
        standing = standingFacets(body, s, surplusOriginal, float(meshersMerge * double(r.extent)));
        r.collapsedFacets -= std::int64_t(standing.size());
    }
    if (r.reorientedFacets > 0 || r.collapsedFacets > 0 || r.surplusFacets > 0)
        r.changed = orientedBody(body, s, flip, standing);
    return r;
}

} // namespace brisvane
