#include "solver/linear_algebra/DiagonalIlu.h"

#include "solver/linear_algebra/ThreadTeam.h"

#include <Eigen/LU>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <thread>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisvane::solver {

namespace {

// Inverse of a pivot block in double precision; false if it is singular to working precision.
template <int N>
bool invertPivot(const Eigen::Matrix<float, N, N>& pivot, Eigen::Matrix<float, N, N>& inverse) {
    using Double = Eigen::Matrix<double, N, N>;
    const Double d = pivot.template cast<double>();
    double det = 0.0;
    Double inv;
    if constexpr (N <= 4) {
        // Fixed sizes up to 4 take Eigen's closed-form cofactor path.
        det = d.determinant();
        inv = d.inverse();
    } else {
        const Eigen::PartialPivLU<Double> lu(d);
        det = lu.determinant();
        inv = lu.inverse();
    }
    // Relative to Hadamard's bound, so that row scales (pressure against momentum) drop out.
    const double bound = d.rowwise().norm().prod();
    if (!(std::fabs(det) > 1e-14 * bound) || !inv.allFinite()) {
        inverse.setIdentity();
        return false;
    }
    inverse = inv.template cast<float>();
    return true;
}

void cpuRelax() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

} // namespace

// Waits, for one part's thread, until rows of other parts are done. What it last read of each
// part is kept, so that a row whose neighbours are long done reads no shared cache line.
template <int N, typename Stored>
class BasicDiagonalIlu<N, Stored>::Waiter {
public:
    Waiter(const BasicDiagonalIlu& ilu, std::uint64_t pass)
        : ilu_(ilu)
        , pass_(pass << 32) {}

    // Waits until row j of a lower part has been factorised or swept forward (the counter).
    template <std::atomic<std::uint64_t> Progress::*counter>
    void waitFromFirst(std::size_t j) {
        const std::size_t q = partOf(j);
        waitFor<counter>(q, j + 1 - ilu_.partStart_[q]);
    }
    // Waits until row j of a higher part has been swept backward.
    void waitFromLast(std::size_t j) {
        const std::size_t q = partOf(j);
        waitFor<&Progress::backward>(q, ilu_.partStart_[q + 1] - j);
    }

private:
    std::size_t partOf(std::size_t j) const {
        const auto& start = ilu_.partStart_;
        return static_cast<std::size_t>(std::upper_bound(start.begin(), start.end(), j) -
                                        start.begin()) -
               1;
    }
    template <std::atomic<std::uint64_t> Progress::*counter>
    void waitFor(std::size_t q, std::size_t rows) {
        Seen& seen = seen_[q % seen_.size()];
        if (seen.part == q && seen.rows >= rows)
            return;
        const std::atomic<std::uint64_t>& done = ilu_.progress_[q].*counter;
        const std::uint64_t needed = pass_ | rows;
        std::uint64_t now = done.load(std::memory_order_acquire);
        // Spin briefly (the rows are usually a few rows away), then let other work run: the
        // thread waited for may share this processor.
        for (int spins = 0; now < needed; ++spins, now = done.load(std::memory_order_acquire)) {
            if (spins < 256)
                cpuRelax();
            else
                std::this_thread::yield();
        }
        seen = {q, now - pass_};
    }

    struct Seen {
        std::size_t part = std::numeric_limits<std::size_t>::max();
        std::uint64_t rows = 0;
    };
    const BasicDiagonalIlu& ilu_;
    std::uint64_t pass_;
    std::array<Seen, 16> seen_{};
};

template <int N, typename Stored>
BasicDiagonalIlu<N, Stored>::BasicDiagonalIlu(const Matrix& pattern,
                                              const std::vector<std::uint16_t>* rowParts,
                                              const std::vector<std::uint32_t>* transposeEntry,
                                              PartCoupling coupling)
    : rowStart_(pattern.rowStart())
    , columns_(pattern.columns())
    , diagonal_(pattern.rows())
    , pivotInverse_(pattern.rows())
    , coupled_(coupling == PartCoupling::Kept) {
    const std::size_t n = pattern.rows();
    for (std::size_t i = 0; i < n; ++i) {
        const auto first = columns_.begin() + rowStart_[i];
        const auto last = columns_.begin() + rowStart_[i + 1];
        diagonal_[i] = static_cast<std::uint32_t>(
            std::lower_bound(first, last, static_cast<std::uint32_t>(i)) - columns_.begin());
    }
    if (transposeEntry && transposeEntry->size() == columns_.size())
        transposeEntry_ = transposeEntry;
    if (rowParts && rowParts->size() == n) {
        if (std::is_sorted(rowParts->begin(), rowParts->end())) {
            parts_ = n == 0 ? 1 : std::size_t{rowParts->back()} + 1;
            partStart_.assign(parts_ + 1, n);
            for (std::size_t i = n; i-- > 0;)
                partStart_[(*rowParts)[i]] = i;
            partStart_[0] = 0;
            for (std::size_t p = parts_; p-- > 1;) // a part without rows starts where the next does
                partStart_[p] = std::min(partStart_[p], partStart_[p + 1]);
        } else {
            parts_ = 1;
            partStart_ = {0, n};
        }
    } else {
        parts_ = static_cast<std::size_t>(std::max(1, teamSize()));
        partStart_.resize(parts_ + 1);
        for (std::size_t p = 0; p <= parts_; ++p)
            partStart_[p] = n * p / parts_;
    }
    progress_ = std::vector<Progress>(parts_);
}

template <int N, typename Stored>
std::pair<std::size_t, std::size_t> BasicDiagonalIlu<N, Stored>::rowsOfThread(int t,
                                                                              int threads) const {
    if (alignedWith(threads))
        return {partStart_[static_cast<std::size_t>(t)],
                partStart_[static_cast<std::size_t>(t) + 1]};
    const std::size_t n = diagonal_.size(), count = static_cast<std::size_t>(threads);
    const auto tt = static_cast<std::size_t>(t);
    return {n * tt / count, n * (tt + 1) / count};
}

template <int N, typename Stored>
std::size_t BasicDiagonalIlu<N, Stored>::transposeOf(std::size_t k, std::size_t i,
                                                     std::size_t j) const {
    if (transposeEntry_)
        return (*transposeEntry_)[k];
    // (j, i) lies right of row j's diagonal, as i > j.
    const auto first = columns_.begin() + diagonal_[j] + 1;
    const auto last = columns_.begin() + rowStart_[j + 1];
    return static_cast<std::size_t>(std::lower_bound(first, last, static_cast<std::uint32_t>(i)) -
                                    columns_.begin());
}

template <int N, typename Stored>
bool BasicDiagonalIlu<N, Stored>::factorizePart(std::size_t p, const Matrix& a) {
    using Block = typename Matrix::Block;
    Progress& progress = progress_[p];
    const std::uint64_t pass = ++progress.factorizations;
    Waiter waiter(*this, pass);
    const std::size_t first = partStart_[p], last = partStart_[p + 1];
    const bool published = coupled_ && parts_ > 1; // does any other thread wait for these rows
    bool ok = true;
    for (std::size_t i = first; i < last; ++i) {
        // D_i = A_ii - sum over j < i of A_ij D_j^-1 A_ji.
        Block d = a.diagonalBlock(i, diagonal_[i]);
        for (auto k = rowStart_[i]; k < diagonal_[i]; ++k) {
            const std::size_t j = columns_[k];
            if (j < first) {
                if (!coupled_)
                    continue;
                waiter.template waitFromFirst<&Progress::factorized>(j);
            }
            const std::size_t ji = transposeOf(k, i, j);
            d.noalias() -= a.offDiagonal(i, k, j) * (pivotInverse_[j] * a.offDiagonal(j, ji, i));
        }
        if constexpr (N == 1) {
            // A scalar pivot needs no factorisation.
            const double pivot = d(0, 0);
            const bool usable = pivot != 0.0 && std::isfinite(pivot);
            ok = ok && usable;
            pivotInverse_[i](0, 0) = usable ? static_cast<float>(1.0 / pivot) : 1.0f;
        } else {
            ok = invertPivot<N>(d, pivotInverse_[i]) && ok;
        }
        if (published)
            progress.factorized.store(pass << 32 | (i + 1 - first), std::memory_order_release);
    }
    return ok;
}

template <int N, typename Stored>
bool BasicDiagonalIlu<N, Stored>::factorize(const Matrix& a) {
    matrix_ = &a;
    const auto parts = static_cast<std::ptrdiff_t>(parts_);
    bool ok = true;
    // Each thread takes its parts in rising order: a part waits only for lower ones.
#pragma omp parallel for schedule(static, 1) reduction(&& : ok)
    for (std::ptrdiff_t p = 0; p < parts; ++p)
        ok = factorizePart(static_cast<std::size_t>(p), a) && ok;
    return ok;
}

// Flattened like the matrix product: the blocks' products are not worth a call each. Single
// precision throughout the sweeps: this is only a preconditioner, and four floats fit one
// vector register.
template <int N, typename Stored>
template <typename In>
[[gnu::flatten]] void BasicDiagonalIlu<N, Stored>::forward(std::size_t p, const In& b,
                                                           Eigen::VectorXf& unknowns) const {
    const Matrix& a = *matrix_;
    Progress& progress = progress_[p];
    const std::uint64_t pass = ++progress.sweeps;
    Waiter waiter(*this, pass);
    const std::size_t first = partStart_[p], last = partStart_[p + 1];
    const bool published = coupled_ && parts_ > 1; // does any other thread wait for these rows
    // (D + L) z = b: z_i = D_i^-1 (b_i - sum over j < i of A_ij z_j).
    for (std::size_t i = first; i < last; ++i) {
        Eigen::Matrix<float, N, 1> y =
            b.template segment<N>(static_cast<Eigen::Index>(N * i)).template cast<float>();
        for (auto k = rowStart_[i]; k < diagonal_[i]; ++k) {
            const std::size_t j = columns_[k];
            if (j < first) {
                if (!coupled_)
                    continue;
                waiter.template waitFromFirst<&Progress::forward>(j);
            }
            y.noalias() -= a.offDiagonal(i, k, j) * unknowns.template segment<N>(N * j);
        }
        unknowns.template segment<N>(static_cast<Eigen::Index>(N * i)).noalias() =
            pivotInverse_[i] * y;
        if (published)
            progress.forward.store(pass << 32 | (i + 1 - first), std::memory_order_release);
    }
}

template <int N, typename Stored>
template <typename Out>
[[gnu::flatten]] void
BasicDiagonalIlu<N, Stored>::backward(std::size_t p, Eigen::VectorXf& unknowns, Out& x) const {
    const Matrix& a = *matrix_;
    Progress& progress = progress_[p];
    const std::uint64_t pass = progress.sweeps;
    Waiter waiter(*this, pass);
    const std::size_t first = partStart_[p], last = partStart_[p + 1];
    const bool published = coupled_ && parts_ > 1; // does any other thread wait for these rows
    // (D + U) x = D z: x_i = z_i - D_i^-1 sum over j > i of A_ij x_j. A row read by a higher
    // part's forward sweep is overwritten only once that part has swept back over the row
    // that reads it, which it does after its whole forward sweep.
    for (std::size_t i = last; i-- > first;) {
        Eigen::Matrix<float, N, 1> y = Eigen::Matrix<float, N, 1>::Zero();
        for (auto k = diagonal_[i] + 1; k < rowStart_[i + 1]; ++k) {
            const std::size_t j = columns_[k];
            if (j >= last) {
                if (!coupled_)
                    continue;
                waiter.waitFromLast(j);
            }
            y.noalias() += a.offDiagonal(i, k, j) * unknowns.template segment<N>(N * j);
        }
        const auto row = static_cast<Eigen::Index>(N * i);
        unknowns.template segment<N>(row).noalias() -= pivotInverse_[i] * y;
        if constexpr (!std::is_same_v<Out, Eigen::VectorXf>)
            x.template segment<N>(row) = unknowns.template segment<N>(row).template cast<double>();
        if (published)
            progress.backward.store(pass << 32 | (last - i), std::memory_order_release);
    }
}

template <int N, typename Stored>
template <typename In, typename Out>
void BasicDiagonalIlu<N, Stored>::sweepParts(const In& b, Eigen::VectorXf& unknowns, Out& x) const {
    // Within the caller's parallel region: thread t takes parts t, t + team, ..., forward in
    // rising order and backward in falling order, so that it never waits for a part of its own
    // (a forward sweep waits only for lower parts, a backward one only for higher parts).
    const auto t = static_cast<std::size_t>(threadNumber());
    const auto team = static_cast<std::size_t>(threadsInTeam());
    if (t < parts_) {
        std::size_t p = t;
        for (; p < parts_; p += team)
            forward(p, b, unknowns);
        do {
            p -= team;
            backward(p, unknowns, x);
        } while (p >= team);
    }
#pragma omp barrier
}

template <int N, typename Stored>
void BasicDiagonalIlu<N, Stored>::apply(const typename Matrix::Vector& b,
                                        typename Matrix::Vector& x) const {
    Eigen::VectorXf unknowns(b.size());
    if (x.size() != b.size())
        x.resize(b.size());
#pragma omp parallel
    sweepParts(b, unknowns, x);
}

template <int N, typename Stored>
void BasicDiagonalIlu<N, Stored>::apply(const Eigen::VectorXf& b, Eigen::VectorXf& x) const {
    x.resize(b.size());
#pragma omp parallel
    sweepParts(b, x, x);
}

template <int N, typename Stored>
void BasicDiagonalIlu<N, Stored>::applyInTeam(const Eigen::VectorXf& b, Eigen::VectorXf& x) const {
    sweepParts(b, x, x);
}

template class BasicDiagonalIlu<1>;
template class BasicDiagonalIlu<4>;
template class BasicDiagonalIlu<5>;
template class BasicDiagonalIlu<4, BFloat16>;

} // namespace brisvane::solver
