#include "solver/driver/CoefficientSwing.h"

#include <algorithm>

namespace brisvane::solver {

CoefficientSwing::CoefficientSwing(int window, double settled)
    : window_(std::max(window, 1))
    , settled_(settled) {}

bool CoefficientSwing::add(const Eigen::Vector3d& coefficients) {
    record_.push_back(coefficients);
    if (static_cast<int>(record_.size()) > window_ + 1)
        record_.pop_front();
    if (static_cast<int>(record_.size()) <= window_)
        return false;
    double travelled = 0.0, later = 0.0;
    for (std::size_t k = 1; k < record_.size(); ++k) {
        const double length = (record_[k] - record_[k - 1]).norm();
        travelled += length;
        if (2 * k > record_.size())
            later += length;
    }
    const double net = (record_.back() - record_.front()).norm();
    const double size = std::max(record_.back().norm(), 1e-12);
    // Steps larger than fifty times `settled` are a transient's, which the ramp's own cut on a
    // jump of the residuals answers (an airfoil's lift swinging by half its value while its
    // wake forms); a swing that dies out (its later half travels less far than its earlier
    // half) is left to settle.
    const double step = travelled / window_;
    const bool swinging = net * 3.0 < travelled && step > settled_ * size &&
                          step < 50.0 * settled_ * size && later >= travelled - later;
    if (swinging)
        record_.clear();
    return swinging;
}

} // namespace brisvane::solver
