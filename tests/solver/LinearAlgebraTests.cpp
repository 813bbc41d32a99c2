#include "solver/linear_algebra/BlockSparseMatrix.h"
#include "solver/linear_algebra/DiagonalIlu.h"
#include "solver/linear_algebra/Gmres.h"

#include <Eigen/LU>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <omp.h>
#include <random>
#include <set>

namespace brisvane::solver {
namespace {

// A symmetric sparsity pattern in compressed rows, each row sorted and holding its diagonal.
struct Pattern {
    std::vector<std::uint32_t> rowStart;
    std::vector<std::uint32_t> columns;
    std::size_t rows() const { return rowStart.size() - 1; }
};

Pattern patternOf(std::size_t n, const std::vector<std::array<std::uint32_t, 2>>& edges) {
    std::vector<std::set<std::uint32_t>> rows(n);
    for (std::size_t i = 0; i < n; ++i)
        rows[i].insert(static_cast<std::uint32_t>(i));
    for (const auto& e : edges) {
        rows[e[0]].insert(e[1]);
        rows[e[1]].insert(e[0]);
    }
    Pattern p;
    p.rowStart.push_back(0);
    for (const auto& r : rows) {
        p.columns.insert(p.columns.end(), r.begin(), r.end());
        p.rowStart.push_back(static_cast<std::uint32_t>(p.columns.size()));
    }
    return p;
}

// Points of an nx × ny grid joined to their four neighbours (no triangles in the stencil, as on
// quadrilaterals), optionally also across one diagonal of each cell (triangles, as on
// simplices).
Pattern gridPattern(std::uint32_t nx, std::uint32_t ny, bool diagonals) {
    std::vector<std::array<std::uint32_t, 2>> edges;
    const auto id = [nx](std::uint32_t x, std::uint32_t y) {
        return y * nx + x;
    };
    for (std::uint32_t y = 0; y < ny; ++y)
        for (std::uint32_t x = 0; x < nx; ++x) {
            if (x + 1 < nx)
                edges.push_back({id(x, y), id(x + 1, y)});
            if (y + 1 < ny)
                edges.push_back({id(x, y), id(x, y + 1)});
            if (diagonals && x + 1 < nx && y + 1 < ny)
                edges.push_back({id(x, y), id(x + 1, y + 1)});
        }
    return patternOf(static_cast<std::size_t>(nx) * ny, edges);
}

// Non-symmetric blocks, diagonally dominant like an implicit upwind operator with time terms.
template <int N>
void fillRandom(const Pattern& p, BasicBlockSparseMatrix<N>& a, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (std::size_t i = 0; i < p.rows(); ++i) {
        std::uint32_t diagonal = 0;
        float offSum = 0.0f;
        for (auto k = p.rowStart[i]; k < p.rowStart[i + 1]; ++k) {
            auto& block = a.entry(k);
            block = BasicBlockSparseMatrix<N>::Block::NullaryExpr([&] { return value(random); });
            if (p.columns[k] == i)
                diagonal = k;
            else
                offSum += block.cwiseAbs().sum();
        }
        a.entry(diagonal).diagonal().array() += 0.4f * offSum + 1.0f;
    }
}

template <int N>
Eigen::MatrixXd dense(const Pattern& p, const BasicBlockSparseMatrix<N>& a) {
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(N * p.rows(), N * p.rows());
    for (std::size_t i = 0; i < p.rows(); ++i)
        for (auto k = p.rowStart[i]; k < p.rowStart[i + 1]; ++k)
            d.block<N, N>(N * i, N * p.columns[k]) = a.entry(k).template cast<double>();
    return d;
}

// Textbook block ILU(0), dense and in double: the reference the diagonal ILU must equal on a
// stencil without triangles.
template <int N>
Eigen::VectorXd ilu0Solve(const Pattern& p, const BasicBlockSparseMatrix<N>& a,
                          const Eigen::VectorXd& b) {
    const auto n = p.rows();
    Eigen::MatrixXd lu = dense(p, a);
    const auto inPattern = [&](std::size_t i, std::size_t j) {
        return std::binary_search(p.columns.begin() + p.rowStart[i],
                                  p.columns.begin() + p.rowStart[i + 1],
                                  static_cast<std::uint32_t>(j));
    };
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t k = 0; k < i; ++k) {
            if (!inPattern(i, k))
                continue;
            const Eigen::MatrixXd l =
                lu.block<N, N>(N * i, N * k) * lu.block<N, N>(N * k, N * k).inverse();
            lu.block<N, N>(N * i, N * k) = l;
            for (std::size_t j = k + 1; j < n; ++j)
                if (inPattern(i, j))
                    lu.block<N, N>(N * i, N * j) -= l * lu.block<N, N>(N * k, N * j);
        }
    Eigen::MatrixXd lower = lu.triangularView<Eigen::StrictlyLower>();
    Eigen::MatrixXd upper = lu.triangularView<Eigen::Upper>();
    for (std::size_t i = 0; i < n; ++i) {
        lower.block<N, N>(N * i, N * i).setIdentity();
        upper.block<N, N>(N * i, N * i) = lu.block<N, N>(N * i, N * i);
        for (int r = 1; r < N; ++r) // the strictly lower part of the diagonal block is U's
            for (int c = 0; c < r; ++c)
                upper(N * i + r, N * i + c) = lu(N * i + r, N * i + c);
        for (int r = 0; r < N; ++r)
            for (int c = r + 1; c < N; ++c)
                lower(N * i + r, N * i + c) = 0.0;
    }
    const Eigen::VectorXd y = lower.triangularView<Eigen::Lower>().solve(b);
    return upper.fullPivLu().solve(y);
}

Eigen::VectorXd randomVector(Eigen::Index n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    return Eigen::VectorXd::NullaryExpr(n, [&] { return value(random); });
}

class LinearAlgebra : public ::testing::Test {
protected:
    void TearDown() override { omp_set_num_threads(threads_); }
    int threads_ = omp_get_max_threads();
};

template <int N>
void expectIlu0OnQuadrilateralStencil() {
    omp_set_num_threads(1);
    const Pattern p = gridPattern(5, 4, false);
    BasicBlockSparseMatrix<N> a(p.rowStart, p.columns);
    fillRandom(p, a, 7);
    BasicDiagonalIlu<N> m(a);
    ASSERT_TRUE(m.factorize(a));
    const Eigen::VectorXd b = randomVector(N * static_cast<Eigen::Index>(p.rows()), 3);
    Eigen::VectorXd x(b.size());
    m.apply(b, x);
    const Eigen::VectorXd expected = ilu0Solve(p, a, b);
    EXPECT_LT((x - expected).norm(), 1e-5 * expected.norm()) << "blocks of " << N;
}

TEST_F(LinearAlgebra, DiagonalIluEqualsIlu0WhenTheStencilHasNoTriangles) {
    expectIlu0OnQuadrilateralStencil<1>();
    expectIlu0OnQuadrilateralStencil<4>();
    expectIlu0OnQuadrilateralStencil<5>();
}

// GMRES must reach its tolerance in the true residual, not only in its own estimate (the basis
// is kept in single precision), and with the rows cut into parts for threads.
template <int N>
void expectGmresSolves(int threads) {
    omp_set_num_threads(threads);
    const Pattern p = gridPattern(12, 10, true);
    BasicBlockSparseMatrix<N> a(p.rowStart, p.columns);
    fillRandom(p, a, 11);
    BasicDiagonalIlu<N> m(a);
    ASSERT_TRUE(m.factorize(a));
    const Eigen::VectorXd b = randomVector(N * static_cast<Eigen::Index>(p.rows()), 5);
    Eigen::VectorXd x;
    const double tolerance = 1e-5;
    const LinearSolveResult r = gmres(a, m, b, x, 100, tolerance);
    const double trueResidual = (b - dense(p, a) * x).norm();
    SCOPED_TRACE(testing::Message() << "blocks of " << N << ", " << threads << " threads");
    EXPECT_TRUE(r.converged);
    EXPECT_GT(r.iterations, 1);
    EXPECT_DOUBLE_EQ(r.initialResidual, b.norm());
    EXPECT_LE(r.finalResidual, tolerance * b.norm());
    EXPECT_LT(trueResidual, 2.0 * tolerance * b.norm());
}

TEST_F(LinearAlgebra, GmresReachesItsToleranceInTheTrueResidual) {
    for (int threads : {1, 3}) {
        expectGmresSolves<1>(threads);
        expectGmresSolves<4>(threads);
        expectGmresSolves<5>(threads);
    }
}

// The solver's GMRES done plainly on one thread, one pass at a time: right-preconditioned,
// classical Gram–Schmidt twice against a single-precision basis, the norm after the second pass
// by Pythagoras where that is safe, Givens rotations, x = M^-1 V y.
template <int N>
Eigen::VectorXd plainGmres(const BasicBlockSparseMatrix<N>& a, const BasicDiagonalIlu<N>& m,
                           const Eigen::VectorXd& b, int maxIterations, double tolerance,
                           int& iterations) {
    const auto squares = [](const auto& v) { // in the order of the entries
        double sum = 0.0;
        for (double e : v)
            sum += e * e;
        return sum;
    };
    const auto norm = [&](const Eigen::VectorXd& v) {
        return std::sqrt(squares(v));
    };
    const double beta = norm(b);
    std::vector<Eigen::VectorXf> basis{(b / beta).cast<float>()};
    Eigen::MatrixXd h = Eigen::MatrixXd::Zero(maxIterations + 1, maxIterations);
    Eigen::VectorXd g = Eigen::VectorXd::Zero(maxIterations + 1), cs(maxIterations),
                    sn(maxIterations);
    g[0] = beta;
    int k = 0;
    for (; k < maxIterations; ++k) {
        Eigen::VectorXf z;
        m.apply(basis[static_cast<std::size_t>(k)], z);
        Eigen::VectorXd w(b.size());
        a.multiply(z, w);
        double square = 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            Eigen::VectorXd s = Eigen::VectorXd::Zero(k + 1);
            for (Eigen::Index i = 0; i < w.size(); ++i)
                for (int j = 0; j <= k; ++j)
                    s[j] += w[i] * static_cast<double>(basis[static_cast<std::size_t>(j)][i]);
            // After the second pass w's square is its square before less s's, unless that
            // difference cancels: then it is formed from w.
            const double before = squares(w), removed = squares(s);
            for (Eigen::Index i = 0; i < w.size(); ++i)
                for (int j = 0; j <= k; ++j)
                    w[i] -= s[j] * static_cast<double>(basis[static_cast<std::size_t>(j)][i]);
            h.col(k).head(k + 1) += s;
            square = removed <= 0.5 * before ? before - removed : squares(w);
        }
        h(k + 1, k) = square > 0.0 ? std::sqrt(square) : 0.0;
        for (int i = 0; i < k; ++i) {
            const double t = cs[i] * h(i, k) + sn[i] * h(i + 1, k);
            h(i + 1, k) = -sn[i] * h(i, k) + cs[i] * h(i + 1, k);
            h(i, k) = t;
        }
        const double r = std::hypot(h(k, k), h(k + 1, k));
        cs[k] = h(k, k) / r;
        sn[k] = h(k + 1, k) / r;
        const double next = h(k + 1, k);
        h(k, k) = r;
        h(k + 1, k) = 0.0;
        g[k + 1] = -sn[k] * g[k];
        g[k] = cs[k] * g[k];
        if (std::fabs(g[k + 1]) <= tolerance * beta) {
            ++k;
            break;
        }
        basis.push_back((w / next).cast<float>());
    }
    iterations = k;
    const Eigen::VectorXd y = h.topLeftCorner(k, k).triangularView<Eigen::Upper>().solve(g.head(k));
    Eigen::VectorXd sum = Eigen::VectorXd::Zero(b.size());
    for (int j = 0; j < k; ++j)
        sum += y[j] * basis[static_cast<std::size_t>(j)].cast<double>();
    Eigen::VectorXd x(b.size());
    m.apply(sum, x);
    return x;
}

// The threads' passes over the vectors are fused and their sums added in thread order: on one
// thread that is the plain algorithm's arithmetic exactly; on several the same up to the order
// of the sums, and repeatable; and a team that does not match the preconditioner's parts (each
// thread's rows then are not its part) gets the same solution.
template <int N>
void expectPlainGmresResult() {
    const Pattern p = gridPattern(13, 11, true);
    BasicBlockSparseMatrix<N> a(p.rowStart, p.columns);
    fillRandom(p, a, 17);
    const Eigen::VectorXd b = randomVector(N * static_cast<Eigen::Index>(p.rows()), 19);
    // Stopped by the tolerance, and by the cap on the basis vectors.
    for (const int cap : {60, 2})
        for (int parts : {1, 3}) {
            omp_set_num_threads(parts);
            BasicDiagonalIlu<N> m(a);
            ASSERT_TRUE(m.factorize(a));
            int plainIterations = 0;
            const Eigen::VectorXd expected = plainGmres(a, m, b, cap, 1e-8, plainIterations);
            for (int threads : {parts, 2}) {
                SCOPED_TRACE(testing::Message() << "blocks of " << N << ", " << parts << " parts, "
                                                << threads << " threads, cap " << cap);
                omp_set_num_threads(threads);
                Eigen::VectorXd x, again;
                const LinearSolveResult r = gmres(a, m, b, x, cap, 1e-8);
                EXPECT_EQ(r.iterations, plainIterations);
                EXPECT_EQ(r.converged, cap == 60);
                if (threads == 1)
                    EXPECT_EQ(x, expected);
                else
                    EXPECT_LT((x - expected).norm(), 1e-9 * expected.norm());
                gmres(a, m, b, again, cap, 1e-8);
                EXPECT_EQ(again, x);
            }
        }
}

TEST_F(LinearAlgebra, GmresEqualsThePlainAlgorithm) {
    expectPlainGmresResult<1>();
    expectPlainGmresResult<4>();
    expectPlainGmresResult<5>();
}

// With A = 2 I the preconditioner is exact, A M^-1 = I, and the first step breaks down: the
// first Gram–Schmidt pass leaves only the basis vector's rounding, which lies along the basis,
// and the norm after the second pass cannot come from the difference of two squares.
template <int N>
void expectBreakdownAsThePlainAlgorithm() {
    omp_set_num_threads(1);
    const Pattern p = patternOf(40, {});
    BasicBlockSparseMatrix<N> a(p.rowStart, p.columns);
    for (std::size_t i = 0; i < p.rows(); ++i)
        a.entry(i) = 2.0f * BasicBlockSparseMatrix<N>::Block::Identity();
    BasicDiagonalIlu<N> m(a);
    ASSERT_TRUE(m.factorize(a));
    for (unsigned seed : {23u, 29u, 31u}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << N << ", seed " << seed);
        const Eigen::VectorXd b = randomVector(N * static_cast<Eigen::Index>(p.rows()), seed);
        int plainIterations = 0;
        const Eigen::VectorXd expected = plainGmres(a, m, b, 10, 1e-14, plainIterations);
        Eigen::VectorXd x;
        const LinearSolveResult r = gmres(a, m, b, x, 10, 1e-14);
        EXPECT_EQ(r.iterations, plainIterations);
        EXPECT_EQ(x, expected);
        EXPECT_LT((2.0 * x - b).norm(), 1e-7 * b.norm());
    }
}

TEST_F(LinearAlgebra, GmresBreakingDownEqualsThePlainAlgorithm) {
    expectBreakdownAsThePlainAlgorithm<1>();
    expectBreakdownAsThePlainAlgorithm<4>();
}

// Round to 8 significant bits, ties to even, by way of the exponent: an independent reference
// for the bit arithmetic of BFloat16.
float roundTo8Bits(float v) {
    int exponent = 0;
    const double m = std::frexp(static_cast<double>(v), &exponent); // |m| in [0.5, 1)
    return static_cast<float>(std::ldexp(std::nearbyint(m * 256.0) / 256.0, exponent));
}

TEST(BFloat16, RoundsToNearestEvenAndKeepsSpecialValues) {
    const float one = 1.0f, ulp = 1.0f / 128.0f; // spacing of bfloat16 numbers in [1, 2)
    const struct {
        float in, out;
    } cases[] = {
        {one, one},
        {one + 0.5f * ulp, one},              // tie: down to the even neighbour
        {one + 1.5f * ulp, one + 2.0f * ulp}, // tie: up to the even neighbour
        {one + 0.51f * ulp, one + ulp},       // past the tie
        {-std::numeric_limits<float>::min(), -std::numeric_limits<float>::min()},
        {std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()}, // overflow
        {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()},
        {0.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BFloat16::fromFloat(c.in).toFloat(), c.out) << c.in;
    std::mt19937 random(4);
    std::uniform_real_distribution<float> exponent(-30.0f, 30.0f);
    for (int k = 0; k < 2000; ++k) {
        const float v = std::exp2(exponent(random)) * (k % 2 ? -1.0f : 1.0f);
        EXPECT_EQ(BFloat16::fromFloat(v).toFloat(), roundTo8Bits(v)) << v;
    }
    EXPECT_TRUE(std::isnan(BFloat16::fromFloat(std::numeric_limits<float>::quiet_NaN()).toFloat()));
    // A NaN whose payload sits only in the low bits must not turn into infinity.
    EXPECT_TRUE(std::isnan(BFloat16::fromFloat(std::bit_cast<float>(0x7F800001u)).toFloat()));
}

// The compact matrix (bfloat16 off the diagonal) must act exactly as a single-precision matrix
// holding the rounded blocks: same entries, same products, same preconditioner, on a stencil
// whose rows differ in length and whose diagonals sit at every position within the row.
TEST_F(LinearAlgebra, CompactMatrixActsAsTheRoundedSinglePrecisionMatrix) {
    std::vector<std::array<std::uint32_t, 2>> edges;
    std::mt19937 random(12);
    for (std::uint32_t i = 0; i < 40; ++i)
        for (std::uint32_t j = i + 1; j < 40; ++j)
            if (random() % 7 == 0 || j == i + 1)
                edges.push_back({i, j});
    const Pattern p = patternOf(40, edges);
    BasicBlockSparseMatrix<4> single(p.rowStart, p.columns);
    fillRandom(p, single, 21);
    BasicBlockSparseMatrix<4, BFloat16> compact(p.rowStart, p.columns);
    for (std::size_t i = 0; i < p.rows(); ++i)
        for (auto k = p.rowStart[i]; k < p.rowStart[i + 1]; ++k) {
            if (p.columns[k] == i) {
                compact.diagonalBlock(i, k) = single.entry(k);
                continue;
            }
            compact.setOffDiagonal(i, k, single.entry(k));
            single.entry(k) = single.entry(k).unaryExpr(&roundTo8Bits);
        }
    for (std::size_t i = 0; i < p.rows(); ++i)
        for (auto k = p.rowStart[i]; k < p.rowStart[i + 1]; ++k)
            ASSERT_EQ(p.columns[k] == i ? compact.diagonalBlock(i, k) : compact.offDiagonal(i, k),
                      single.entry(k))
                << "row " << i << ", entry " << k;

    // Blocks are packed four values at a time where the processor allows: the same bits as
    // one value at a time, special values included.
    {
        const std::uint32_t bits[16] = {0x3F808000u, 0x3F818000u, 0x3F808001u, 0x7F7FFFFFu,
                                        0xFF800000u, 0x7F800001u, 0xFFC00000u, 0x00000001u,
                                        0x80000000u, 0xC0490FDBu, 0x3EAAAAABu, 0x477FE000u,
                                        0x00800000u, 0x7F7F8000u, 0xBF7FFFFFu, 0x3F800000u};
        BasicBlockSparseMatrix<4>::Block special;
        for (int q = 0; q < 16; ++q)
            special.data()[q] = std::bit_cast<float>(bits[q]);
        const auto k = p.rowStart[1]; // off the diagonal: row 1 starts with column 0
        ASSERT_EQ(p.columns[k], 0u);
        const BasicBlockSparseMatrix<4>::Block kept = compact.offDiagonal(1, k);
        compact.setOffDiagonal(1, k, special);
        const BasicBlockSparseMatrix<4>::Block back = compact.offDiagonal(1, k);
        for (int q = 0; q < 16; ++q)
            EXPECT_EQ(
                std::bit_cast<std::uint32_t>(back.data()[q]),
                std::bit_cast<std::uint32_t>(BFloat16::fromFloat(special.data()[q]).toFloat()))
                << std::hex << bits[q];
        compact.setOffDiagonal(1, k, kept);
    }

    for (int threads : {1, 3}) {
        omp_set_num_threads(threads);
        const Eigen::VectorXd x = randomVector(4 * static_cast<Eigen::Index>(p.rows()), 8);
        Eigen::VectorXd y(x.size()), expected(x.size());
        compact.multiply(x, y);
        single.multiply(x, expected);
        EXPECT_EQ(y, expected) << threads << " threads";
        EXPECT_LT((dense(p, single) * x - y).norm(), 1e-6 * y.norm());

        BasicDiagonalIlu<4, BFloat16> m(compact);
        BasicDiagonalIlu<4> ms(single);
        ASSERT_TRUE(m.factorize(compact));
        ASSERT_TRUE(ms.factorize(single));
        Eigen::VectorXd z(x.size()), zs(x.size());
        m.apply(x, z);
        ms.apply(x, zs);
        EXPECT_EQ(z, zs) << threads << " threads";

        Eigen::VectorXd solution;
        const LinearSolveResult r = gmres(compact, m, x, solution, 100, 1e-5);
        EXPECT_TRUE(r.converged);
        EXPECT_LT((x - dense(p, single) * solution).norm(), 2e-5 * x.norm());
    }
}

TEST_F(LinearAlgebra, SingularPivotIsReported) {
    omp_set_num_threads(1);
    const Pattern p = gridPattern(3, 3, true);
    BasicBlockSparseMatrix<4> a(p.rowStart, p.columns);
    fillRandom(p, a, 2);
    // Two equal equations in every block of one block row make that row's pivot singular.
    for (auto k = p.rowStart[4]; k < p.rowStart[5]; ++k)
        a.entry(k).row(1) = a.entry(k).row(0);
    BasicDiagonalIlu<4> m(a);
    EXPECT_FALSE(m.factorize(a));

    BasicBlockSparseMatrix<1> s(p.rowStart, p.columns);
    BasicDiagonalIlu<1> ms(s);
    EXPECT_FALSE(ms.factorize(s)) << "an all-zero scalar matrix";
}

TEST_F(LinearAlgebra, ZeroRightHandSideGivesZeroAtOnce) {
    const Pattern p = gridPattern(4, 4, true);
    BasicBlockSparseMatrix<4> a(p.rowStart, p.columns);
    fillRandom(p, a, 9);
    BasicDiagonalIlu<4> m(a);
    ASSERT_TRUE(m.factorize(a));
    Eigen::VectorXd x = Eigen::VectorXd::Ones(4 * 16);
    const LinearSolveResult r = gmres(a, m, Eigen::VectorXd::Zero(4 * 16), x, 20, 0.1);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_EQ(x.norm(), 0.0);
}

// A matrix entry gone bad after the factorisation: the first product is not finite. The solve
// reports it and leaves x zero, also when x is the right-hand side it overwrites.
TEST_F(LinearAlgebra, ResidualNotFiniteLeavesZero) {
    const Pattern p = gridPattern(6, 5, true);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        omp_set_num_threads(threads);
        BasicBlockSparseMatrix<4> a(p.rowStart, p.columns);
        fillRandom(p, a, 13);
        BasicDiagonalIlu<4> m(a);
        ASSERT_TRUE(m.factorize(a));
        a.entry(p.rowStart[7])(1, 2) = std::numeric_limits<float>::quiet_NaN();
        Eigen::VectorXd bx = randomVector(4 * static_cast<Eigen::Index>(p.rows()), 37);
        const LinearSolveResult r = gmres(a, m, bx, bx, 20, 0.1);
        EXPECT_FALSE(r.converged);
        EXPECT_EQ(r.iterations, 0);
        EXPECT_GT(r.initialResidual, 0.0);
        EXPECT_EQ(bx, Eigen::VectorXd::Zero(bx.size()));
    }
}

} // namespace
} // namespace brisvane::solver
