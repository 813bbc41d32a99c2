#include "solver/linear_algebra/Gmres.h"

#include "solver/linear_algebra/ThreadTeam.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brisvane::solver {

namespace {

using Vector = Eigen::VectorXd;
using Basis = std::vector<Eigen::VectorXf>;

// Each thread's partial sums, a row of cache lines per thread. They are added in thread order,
// so a solve repeats itself exactly on the same number of threads, and on one thread each sum
// is formed in the order of the entries.
class PartialSums {
public:
    PartialSums(int threads, int width)
        : stride_((static_cast<std::size_t>(width) + 7) / 8 * 8)
        , sums_(static_cast<std::size_t>(threads) * stride_, 0.0) {}
    double* of(int thread) { return sums_.data() + static_cast<std::size_t>(thread) * stride_; }
    // Sum j over the threads of a team; to be read after a barrier that follows the writes.
    double total(int threads, int j) const {
        double sum = 0.0;
        for (int t = 0; t < threads; ++t)
            sum += sums_[static_cast<std::size_t>(t) * stride_ + static_cast<std::size_t>(j)];
        return sum;
    }

private:
    std::size_t stride_;
    std::vector<double> sums_;
};

// Rows of the product formed before their dot products are taken: a few kilobytes of w, still
// in the cache when they are read again.
constexpr std::size_t rowsInCache = 128;

// w -= V c over entries [begin, end); returns the sum of the new entries' squares.
double subtractProjection(Vector& w, const std::vector<const float*>& v, const double* c,
                          int vectors, Eigen::Index begin, Eigen::Index end) {
    double ww = 0.0;
    for (Eigen::Index i = begin; i < end; ++i) {
        double wi = w[i];
        for (int j = 0; j < vectors; ++j)
            wi -= c[j] * static_cast<double>(v[static_cast<std::size_t>(j)][i]);
        w[i] = wi;
        ww += wi * wi;
    }
    return ww;
}

// The Givens rotations that keep GMRES's small least-squares problem triangular. Every thread
// of the team keeps its own copy and applies the same rotations to the same sums in the same
// order, so all copies agree exactly and each thread knows, without waiting for one thread to
// tell it, whether the solve goes on.
class LeastSquares {
public:
    LeastSquares(int m, double beta)
        : h_(Eigen::MatrixXd::Zero(m + 1, m))
        , cs_(static_cast<std::size_t>(m))
        , sn_(static_cast<std::size_t>(m))
        , g_(Eigen::VectorXd::Zero(m + 1)) {
        g_[0] = beta;
    }
    // Column `step` of the Hessenberg matrix: h(0..step, step) in c, h(step + 1, step) = next.
    // Returns the residual norm estimate after the step, not finite if the column is not.
    double addColumn(int step, const double* c, double next) {
        for (int i = 0; i <= step; ++i)
            h_(i, step) = c[i];
        h_(step + 1, step) = next;
        for (int i = 0; i < step; ++i) {
            const double r = cs_[static_cast<std::size_t>(i)] * h_(i, step) +
                             sn_[static_cast<std::size_t>(i)] * h_(i + 1, step);
            h_(i + 1, step) = -sn_[static_cast<std::size_t>(i)] * h_(i, step) +
                              cs_[static_cast<std::size_t>(i)] * h_(i + 1, step);
            h_(i, step) = r;
        }
        const double r = std::hypot(h_(step, step), h_(step + 1, step));
        const double c0 = r > 0.0 ? h_(step, step) / r : 1.0;
        const double sine = r > 0.0 ? h_(step + 1, step) / r : 0.0;
        cs_[static_cast<std::size_t>(step)] = c0;
        sn_[static_cast<std::size_t>(step)] = sine;
        h_(step, step) = r;
        h_(step + 1, step) = 0.0;
        g_[step + 1] = -sine * g_[step];
        g_[step] = c0 * g_[step];
        // A column not finite would turn into the identity rotation and a zero residual.
        return std::isfinite(r) ? std::fabs(g_[step + 1]) : r;
    }
    // The coefficients of the basis vectors in the solution after k steps.
    Eigen::VectorXd solution(int k) const {
        return h_.topLeftCorner(k, k).triangularView<Eigen::Upper>().solve(g_.head(k));
    }

private:
    Eigen::MatrixXd h_;
    std::vector<double> cs_, sn_;
    Eigen::VectorXd g_;
};

} // namespace

// One parallel region for the whole solve. Per Krylov step: the preconditioner's sweeps (one
// part per thread), then three passes over each thread's own rows, fused where the order of the
// arithmetic allows: the product with the first Gram–Schmidt pass's dot products (a few rows at
// a time, while they are in the cache), the first update with the second pass's dot products
// and w's square, and the second update with the writing of the next basis vector. Classical
// Gram–Schmidt twice is as robust as the modified one and needs one meeting of the threads per
// pass, not one per basis vector: two per step, besides the sweeps'. No thread waits for
// another to take the step's decisions: each forms the same sums in the same order and applies
// the same rotations to them.
template <int N, typename Stored>
LinearSolveResult gmres(const BasicBlockSparseMatrix<N, Stored>& a,
                        const BasicDiagonalIlu<N, Stored>& preconditioner, const Vector& b,
                        Vector& x, int maxIterations, double tolerance) {
    LinearSolveResult result;
    const auto n = b.size();
    const int m = std::max(1, maxIterations);
    const int maxThreads = teamSize();
    // The second pass's sums hold w's square after the dot products.
    PartialSums first(maxThreads, m + 1), second(maxThreads, m + 2), norm(maxThreads, 1);

    Basis basis;
    basis.reserve(static_cast<std::size_t>(m) + 1);
    Eigen::VectorXf z; // preconditioned basis vector, single precision like the sweeps
    Vector w;          // A z, orthogonalised in place

#pragma omp parallel
    {
        const int t = threadNumber(), threads = threadsInTeam();
        const auto [firstRow, lastRow] = preconditioner.rowsOfThread(t, threads);
        const auto begin = static_cast<Eigen::Index>(N * firstRow);
        const auto end = static_cast<Eigen::Index>(N * lastRow);
        // Each thread reads in the sweeps only the basis entries it has written itself when
        // its rows are its part; otherwise it must wait for the others.
        const bool aligned = preconditioner.alignedWith(threads);
        // This thread's sums, first and second Gram–Schmidt coefficients, basis vectors.
        std::vector<double> sums(static_cast<std::size_t>(m) + 1), h1(sums.size()), h2(sums.size());
        std::vector<const float*> v(sums.size());

        double bb = 0.0;
        for (Eigen::Index i = begin; i < end; ++i)
            bb += b[i] * b[i];
        norm.of(t)[0] = bb;
#pragma omp barrier
        const double beta = std::sqrt(norm.total(threads, 0));
        const bool started = beta > 0.0 && std::isfinite(beta);
        // Whatever the team allocates, the first thread does: memory freed on the main thread
        // (the residual's) is then reused, where other threads would take it from their own
        // arenas and raise the peak.
#pragma omp master
        {
            result.initialResidual = beta;
            result.finalResidual = beta;
            if (!started) {
                result.converged = beta == 0.0;
            } else {
                if (x.size() != n) // x is not b, which has n entries
                    x.resize(n);
                basis.emplace_back(n);
                z.resize(n);
                w.resize(n);
            }
        }
        LeastSquares leastSquares(started ? m : 0, beta);
        int k = 0;           // Krylov vectors used
        bool failed = false; // a residual not finite
        if (started) {
#pragma omp barrier
            // b is not read after this. It may be x, but each thread reads and writes only
            // its own rows of either.
            for (Eigen::Index i = begin; i < end; ++i)
                basis[0][i] = static_cast<float>(b[i] / beta);
        }
        for (int step = 0; started && step < m; ++step) {
            const int vectors = step + 1;
            if (!aligned) {
#pragma omp barrier
            }
            preconditioner.applyInTeam(basis[static_cast<std::size_t>(step)], z);
            v[static_cast<std::size_t>(step)] = basis[static_cast<std::size_t>(step)].data();
            // The next basis vector, whether or not this step turns out to be the last: it is
            // written right after the step's last meeting.
#pragma omp master
            if (vectors < m)
                basis.emplace_back(n);
            // w = A z, and the first pass's h = V^T w.
            double* acc = sums.data();
            std::fill(acc, acc + vectors, 0.0);
            for (std::size_t row = firstRow; row < lastRow; row += rowsInCache) {
                const std::size_t rowEnd = std::min(lastRow, row + rowsInCache);
                a.multiplyRows(z, w, row, rowEnd);
                for (auto i = static_cast<Eigen::Index>(N * row);
                     i < static_cast<Eigen::Index>(N * rowEnd); ++i) {
                    const double wi = w[i];
                    for (int j = 0; j < vectors; ++j)
                        acc[j] += wi * static_cast<double>(v[static_cast<std::size_t>(j)][i]);
                }
            }
            std::copy(acc, acc + vectors, first.of(t));
#pragma omp barrier
            // w -= V h, the second pass's h = V^T w, and w's square.
            double* c1 = h1.data();
            double* c2 = h2.data();
            for (int j = 0; j < vectors; ++j)
                c1[j] = first.total(threads, j);
            std::fill(acc, acc + vectors, 0.0);
            double ww = 0.0;
            for (Eigen::Index i = begin; i < end; ++i) {
                double wi = w[i];
                for (int j = 0; j < vectors; ++j)
                    wi -= c1[j] * static_cast<double>(v[static_cast<std::size_t>(j)][i]);
                w[i] = wi;
                ww += wi * wi;
                for (int j = 0; j < vectors; ++j)
                    acc[j] += wi * static_cast<double>(v[static_cast<std::size_t>(j)][i]);
            }
            std::copy(acc, acc + vectors, second.of(t));
            second.of(t)[vectors] = ww;
#pragma omp barrier
            // The second update only removes what the first left along the basis, h, and w's
            // square after it is w^T w - h^T h: the next basis vector can be written as the
            // update is made. Only where the first pass left more along the basis than
            // across it (a step near breakdown) would that difference cancel; the update is
            // then made and its norm formed as they are.
            double hh = 0.0;
            for (int j = 0; j < vectors; ++j) {
                c2[j] = second.total(threads, j);
                hh += c2[j] * c2[j];
            }
            const double unprojected = second.total(threads, vectors);
            double square = unprojected - hh;
            const bool direct = !(hh <= 0.5 * unprojected);
            if (direct) {
                norm.of(t)[0] = subtractProjection(w, v, c2, vectors, begin, end);
#pragma omp barrier
                square = norm.total(threads, 0);
            }
            const double next = square > 0.0 ? std::sqrt(square) : 0.0;
            for (int j = 0; j < vectors; ++j)
                c1[j] = (0.0 + c1[j]) + c2[j];
            const double residual = leastSquares.addColumn(step, c1, next);
            k = step + 1;
            failed = !std::isfinite(residual); // x = 0
#pragma omp master
            { result.finalResidual = residual; }
            if (failed || !(residual > tolerance * beta) || !(next > 1e-300) || k == m)
                break;
            auto& nextVector = basis[static_cast<std::size_t>(step) + 1];
            for (Eigen::Index i = begin; i < end; ++i) {
                double wi = w[i];
                if (!direct)
                    for (int j = 0; j < vectors; ++j)
                        wi -= c2[j] * static_cast<double>(v[static_cast<std::size_t>(j)][i]);
                nextVector[i] = static_cast<float>(wi / next);
            }
        }
        if (started && !failed) {
            // x = M^-1 V y. The sweeps round V y to single precision as they read it: it is
            // rounded here, into the first basis vector, each entry read before it is written.
            const Eigen::VectorXd y = leastSquares.solution(k);
            auto& sum = basis[0];
            for (Eigen::Index i = begin; i < end; ++i) {
                double s = 0.0;
                for (int j = 0; j < k; ++j)
                    s += y[j] * static_cast<double>(v[static_cast<std::size_t>(j)][i]);
                sum[i] = static_cast<float>(s);
            }
            if (!aligned) {
#pragma omp barrier
            }
            preconditioner.applyInTeam(sum, z);
            for (Eigen::Index i = begin; i < end; ++i)
                x[i] = static_cast<double>(z[i]);
        } else if (started) {
            for (Eigen::Index i = begin; i < end; ++i) // a residual not finite: x = 0
                x[i] = 0.0;
        }
#pragma omp master
        {
            result.iterations = started && !failed ? k : 0;
            result.converged =
                started ? !failed && result.finalResidual <= tolerance * beta : result.converged;
        }
    }
    if (!(result.initialResidual > 0.0) || !std::isfinite(result.initialResidual))
        x.setZero(n);
    return result;
}

template LinearSolveResult gmres<1, float>(const BasicBlockSparseMatrix<1>&,
                                           const BasicDiagonalIlu<1>&, const Vector&, Vector&, int,
                                           double);
template LinearSolveResult gmres<4, float>(const BasicBlockSparseMatrix<4>&,
                                           const BasicDiagonalIlu<4>&, const Vector&, Vector&, int,
                                           double);
template LinearSolveResult gmres<5, float>(const BasicBlockSparseMatrix<5>&,
                                           const BasicDiagonalIlu<5>&, const Vector&, Vector&, int,
                                           double);
template LinearSolveResult gmres<4, BFloat16>(const BasicBlockSparseMatrix<4, BFloat16>&,
                                              const BasicDiagonalIlu<4, BFloat16>&, const Vector&,
                                              Vector&, int, double);

} // namespace brisvane::solver
