#pragma once

#include <Eigen/Core>
#include <deque>

namespace brisvane::solver {

/// Whether a run's force coefficients swing to and fro instead of moving on towards their
/// values: over the last `window` steps the vector of CD, CL and CSF travels more than three
/// times as far as it gets, with steps that on average lie between `settled` and fifty times
/// `settled` of its size (smaller ones are the noise of a settled run, larger ones a
/// transient's) and do not die out (its later half travels at least as far as its earlier).
class CoefficientSwing {
public:
    CoefficientSwing(int window, double settled);

    /// Adds one step's coefficients; true once they swing. The record then starts afresh.
    bool add(const Eigen::Vector3d& coefficients);

private:
    int window_;
    double settled_;
    std::deque<Eigen::Vector3d> record_;
};

} // namespace brisvane::solver
