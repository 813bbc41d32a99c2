#pragma once

#include "solver/numerics/FlowState.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace brisvane::solver {

/// How many times the free stream's speed no point of a solution that still means something
/// reaches. Steady flow of an incompressible fluid past a body at rest stays within a few
/// times the free stream even round a sharp edge, creeping flow within it; a solution that is
/// coming apart (second-order steps on a plate's rim grew its speed there to 80 times) passes
/// it long before it turns into infinities.
inline constexpr double overspeedRatio = 10.0;

struct Overspeed {
    std::size_t point;
    double ratio; // its speed over the free stream's; infinite for a non-finite velocity
};

/// The fastest point of an incompressible state (pressure, then velocity) whose speed exceeds
/// `ratio` times `freeStreamSpeed`, or nothing when none does.
std::optional<Overspeed> fastestBeyond(const std::vector<State>& state, double freeStreamSpeed,
                                       double ratio = overspeedRatio);

} // namespace brisvane::solver
