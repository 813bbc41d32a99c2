#include "solver/driver/CflRamp.h"

#include "solver/driver/SolverError.h"

#include <algorithm>
#include <string>

namespace brisvane::solver {

CflRamp::CflRamp(const NumericsSettings& numerics)
    : numerics_(numerics)
    , cfl_(numerics.cflInitial)
    , ceiling_(numerics.cflMax) {}

void CflRamp::lowerCeiling() {
    if (numerics_.cflShrink >= 1.0)
        return; // a fixed CFL number stays as asked
    ceiling_ = std::max(numerics_.cflMin, 0.1 * ceiling_);
    cfl_ = std::min(cfl_, ceiling_);
    reached_ = false;
}

void CflRamp::rejected(int iteration) {
    if (++failures_ > 8 || cfl_ <= numerics_.cflMin * 1.0001)
        throw SolverError("The solution diverged at iteration " + std::to_string(iteration) + ".");
    cfl_ = std::max(numerics_.cflMin, cfl_ * 0.1);
}

void CflRamp::accepted(int iteration, double measure) {
    failures_ = 0;
    if (iteration > 0 && measure > previousMeasure_ + 0.3)
        cfl_ = std::max(numerics_.cflMin, cfl_ * numerics_.cflShrink);
    else
        cfl_ = std::min(ceiling_, cfl_ * numerics_.cflGrowth);
    reached_ = reached_ || cfl_ >= ceiling_;
    previousMeasure_ = measure;
}

} // namespace brisvane::solver
