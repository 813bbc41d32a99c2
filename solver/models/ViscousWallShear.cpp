#include "solver/models/ViscousWallShear.h"

namespace brisvane::solver {

void viscousWallShear(const DualGrid& grid, const std::vector<State>& values,
                      const std::vector<StateGradient>& gradients,
                      const std::function<double(std::size_t, std::size_t)>& edgeViscosity,
                      WallPointVectors& shear) {
    const auto slots = static_cast<std::ptrdiff_t>(shear.size());
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t ss = 0; ss < slots; ++ss) {
        const auto s = static_cast<std::size_t>(ss);
        const auto i = shear.point(s);
        Eigen::Vector3d sum = Eigen::Vector3d::Zero();
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
            const auto j = grid.columns[k];
            if (j == i)
                continue;
            const auto e = grid.entryEdge(i, k);
            const auto a = grid.edges[e][0], b = grid.edges[e][1];
            const State f = viscousFlux(values[a], values[b], gradients[a], gradients[b],
                                        toEigen(grid.coordinates[a]), toEigen(grid.coordinates[b]),
                                        toEigen(grid.edgeNormals[e]), edgeViscosity(a, b));
            sum += (a == i ? 1.0 : -1.0) * f.tail<3>();
        }
        shear[s] = sum;
    }
}

} // namespace brisvane::solver
