#pragma once

#include "solver/driver/RunSettings.h"

namespace brisvane::solver {

/// The pseudo-time step's CFL number over a run: it grows while the residuals fall, backs off
/// when they jump, and drops tenfold for a retry when a step has to be thrown away.
class CflRamp {
public:
    explicit CflRamp(const NumericsSettings& numerics);

    double value() const { return cfl_; }
    /// A step was thrown away. Throws SolverError once retries cannot help any more.
    void rejected(int iteration);
    /// The coefficients swing at the ceiling: the ceiling drops tenfold (adaptive runs only).
    void lowerCeiling();
    /// Whether the ramp has reached its ceiling since it was last lowered.
    bool reachedCeiling() const { return reached_; }
    /// A step was taken; `measure` is the sum of the residuals' logarithms after it.
    void accepted(int iteration, double measure);

private:
    const NumericsSettings& numerics_;
    double cfl_;
    double previousMeasure_ = 0.0;
    double ceiling_;
    bool reached_ = false;
    int failures_ = 0;
};

} // namespace brisvane::solver
