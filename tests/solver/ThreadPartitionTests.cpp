#include "MeshFixtures.h"
#include "solver/linear_algebra/BlockSparseMatrix.h"
#include "solver/linear_algebra/DiagonalIlu.h"
#include "solver/mesh/DualGrid.h"
#include "solver/mesh/PointOrdering.h"
#include "solver/mesh/SU2MeshReader.h"
#include "solver/mesh/ThreadPartition.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <omp.h>
#include <random>

namespace brisvane::solver {
namespace {

Mesh boxMesh(test::CellKind kind) {
    test::BoxMeshLayout layout;
    layout.kind = kind;
    layout.nx = 12;
    layout.ny = 8;
    layout.nz = 8;
    layout.bx0 = 5;
    layout.bx1 = 7;
    layout.by0 = layout.bz0 = 3;
    layout.by1 = layout.bz1 = 5;
    Mesh mesh = parseSU2Mesh(test::boxMeshText(layout));
    reorderPoints(mesh);
    return mesh;
}

DualGrid boxGrid(test::CellKind kind) {
    return buildDualGrid(boxMesh(kind));
}

// The points of each part become one run of numbers, parts in order, each part's points in
// their old order; every cell and marker face keeps its corners; and the output's way back
// gives the old mesh exactly.
TEST(ThreadPartition, GroupingByPartRenumbersConsistentlyAndRestoresExactly) {
    for (auto kind :
         {test::CellKind::Tetrahedron, test::CellKind::Prism, test::CellKind::Quadrilateral}) {
        const Mesh original = boxMesh(kind);
        const std::vector<std::uint16_t> parts = partitionPoints(buildDualGrid(original), 3);
        Mesh mesh = original;
        std::vector<std::uint16_t> grouped = parts;
        const auto previous = groupPointsByPart(mesh, grouped);
        ASSERT_EQ(previous.size(), original.points.size());
        EXPECT_TRUE(std::is_sorted(grouped.begin(), grouped.end()));
        for (std::size_t i = 0; i < previous.size(); ++i) {
            EXPECT_EQ(mesh.points[i], original.points[previous[i]]);
            EXPECT_EQ(grouped[i], parts[previous[i]]);
            if (i > 0 && grouped[i] == grouped[i - 1]) {
                EXPECT_LT(previous[i - 1], previous[i]) << "order within a part kept";
            }
        }
        ASSERT_EQ(mesh.cells.nodes.size(), original.cells.nodes.size());
        for (std::size_t k = 0; k < mesh.cells.nodes.size(); ++k)
            EXPECT_EQ(previous[mesh.cells.nodes[k]], original.cells.nodes[k]);
        for (std::size_t m = 0; m < mesh.markers.size(); ++m)
            for (std::size_t k = 0; k < mesh.markers[m].faces.nodes.size(); ++k)
                EXPECT_EQ(previous[mesh.markers[m].faces.nodes[k]],
                          original.markers[m].faces.nodes[k]);

        std::vector<double> x(mesh.points.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = mesh.points[i].x;
        const auto xBack = inPreviousOrder(x, previous);
        const std::vector<Vec3d> coordinates = mesh.points;
        restorePointNumbers(mesh, coordinates, previous);
        EXPECT_EQ(mesh.points, original.points);
        EXPECT_EQ(mesh.cells.nodes, original.cells.nodes);
        for (std::size_t i = 0; i < xBack.size(); ++i)
            EXPECT_EQ(xBack[i], original.points[i].x);
    }
}

TEST(ThreadPartition, EveryPointHasOnePartOfNearlyEqualSizeAndTheSplitRepeats) {
    for (auto kind : {test::CellKind::Tetrahedron, test::CellKind::Triangle}) {
        const DualGrid g = boxGrid(kind);
        const std::size_t n = g.pointCount();
        for (int parts : {1, 2, 3, 5, 8}) {
            const auto partOf = partitionPoints(g, parts);
            ASSERT_EQ(partOf.size(), n);
            std::vector<std::size_t> size(static_cast<std::size_t>(parts), 0);
            for (auto p : partOf) {
                ASSERT_LT(p, parts);
                ++size[p];
            }
            const auto [smallest, largest] = std::minmax_element(size.begin(), size.end());
            EXPECT_LE(*largest - *smallest, 2u) << parts << " parts";
            EXPECT_EQ(partitionPoints(g, parts), partOf);
        }
    }
}

TEST(ThreadPartition, TwoPartsLieOnEitherSideOfAPlaneAcrossTheLongestSide) {
    const DualGrid g = boxGrid(test::CellKind::Tetrahedron); // 12 × 8 × 8: cut across x
    const auto partOf = partitionPoints(g, 2);
    double leftMost = -1e300, rightLeast = 1e300;
    for (std::size_t i = 0; i < g.pointCount(); ++i)
        if (partOf[i] == 0)
            leftMost = std::max(leftMost, g.coordinates[i].x);
        else
            rightLeast = std::min(rightLeast, g.coordinates[i].x);
    EXPECT_LE(leftMost, rightLeast);
}

// A layer of cells a thousand times longer than thick across the middle of a domain taller than
// wide, as a C-grid's wake cut lies in its far field: a cut across the longest side would run
// along the layer, and the parts' preconditioner would lose the couplings across the thin cells,
// the strongest in the matrix. The parts must be cut across the layer instead.
TEST(ThreadPartition, CutsRunAcrossALayerOfStretchedCellsNotAlongIt) {
    test::BoxMeshLayout layout;
    layout.kind = test::CellKind::Quadrilateral;
    layout.nx = 15; // 16 columns of 49 points
    layout.ny = 48;
    layout.lx = 1.0;
    layout.ly = 3.0;
    layout.body = false;
    layout.jitter = 0.0; // straight grid lines: columns of points with equal x
    Mesh mesh = parseSU2Mesh(test::boxMeshText(layout));
    for (auto& x : mesh.points) {
        // Rows bunched towards y = 1.5: the middle cells are 6e-5 thick and 1/15 long.
        const double s = (x.y - 1.5) / 1.5;
        x.y = 1.5 + 1.5 * std::sinh(10.0 * s) / std::sinh(10.0);
    }
    reorderPoints(mesh);
    const DualGrid g = buildDualGrid(mesh);
    double thinnest = 1e300;
    for (const auto& [i, j] : g.edges)
        thinnest = std::min(thinnest, std::fabs(g.coordinates[j].y - g.coordinates[i].y));
    ASSERT_LT(thinnest, 1e-4);

    for (int parts : {2, 4}) {
        const auto partOf = partitionPoints(g, parts);
        std::vector<std::size_t> size(static_cast<std::size_t>(parts), 0);
        for (auto p : partOf)
            ++size[p];
        const auto [smallest, largest] = std::minmax_element(size.begin(), size.end());
        EXPECT_LE(*largest - *smallest, 2u) << parts << " parts";
        std::size_t cut = 0;
        for (const auto& [i, j] : g.edges) {
            if (partOf[i] == partOf[j])
                continue;
            ++cut;
            const Vec3d d = g.coordinates[j] - g.coordinates[i];
            EXPECT_GT(std::fabs(d.x), std::fabs(d.y))
                << parts << " parts: cut across the layer at y " << g.coordinates[i].y;
        }
        EXPECT_GT(cut, 0u);
    }
}

// Each part's points that need a lower part's in the forward sweep come after those that do
// not, deeper after shallower: a point's depth exceeds that of every lower-part neighbour, and
// only points with such neighbours are deeper than 0.
TEST(ThreadPartition, SweepOrderPutsPointsAfterTheLowerPartsPointsTheyNeed) {
    const DualGrid g = boxGrid(test::CellKind::Tetrahedron);
    for (int parts : {2, 5}) {
        SCOPED_TRACE(testing::Message() << parts << " parts");
        const auto partOf = partitionPoints(g, parts);
        const auto keys = sweepOrderKeys(g, partOf);
        const auto depth = [&](std::size_t i) {
            return keys[i] % sweepDepths;
        };
        std::vector<bool> needsLower(g.pointCount(), false);
        for (std::size_t i = 0; i < g.pointCount(); ++i) {
            EXPECT_EQ(keys[i] / sweepDepths, partOf[i]);
            for (auto k = g.rowStart[i]; k < g.rowStart[i + 1]; ++k) {
                const auto j = g.columns[k];
                if (partOf[j] < partOf[i]) {
                    needsLower[i] = true;
                    EXPECT_GT(depth(i), depth(j)) << "point " << i << " after " << j;
                }
            }
            EXPECT_EQ(depth(i) > 0, needsLower[i]) << "point " << i;
        }
        EXPECT_GT(std::count(needsLower.begin(), needsLower.end(), true), 0);
    }
}

// With parts, every coupling between them is kept: the preconditioner is the diagonal ILU of
// the whole matrix, bit for bit, whatever the parts, the order within them and the team that
// sweeps them (as many threads as parts, fewer, one); and again when factorised and applied
// once more (the threads' progress is counted across sweeps, never reset). Parts that are not
// runs of rows make one part. With the couplings dropped, it is block Jacobi.
template <int N>
void expectTheWholeMatrixsDilu(const DualGrid& g, const std::vector<std::uint16_t>& partOf) {
    using Matrix = BasicBlockSparseMatrix<N>;
    const int threads = omp_get_max_threads();
    Matrix a(g.rowStart, g.columns);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (std::size_t i = 0; i < g.pointCount(); ++i) {
        float offSum = 0.0f;
        for (auto k = g.rowStart[i]; k < g.rowStart[i + 1]; ++k) {
            a.entry(k) = Matrix::Block::NullaryExpr([&] { return value(random); });
            if (g.columns[k] != i)
                offSum += a.entry(k).cwiseAbs().sum();
        }
        a.entry(g.diagonal[i]).diagonal().array() += 0.4f * offSum + 1.0f;
    }
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    const Eigen::VectorXd b = Eigen::VectorXd::NullaryExpr(
        N * static_cast<Eigen::Index>(g.pointCount()), [&] { return entry(random); });
    const std::vector<std::uint16_t> onePart(g.pointCount(), 0);
    omp_set_num_threads(1);
    BasicDiagonalIlu<N> whole(a, &onePart);
    ASSERT_TRUE(whole.factorize(a));
    Eigen::VectorXd reference(b.size());
    whole.apply(b, reference);
    const int parts = *std::max_element(partOf.begin(), partOf.end()) + 1;
    for (const int team : {parts, 2, 1})
        for (const auto* transpose :
             {static_cast<const std::vector<std::uint32_t>*>(nullptr), &g.transposeEntry}) {
            SCOPED_TRACE(testing::Message() << "blocks of " << N << ", " << parts << " parts, team "
                                            << team << (transpose ? ", transposes given" : ""));
            omp_set_num_threads(team);
            BasicDiagonalIlu<N> inParts(a, &partOf, transpose);
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_TRUE(inParts.factorize(a));
                Eigen::VectorXd x(b.size()), inPlace = b;
                inParts.apply(b, x);
                EXPECT_EQ(x, reference);
                inParts.apply(inPlace, inPlace);
                EXPECT_EQ(inPlace, reference);
                Eigen::VectorXf single;
                inParts.apply(Eigen::VectorXf(b.cast<float>()), single);
                EXPECT_EQ(single, reference.cast<float>());
            }
        }
    // Dropped, the couplings between parts: the DILU of the matrix without them (block Jacobi).
    const bool runs = std::is_sorted(partOf.begin(), partOf.end());
    Matrix cut(g.rowStart, g.columns);
    for (std::size_t i = 0; i < g.pointCount(); ++i)
        for (auto k = g.rowStart[i]; k < g.rowStart[i + 1]; ++k)
            cut.entry(k) =
                !runs || partOf[g.columns[k]] == partOf[i] ? a.entry(k) : Matrix::Block::Zero();
    omp_set_num_threads(1);
    ASSERT_TRUE(whole.factorize(cut));
    whole.apply(b, reference);
    for (const int team : {parts, 1}) {
        omp_set_num_threads(team);
        BasicDiagonalIlu<N> blockJacobi(a, &partOf, nullptr, PartCoupling::Dropped);
        ASSERT_TRUE(blockJacobi.factorize(a));
        Eigen::VectorXd x(b.size());
        blockJacobi.apply(b, x);
        EXPECT_EQ(x, reference) << "block Jacobi, blocks of " << N << ", team " << team;
    }
    omp_set_num_threads(threads);
}

// Parts scattered over the rows; the same parts as runs of rows in the order of the sweeps; and
// runs of rows each in its old order.
TEST(ThreadPartition, PreconditionerInPartsIsTheWholeMatrixsDilu) {
    const DualGrid g = boxGrid(test::CellKind::Tetrahedron);
    const auto scattered = partitionPoints(g, 3);
    expectTheWholeMatrixsDilu<4>(g, scattered);
    for (const int parts : {3, 5})
        for (const bool sweepOrder : {true, false}) {
            Mesh mesh = boxMesh(test::CellKind::Tetrahedron);
            const DualGrid first = buildDualGrid(mesh);
            auto keys = partitionPoints(first, parts);
            if (sweepOrder)
                keys = sweepOrderKeys(first, keys);
            groupPointsByPart(mesh, keys);
            for (auto& key : keys)
                key = static_cast<std::uint16_t>(sweepOrder ? key / sweepDepths : key);
            const DualGrid grouped = buildDualGrid(mesh);
            expectTheWholeMatrixsDilu<4>(grouped, keys);
            expectTheWholeMatrixsDilu<1>(grouped, keys);
        }
}

} // namespace
} // namespace brisvane::solver
