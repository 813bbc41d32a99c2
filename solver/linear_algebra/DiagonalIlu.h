#pragma once

#include "solver/linear_algebra/BlockSparseMatrix.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace brisvane::solver {

/// Whether a threaded preconditioner keeps the blocks that join two threads' parts.
enum class PartCoupling { Kept, Dropped };

/// Diagonal ILU (DILU) of a block matrix A = L + D_A + U: M = (D + L) D^-1 (D + U) with the
/// matrix's own off-diagonal blocks and pivots D chosen so that M and A share their diagonal.
/// Beside the matrix it keeps only one inverse pivot block per row, where ILU(0) keeps a second
/// copy of every block: on a stencil without triangles (quadrilateral and hexahedral grids) the
/// two are the same, on tetrahedra GMRES needs a few percent more iterations.
/// With several threads the rows are split into parts, runs of rows, one per thread, and the
/// threads factorise and sweep their parts at once. Every coupling is kept: a row that needs a
/// row of another part waits until that part's thread has done it, so the preconditioner is
/// the DILU of the whole matrix whatever the parts and the team. Or the couplings between parts
/// are dropped (block Jacobi): no thread waits for another, and the preconditioner changes with
/// the parts; where GMRES runs a fixed count of iterations, a stronger preconditioner does not
/// pay for the waits. The parts are given (the driver numbers the points part by part, each
/// part in an order that keeps such waits short, see sweepOrderKeys) or else even runs of rows,
/// one per thread; rows given in no such runs make one part. Each thread's share of the other
/// vector loops (rowsOfThread) is then its own part.
template <int N, typename Stored = float>
class BasicDiagonalIlu {
public:
    using Matrix = BasicBlockSparseMatrix<N, Stored>;

    /// rowParts, if given, holds the part of each row (0 .. parts - 1, one part per thread,
    /// each a run of rows: sorted); transposeEntry, if given, the entry (j, i) of each entry
    /// (i, j) of the pattern. Both must outlive this object.
    explicit BasicDiagonalIlu(const Matrix& pattern,
                              const std::vector<std::uint16_t>* rowParts = nullptr,
                              const std::vector<std::uint32_t>* transposeEntry = nullptr,
                              PartCoupling coupling = PartCoupling::Kept);

    /// Forms the pivots of a, which apply then reads: a must stay alive and unchanged while
    /// the preconditioner is used. Returns false if a pivot block is singular.
    bool factorize(const Matrix& a);
    /// x = M^-1 b. b and x may be one vector. The sweeps' single-precision unknowns are a
    /// vector of their own for the length of the call.
    void apply(const typename Matrix::Vector& b, typename Matrix::Vector& x) const;
    /// The same in single precision, in which the sweeps run anyway; b and x are distinct.
    void apply(const Eigen::VectorXf& b, Eigen::VectorXf& x) const;
    /// The same, called by every thread of a parallel region at once: the parts are shared
    /// among them, and all wait for the last before returning. x must have b's size.
    void applyInTeam(const Eigen::VectorXf& b, Eigen::VectorXf& x) const;

    /// The rows [first, last) that thread t of a team of `threads` handles in loops that should
    /// line up with the sweeps: its own part when there is one part per thread; else an even
    /// share.
    std::pair<std::size_t, std::size_t> rowsOfThread(int t, int threads) const;
    /// Whether rowsOfThread gives each thread of such a team exactly the rows its sweep writes.
    bool alignedWith(int threads) const { return static_cast<std::size_t>(threads) == parts_; }

private:
    // How far a part's thread has gone: rows done, counted from the part's first row (forward
    // sweep, factorisation) or from its last (backward sweep), in the low 32 bits; the count of
    // sweeps (factorisations) in the high bits, so that nothing needs resetting between them.
    // A cache line of its own: other threads poll it.
    struct alignas(64) Progress {
        std::atomic<std::uint64_t> factorized{0}, forward{0}, backward{0};
        std::uint64_t factorizations = 0, sweeps = 0; // the part's thread alone uses these
    };
    class Waiter;

    bool factorizePart(std::size_t p, const Matrix& a);
    template <typename In>
    void forward(std::size_t p, const In& b, Eigen::VectorXf& unknowns) const;
    template <typename Out>
    void backward(std::size_t p, Eigen::VectorXf& unknowns, Out& x) const;
    template <typename In, typename Out>
    void sweepParts(const In& b, Eigen::VectorXf& unknowns, Out& x) const;
    std::size_t transposeOf(std::size_t k, std::size_t i, std::size_t j) const;

    const std::vector<std::uint32_t>& rowStart_;
    const std::vector<std::uint32_t>& columns_;
    const std::vector<std::uint32_t>* transposeEntry_ = nullptr;
    std::vector<std::uint32_t> diagonal_;
    std::vector<typename Matrix::Block> pivotInverse_;
    std::size_t parts_ = 1;
    bool coupled_ = true;                // couplings between parts kept
    std::vector<std::size_t> partStart_; // part p is the rows [p, p + 1)
    mutable std::vector<Progress> progress_;
    const Matrix* matrix_ = nullptr;
};

using DiagonalIlu = BasicDiagonalIlu<4>;

extern template class BasicDiagonalIlu<1>;
extern template class BasicDiagonalIlu<4>;
extern template class BasicDiagonalIlu<5>;
extern template class BasicDiagonalIlu<4, BFloat16>;

} // namespace brisvane::solver
