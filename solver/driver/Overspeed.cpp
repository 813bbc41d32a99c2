#include "solver/driver/Overspeed.h"

#include <cmath>
#include <limits>

namespace brisvane::solver {

std::optional<Overspeed> fastestBeyond(const std::vector<State>& state, double freeStreamSpeed,
                                       double ratio) {
    const double limit = ratio * freeStreamSpeed;
    std::optional<Overspeed> fastest;
    for (std::size_t i = 0; i < state.size(); ++i) {
        const double speed = state[i].tail<3>().norm();
        const double over = std::isfinite(speed) ? speed / freeStreamSpeed
                                                 : std::numeric_limits<double>::infinity();
        if (!(speed <= limit) && (!fastest || over > fastest->ratio))
            fastest = Overspeed{i, over};
    }
    return fastest;
}

} // namespace brisvane::solver
