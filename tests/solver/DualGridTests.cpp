#include "MeshFixtures.h"
#include "solver/mesh/DualGrid.h"
#include "solver/mesh/PointOrdering.h"
#include "solver/mesh/SU2MeshReader.h"
#include "solver/mesh/WallDistance.h"
#include "solver/numerics/Gradients.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <numeric>
#include <sstream>
#include <tuple>

namespace brisvane::solver {
namespace {

using test::BoxMeshLayout;
using test::CellKind;

struct GridCase {
    const char* name;
    BoxMeshLayout layout;
};

std::vector<GridCase> gridCases() {
    std::vector<GridCase> out;
    for (auto [name, kind] :
         {std::pair{"tetrahedra", CellKind::Tetrahedron},
          std::pair{"hexahedra", CellKind::Hexahedron}, std::pair{"prisms", CellKind::Prism},
          std::pair{"pyramids", CellKind::Pyramid}, std::pair{"triangles", CellKind::Triangle},
          std::pair{"quadrilaterals", CellKind::Quadrilateral}}) {
        BoxMeshLayout s;
        s.kind = kind;
        out.push_back({name, s});
    }
    return out;
}

DualGrid gridOf(const BoxMeshLayout& layout) {
    Mesh mesh = parseSU2Mesh(test::boxMeshText(layout));
    reorderPoints(mesh);
    return buildDualGrid(mesh);
}

double domainVolume(const BoxMeshLayout& s) {
    const bool twoD = s.kind == CellKind::Triangle || s.kind == CellKind::Quadrilateral;
    const double hx = s.lx / s.nx, hy = s.ly / s.ny, hz = s.lz / s.nz;
    if (twoD)
        return s.lx * s.ly - (s.bx1 - s.bx0) * hx * (s.by1 - s.by0) * hy;
    return s.lx * s.ly * s.lz - (s.bx1 - s.bx0) * hx * (s.by1 - s.by0) * hy * (s.bz1 - s.bz0) * hz;
}

TEST(DualGrid, ControlVolumesFillTheDomainOnEveryElementKind) {
    for (const auto& c : gridCases()) {
        const DualGrid g = gridOf(c.layout);
        const double total = std::accumulate(g.volumes.begin(), g.volumes.end(), 0.0);
        EXPECT_NEAR(total, domainVolume(c.layout), 1e-9 * domainVolume(c.layout)) << c.name;
        for (double v : g.volumes)
            ASSERT_GT(v, 0.0) << c.name;
    }
}

// Entries and edges are mapped by arithmetic on the sorted edge list, not by tables: every
// off-diagonal entry must find its own edge and every edge its own entry.
TEST(DualGrid, EntriesAndEdgesFindEachOther) {
    for (const auto& c : gridCases()) {
        const DualGrid g = gridOf(c.layout);
        std::vector<int> entriesOfEdge(g.edges.size(), 0);
        for (std::size_t i = 0; i < g.pointCount(); ++i)
            for (auto k = g.rowStart[i]; k < g.rowStart[i + 1]; ++k) {
                const std::uint32_t j = g.columns[k];
                if (j == i)
                    continue;
                const auto e = g.entryEdge(i, k);
                ASSERT_LT(e, g.edges.size()) << c.name;
                const std::array<std::uint32_t, 2> ends{std::min<std::uint32_t>(i, j),
                                                        std::max<std::uint32_t>(i, j)};
                ASSERT_EQ(g.edges[e], ends) << c.name << ", row " << i << ", entry " << k;
                ++entriesOfEdge[e];
            }
        for (std::size_t e = 0; e < g.edges.size(); ++e) {
            ASSERT_EQ(entriesOfEdge[e], 2) << c.name << ", edge " << e;
            const auto ij = g.edgeEntry(e);
            ASSERT_GE(ij, g.rowStart[g.edges[e][0]]) << c.name;
            ASSERT_LT(ij, g.rowStart[g.edges[e][0] + 1]) << c.name;
            ASSERT_EQ(g.columns[ij], g.edges[e][1]) << c.name << ", edge " << e;
        }
    }
}

TEST(DualGrid, BoundaryAreaVectorsPointOutOfTheDomain) {
    for (const auto& c : gridCases()) {
        const DualGrid g = gridOf(c.layout);
        ASSERT_EQ(g.patches.size(), 2u) << c.name;
        // The outer box: its area vectors sum to zero and each points away from the centre.
        const Vec3d centre{c.layout.lx / 2, c.layout.ly / 2,
                           g.dimensions == 2 ? 0.0 : c.layout.lz / 2};
        for (const auto& patch : g.patches) {
            Vec3d sum{};
            double area = 0.0;
            for (std::size_t k = 0; k < patch.points.size(); ++k) {
                sum += patch.normals[k];
                area += length(patch.normals[k]);
                if (patch.name == "farfield") {
                    EXPECT_GT(dot(patch.normals[k], g.coordinates[patch.points[k]] - centre), 0.0)
                        << c.name;
                }
            }
            EXPECT_LT(length(sum), 1e-10 * area) << c.name << " " << patch.name;
        }
        // The body's pieces point into the body: towards its centre.
        const double hx = c.layout.lx / c.layout.nx, hy = c.layout.ly / c.layout.ny,
                     hz = c.layout.lz / c.layout.nz;
        const Vec3d bodyCentre{(c.layout.bx0 + c.layout.bx1) * hx / 2,
                               (c.layout.by0 + c.layout.by1) * hy / 2,
                               g.dimensions == 2 ? 0.0 : (c.layout.bz0 + c.layout.bz1) * hz / 2};
        const auto& body = g.patches[0].name == "body" ? g.patches[0] : g.patches[1];
        for (std::size_t k = 0; k < body.points.size(); ++k)
            EXPECT_LT(dot(body.normals[k], g.coordinates[body.points[k]] - bodyCentre), 0.0)
                << c.name;
    }
}

// Every gradient method, at every point, boundary points included (the body's and the outer
// box's, edges and corners among them), on jittered grids of each element kind.
TEST(DualGrid, GradientsAreExactForLinearFields) {
    for (const auto& c : gridCases()) {
        const DualGrid g = gridOf(c.layout);
        const LeastSquaresGradients weighted(g);
        const LeastSquaresGradients uniform(g, GradientWeighting::Uniform);
        const GreenGaussGradients greenGauss(g);
        const Eigen::Matrix<double, 4, 3> slope =
            (Eigen::Matrix<double, 4, 3>() << 1, 2, 3, -0.5, 0.25, 4, 0, 1, -1, 2, 0, 0.5)
                .finished();
        Eigen::Matrix<double, 4, 3> expected = slope;
        if (g.dimensions == 2)
            expected.col(2).setZero();
        std::vector<State> values(g.pointCount());
        for (std::size_t i = 0; i < g.pointCount(); ++i)
            values[i] = State(7, 1, 2, 3) + slope * toEigen(g.coordinates[i]);
        for (auto [method, name] :
             {std::pair<const GradientMethod*, const char*>{&weighted, "weighted"},
              {&uniform, "uniform"},
              {&greenGauss, "Green-Gauss"}}) {
            std::vector<StateGradient> gradients(g.pointCount());
            method->compute(g, values, gradients);
            for (std::size_t i = 0; i < g.pointCount(); ++i)
                ASSERT_LT((gradients[i] - expected).norm(), 1e-9)
                    << c.name << ", " << name << ", point " << i;
        }
    }
}

// A wall point of a thin blunt base under its first near-wall layer: its neighbours lie 0.2
// apart along the span, 2.5e-3 across the base and 7.5e-6 up the layer. They span the space,
// and every method must take such points, exact for linear fields; judged by the normal
// matrix's own size, equal weights called them singular and the solver refused the mesh the
// application makes for a wing with a blunt trailing edge.
TEST(LeastSquaresGradients, ThinLayersOverShortFacesAreNotRefused) {
    BoxMeshLayout thin;
    thin.kind = CellKind::Prism;
    thin.lx = 6 * 0.2;
    thin.ly = 4 * 2.5e-3;
    thin.lz = 4 * 7.5e-6;
    const DualGrid g = gridOf(thin);
    const LeastSquaresGradients weighted(g);
    const LeastSquaresGradients uniform(g, GradientWeighting::Uniform);
    const GreenGaussGradients greenGauss(g);
    const Eigen::Matrix<double, 4, 3> slope =
        (Eigen::Matrix<double, 4, 3>() << 1, 2, 3, -0.5, 0.25, 4, 0, 1, -1, 2, 0, 0.5).finished();
    std::vector<State> values(g.pointCount());
    for (std::size_t i = 0; i < g.pointCount(); ++i)
        values[i] = State(7, 1, 2, 3) + slope * toEigen(g.coordinates[i]);
    for (auto [method, name] :
         {std::pair<const GradientMethod*, const char*>{&weighted, "weighted"},
          {&uniform, "uniform"},
          {&greenGauss, "Green-Gauss"}}) {
        std::vector<StateGradient> gradients(g.pointCount());
        method->compute(g, values, gradients);
        for (std::size_t i = 0; i < g.pointCount(); ++i)
            ASSERT_LT((gradients[i] - slope).norm(), 1e-6 * slope.norm())
                << name << ", point " << i;
    }
}

// Quadrilaterals around a cylinder of radius 1, on rings at the given heights off its wall:
// markers "body" (the wall) and "farfield" (the last ring). Uneven: the points around stand
// alternately a quarter of a step early and late, so no point's neighbours lie symmetrically.
std::string ringMeshText(int around, const std::vector<double>& heights, bool uneven = false) {
    const int rings = static_cast<int>(heights.size());
    const auto id = [&](int ring, int a) {
        return ring * around + (a % around);
    };
    std::ostringstream out;
    out.precision(17);
    out << "NDIME= 2\nNELEM= " << (rings - 1) * around << "\n";
    int element = 0;
    for (int r = 0; r + 1 < rings; ++r)
        for (int a = 0; a < around; ++a)
            out << "9 " << id(r, a) << " " << id(r, a + 1) << " " << id(r + 1, a + 1) << " "
                << id(r + 1, a) << " " << element++ << "\n";
    out << "NPOIN= " << rings * around << "\n";
    for (int r = 0; r < rings; ++r)
        for (int a = 0; a < around; ++a) {
            const double shift = uneven ? (a % 2 == 0 ? -0.25 : 0.25) : 0.0;
            const double angle = 2.0 * std::numbers::pi * (a + shift) / around;
            out << (1.0 + heights[static_cast<std::size_t>(r)]) * std::cos(angle) << " "
                << (1.0 + heights[static_cast<std::size_t>(r)]) * std::sin(angle) << " " << id(r, a)
                << "\n";
        }
    out << "NMARK= 2\n";
    for (const auto& [tag, ring, forward] :
         {std::tuple{"body", 0, false}, std::tuple{"farfield", rings - 1, true}}) {
        out << "MARKER_TAG= " << tag << "\nMARKER_ELEMS= " << around << "\n";
        for (int a = 0; a < around; ++a)
            out << "3 " << id(ring, forward ? a : a + 1) << " " << id(ring, forward ? a + 1 : a)
                << "\n";
    }
    return out.str();
}

// The layered sphere's wall layers (first height 3e-5, growth 1.35, 16 layers, wall cells 0.13
// wide) under five coarse rings, and a swirl whose speed follows a boundary-layer profile across
// them: 99 % of the stream at 0.02.
struct CurvedLayers {
    static constexpr double thickness = 0.0075;
    std::vector<double> heights{0.0};
    std::size_t layers = 0; // rings from the wall to the stack's top

    CurvedLayers() {
        for (double h = 3e-5; heights.size() <= 16; h *= 1.35)
            heights.push_back(heights.back() + h);
        layers = heights.size();
        for (double h : {0.07, 0.2, 0.5, 1.0, 2.0})
            heights.push_back(heights[layers - 1] + h);
    }
    static double speed(double y) { return std::tanh(y / thickness); }
    static double slope(double y) {
        return 1.0 / (thickness * std::pow(std::cosh(y / thickness), 2));
    }
    /// Inside the stack, neither on the wall nor on its top.
    bool inside(double y) const { return y > 1e-6 && y < 0.99 * heights[layers - 1]; }
    static std::vector<State> values(const DualGrid& g) {
        std::vector<State> v(g.pointCount());
        for (std::size_t i = 0; i < g.pointCount(); ++i) {
            const Eigen::Vector3d x = toEigen(g.coordinates[i]);
            v[i] << 0.0, speed(x.norm() - 1.0) * Eigen::Vector3d(-x.y(), x.x(), 0.0).normalized();
        }
        return v;
    }
};

// Thin layers on a curved wall (the layered sphere's: first height 3e-5, growth 1.35, 16
// layers, wall cells 0.13 wide) and a boundary-layer profile across them. The turbulence models'
// sources and the viscous fluxes need its wall-normal shear. With equal weights, the neighbours
// along a layer, which lie below its tangent plane by far more than the layer is thick, decide
// the wall-normal slope and see none: the models' production would vanish in the whole layer.
TEST(LeastSquaresGradients, OnlyTheWeightedOnesSeeTheShearAcrossThinCurvedLayers) {
    const CurvedLayers stack;
    Mesh mesh = parseSU2Mesh(ringMeshText(48, stack.heights));
    reorderPoints(mesh);
    const DualGrid g = buildDualGrid(mesh);
    const std::vector<State> values = CurvedLayers::values(g);
    struct Case {
        GradientWeighting weighting;
        double low, high; // bounds of the seen shear over the true one in the layers
    };
    for (const auto& c : {Case{GradientWeighting::InverseDistanceSquared, 0.95, 1.05},
                          Case{GradientWeighting::Uniform, -0.2, 0.2}}) {
        std::vector<StateGradient> gradients(g.pointCount());
        LeastSquaresGradients(g, c.weighting).compute(g, values, gradients);
        int checked = 0;
        for (std::size_t i = 0; i < g.pointCount(); ++i) {
            const Eigen::Vector3d x = toEigen(g.coordinates[i]);
            const double y = x.norm() - 1.0;
            if (!stack.inside(y))
                continue;
            const Eigen::Vector3d normal = x.normalized();
            const Eigen::Vector3d tangent(-normal.y(), normal.x(), 0.0);
            const Eigen::Matrix3d velocity = gradients[i].bottomRows<3>();
            const double seen = tangent.dot(velocity * normal) / CurvedLayers::slope(y);
            EXPECT_GT(seen, c.low) << "weighting " << static_cast<int>(c.weighting) << ", y " << y;
            EXPECT_LT(seen, c.high) << "weighting " << static_cast<int>(c.weighting) << ", y " << y;
            ++checked;
        }
        EXPECT_EQ(checked, 48 * 15);
    }
}

// The same thin curved layers, now with uneven neighbours, and the Green-Gauss gradients that
// extrapolate face values. Along a layer the straight edges dip towards the wall by more than
// the layers are thick, and a face value extrapolated down such an edge with the steep
// wall-normal slope took the speed of a layer far below, many times off the layer's own: on the
// layered sphere the residuals stalled three orders up. Counted in the layers' own terms, the
// wall distance, gradient and extrapolation keep each face value at its layer's speed, and the
// gradients still see the shear.
TEST(GreenGaussGradients, FaceValuesAlongCurvedLayersKeepTheLayersSpeed) {
    const CurvedLayers stack;
    Mesh mesh = parseSU2Mesh(ringMeshText(48, stack.heights, true));
    reorderPoints(mesh);
    const DualGrid g = buildDualGrid(mesh);
    const std::size_t body = g.patches[0].name == "body" ? 0 : 1;
    std::vector<std::uint8_t> isWall(g.pointCount(), 0);
    for (auto p : g.patches[body].points)
        isWall[p] = 1;
    const WallLayerCoordinates coordinates(g, wallDistance(g, {body}), isWall);
    const std::vector<State> values = CurvedLayers::values(g);
    const auto height = [&](std::size_t i) {
        return toEigen(g.coordinates[i]).norm() - 1.0;
    };
    struct Case {
        const WallLayerCoordinates* layers;
        double worstError; // of a face's speed, over its layer's: at least (straight), at most
    };
    for (const auto& c : {Case{nullptr, 10.0}, Case{&coordinates, 0.3}}) {
        SCOPED_TRACE(c.layers ? "layer displacements" : "straight edges");
        std::vector<StateGradient> gradients(g.pointCount());
        GreenGaussGradients(g, c.layers).compute(g, values, gradients);
        double worst = 0.0;
        int checked = 0;
        for (const auto& [i, j] : g.edges) {
            const double y = height(i);
            // Edges along one layer inside the stack.
            if (!stack.inside(y) || std::fabs(height(j) - y) > 1e-9)
                continue;
            for (const auto& [from, to] : {std::pair{i, j}, std::pair{j, i}}) {
                const Eigen::Vector3d step =
                    c.layers ? c.layers->displacement(g, from, to)
                             : toEigen(g.coordinates[to]) - toEigen(g.coordinates[from]);
                const State face = values[from] + 0.5 * gradients[from] * step;
                worst = std::max(worst,
                                 std::fabs(face.tail<3>().norm() / CurvedLayers::speed(y) - 1.0));
            }
            ++checked;
            if (c.layers) {
                const Eigen::Vector3d normal = toEigen(g.coordinates[i]).normalized();
                const Eigen::Vector3d tangent(-normal.y(), normal.x(), 0.0);
                const Eigen::Matrix3d velocity = gradients[i].bottomRows<3>();
                const double seen = tangent.dot(velocity * normal) / CurvedLayers::slope(y);
                EXPECT_GT(seen, 0.9) << "y " << y;
                EXPECT_LT(seen, 1.1) << "y " << y;
            }
        }
        EXPECT_EQ(checked, 48 * 15);
        if (c.layers)
            EXPECT_LT(worst, c.worstError);
        else
            EXPECT_GT(worst, c.worstError);
    }
}

// The dual face of a boundary face's edge reaches from the boundary into the flow: its centroid
// lies inside the domain, and on a regular quadrilateral grid it is a quarter of the cell across
// the wall from the edge's midpoint, straight off the wall.
TEST(DualGrid, BoundaryEdgeFaceCentroidsLieInTheFlow) {
    for (auto c : gridCases()) {
        c.layout.jitter = c.layout.kind == CellKind::Quadrilateral ? 0.0 : c.layout.jitter;
        const DualGrid g = gridOf(c.layout);
        const BoxMeshLayout& s = c.layout;
        const double hx = s.lx / s.nx, hy = s.ly / s.ny, hz = s.lz / s.nz;
        const bool twoD = g.dimensions == 2;
        auto insideFlow = [&](const Vec3d& x) {
            const double margin = 1e-9;
            const bool inBox = x.x > margin && x.x < s.lx - margin && x.y > margin &&
                               x.y < s.ly - margin &&
                               (twoD || (x.z > margin && x.z < s.lz - margin));
            const bool inBody = x.x > s.bx0 * hx - margin && x.x < s.bx1 * hx + margin &&
                                x.y > s.by0 * hy - margin && x.y < s.by1 * hy + margin &&
                                (twoD || (x.z > s.bz0 * hz - margin && x.z < s.bz1 * hz + margin));
            return inBox && !inBody;
        };
        std::vector<std::uint8_t> onBoundary(g.pointCount(), 0);
        std::size_t segments = 0;
        for (const auto& patch : g.patches) {
            segments += patch.faces.size();
            for (auto p : patch.points)
                onBoundary[p] = 1;
        }
        if (twoD) {
            ASSERT_EQ(g.boundaryEdges.size(), segments) << c.name;
        }
        const std::size_t expected = g.boundaryEdges.size();
        ASSERT_EQ(g.boundaryFaceOffsets.size(), expected) << c.name;
        ASSERT_TRUE(std::is_sorted(g.boundaryEdges.begin(), g.boundaryEdges.end())) << c.name;
        for (std::size_t k = 0; k < g.boundaryEdges.size(); ++k) {
            const auto [a, b] = g.edges[g.boundaryEdges[k]];
            ASSERT_TRUE(onBoundary[a] && onBoundary[b]) << c.name;
            const Vec3d m = (g.coordinates[a] + g.coordinates[b]) * 0.5;
            const Vec3d offset = g.boundaryFaceOffsets[k];
            EXPECT_TRUE(insideFlow(m + offset)) << c.name << " edge " << g.boundaryEdges[k];
            if (s.kind == CellKind::Quadrilateral) {
                const Vec3d along = g.coordinates[b] - g.coordinates[a];
                const double across = std::fabs(along.x) > std::fabs(along.y) ? hy : hx;
                EXPECT_NEAR(dot(offset, along), 0.0, 1e-12) << c.name;
                EXPECT_NEAR(length(offset), across / 4.0, 1e-12) << c.name;
            }
        }
    }
}

TEST(DualGrid, OpenBoundaryWithoutMarkerIsRefused) {
    // Drop the body marker: the faces around the cut-out are left open.
    BoxMeshLayout s;
    std::string text = test::boxMeshText(s);
    text = text.substr(0, text.find("MARKER_TAG= body"));
    text.replace(text.find("NMARK= 2"), 8, "NMARK= 1");
    Mesh mesh = parseSU2Mesh(text);
    reorderPoints(mesh);
    try {
        buildDualGrid(mesh);
        FAIL() << "an open boundary was accepted";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not covered by any marker"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace brisvane::solver
