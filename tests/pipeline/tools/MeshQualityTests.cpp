// The dihedral angles of a volume mesh, read from the solver's native text format.
#include "pipeline/MeshQuality.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace brisvane {
namespace {

// One tetrahedron on (0,0,0), (1,0,0), (0,1,0) and a fourth point, plus a wedge the measure
// leaves out.
std::string mesh(const std::string& apex, const std::string& extraCells = "") {
    return "NDIME= 3\nNELEM= " + std::string(extraCells.empty() ? "1" : "2") +
           "\n10\t0\t1\t2\t3\t0\n" + extraCells + "NPOIN= 4\n0 0 0 0\n1 0 0 1\n0 1 0 2\n" + apex +
           " 3\nNMARK= 0\n";
}

TEST(MeshQuality, ARegularTetrahedronHasItsKnownAngles) {
    const double h = std::sqrt(2.0 / 3.0);
    // A regular tetrahedron of edge 1: every dihedral angle is acos(1/3).
    const std::string text = "NDIME= 3\nNELEM= 1\n10 0 1 2 3 0\nNPOIN= 4\n0 0 0 0\n1 0 0 1\n0.5 " +
                             std::to_string(std::sqrt(3.0) / 2) + " 0 2\n0.5 " +
                             std::to_string(std::sqrt(3.0) / 6) + " " + std::to_string(h) + " 3\n";
    const auto q = MeshQuality::ofSU2(text);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->cells, 1);
    EXPECT_NEAR(q->smallestDihedralDegrees, 70.5288, 1e-3);
    EXPECT_NEAR(q->largestDihedralDegrees, 70.5288, 1e-3);
}

TEST(MeshQuality, ACornerTetrahedronAndASliver) {
    const auto corner = MeshQuality::ofSU2(mesh("0 0 1"));
    ASSERT_TRUE(corner.has_value());
    EXPECT_NEAR(corner->smallestDihedralDegrees, 54.7356, 1e-3);
    EXPECT_NEAR(corner->largestDihedralDegrees, 90.0, 1e-9);
    // Four almost coplanar corners: the worst kind of cell, angles near 0 and 180 degrees.
    const auto sliver = MeshQuality::ofSU2(mesh("1 1 0.001"));
    ASSERT_TRUE(sliver.has_value());
    EXPECT_LT(sliver->smallestDihedralDegrees, 0.2);
    EXPECT_GT(sliver->largestDihedralDegrees, 179.8);
}

TEST(MeshQuality, OtherCellsCountButAreNotMeasured) {
    const auto q = MeshQuality::ofSU2(mesh("0 0 1", "13 0 1 2 3 0 1 1\n"));
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->cells, 2);
    EXPECT_EQ(q->tetrahedra, 1);
}

// A layer prism on the triangle (0,0,0), (1,0,0), (0,1,0), beside the tetrahedron; its top
// corner over (1,0,0) at the height given, which below the bottom folds it.
std::string layer(const std::string& height) {
    return "NDIME= 3\nNELEM= 2\n10 0 1 2 3 0\n13 0 1 2 4 5 6 1\nNPOIN= 7\n0 0 0 0\n1 0 0 1\n"
           "0 1 0 2\n0 0 -1 3\n0 0 0.1 4\n1 0 " +
           height + " 5\n0 1 0.1 6\n";
}

TEST(MeshQuality, FoldedLayerPrismsAreCounted) {
    for (const auto& [height, folded] : {std::pair{"0.1", 0}, {"0.3", 0}, {"-0.05", 1}, {"0", 1}}) {
        const auto q = MeshQuality::ofSU2(layer(height));
        ASSERT_TRUE(q.has_value()) << height;
        EXPECT_EQ(q->foldedPrisms, folded) << height;
    }
}

TEST(MeshQuality, TextThatIsNoUsableMeshHasNoMeasure) {
    for (const std::string& text :
         {std::string(), std::string("NDIME= 3\nNELEM= 0\nNPOIN= 0\n"),
          std::string("NDIME= 2\nNELEM= 1\n5 0 1 2 0\nNPOIN= 3\n0 0 0\n1 0 1\n0 1 2\n"),
          // A cell that refers to a point the file does not hold.
          std::string("NDIME= 3\nNELEM= 1\n10 0 1 2 9 0\nNPOIN= 4\n0 0 0 0\n1 0 0 1\n"
                      "0 1 0 2\n0 0 1 3\n"),
          // Cut short inside the points, as by a full disk.
          std::string("NDIME= 3\nNELEM= 1\n10 0 1 2 3 0\nNPOIN= 4\n0 0 0 0\n1 0 0 1\n")})
        EXPECT_FALSE(MeshQuality::ofSU2(text).has_value()) << text;
}

// A block of n³ cubes, each cut into the six tetrahedra around its diagonal (dihedral angles of
// 45, 60 and 90 degrees), in the solver's format: megabytes of text, read and measured in parts.
struct Block {
    std::string cellsBefore, cellsAfter, points;
    long cellCount = 0, pointCount = 0;

    explicit Block(int n) {
        const auto point = [n](int i, int j, int k) {
            return std::to_string((i * (n + 1) + j) * (n + 1) + k);
        };
        const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k)
                    for (const auto& order : axes) {
                        std::string& cells = i < n / 2 ? cellsBefore : cellsAfter;
                        int at[3] = {i, j, k};
                        cells += "10 " + point(at[0], at[1], at[2]);
                        for (const int axis : order) {
                            ++at[axis];
                            cells += " " + point(at[0], at[1], at[2]);
                        }
                        cells += " " + std::to_string(cellCount++) + "\n";
                    }
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                for (int k = 0; k <= n; ++k)
                    points += std::to_string(i) + " " + std::to_string(j) + " " +
                              std::to_string(k) + " " + std::to_string(pointCount++) + "\n";
    }

    /// With `cells` in the middle of the block's and `extraPoints` after its points.
    std::string with(const std::string& cells = "", int cellsCounted = 0,
                     const std::string& extraPoints = "", int pointsCounted = 0) const {
        return "NDIME= 3\nNELEM= " + std::to_string(cellCount + cellsCounted) + "\n" + cellsBefore +
               cells + cellsAfter + "NPOIN= " + std::to_string(pointCount + pointsCounted) + "\n" +
               points + extraPoints + "NMARK= 0\n";
    }
};

// Read in parts on several cores, a large mesh measures as its worst cells say, wherever they
// stand in it, and a fault anywhere in it leaves it unmeasured.
TEST(MeshQuality, ALargeMeshReadInPartsMeasuresAsItsCellsSay) {
    constexpr int n = 30;
    const Block block(n);
    constexpr int first = (n + 1) * (n + 1) * (n + 1); // the first point after the block's
    const std::string apex = "1 1 0.001";
    const auto sliver = MeshQuality::ofSU2(mesh(apex));
    ASSERT_TRUE(sliver.has_value());
    const std::string sliverCell = "10 " + std::to_string(first) + " " + std::to_string(first + 1) +
                                   " " + std::to_string(first + 2) + " " +
                                   std::to_string(first + 3) + " 0\n";
    const std::string sliverPoints = "0 0 0 0\n1 0 0 1\n0 1 0 2\n" + apex + " 3\n";
    // A layer prism over the block's first corner, its top corner over (1,0,0) below it.
    const std::string foldedPrism = "13 0 " + std::to_string((n + 1) * (n + 1)) + " " +
                                    std::to_string(n + 1) + " " + std::to_string(first) + " " +
                                    std::to_string(first + 1) + " " + std::to_string(first + 2) +
                                    " 0\n";
    const std::string prismPoints = "0 0 0.1 0\n1 0 -0.05 1\n0 1 0.1 2\n";

    const auto plain = MeshQuality::ofSU2(block.with());
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->cells, 6 * n * n * n);
    EXPECT_EQ(plain->tetrahedra, 6 * n * n * n);
    EXPECT_NEAR(plain->smallestDihedralDegrees, 45, 1e-9);
    EXPECT_NEAR(plain->largestDihedralDegrees, 90, 1e-9);
    EXPECT_EQ(plain->foldedPrisms, 0);

    const auto withSliver = MeshQuality::ofSU2(block.with(sliverCell, 1, sliverPoints, 4));
    ASSERT_TRUE(withSliver.has_value());
    EXPECT_EQ(withSliver->tetrahedra, 6 * n * n * n + 1);
    EXPECT_EQ(withSliver->smallestDihedralDegrees, sliver->smallestDihedralDegrees);
    EXPECT_EQ(withSliver->largestDihedralDegrees, sliver->largestDihedralDegrees);

    const auto withFold = MeshQuality::ofSU2(block.with(foldedPrism, 1, prismPoints, 3));
    ASSERT_TRUE(withFold.has_value());
    EXPECT_EQ(withFold->cells, 6 * n * n * n + 1);
    EXPECT_EQ(withFold->foldedPrisms, 1);

    for (const std::string& text :
         {// The sliver's points missing, the count promising them.
          block.with(sliverCell, 1, "", 4),
          // One of them not a point.
          block.with(sliverCell, 1, "0 0 0 0\n1 0 0 1\nnot a point\n" + apex + " 3\n", 4)})
        EXPECT_FALSE(MeshQuality::ofSU2(text).has_value());
}

} // namespace
} // namespace brisvane
