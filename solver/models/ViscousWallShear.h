#pragma once

#include "solver/mesh/DualGrid.h"
#include "solver/models/WallPointVectors.h"
#include "solver/numerics/ViscousFlux.h"

#include <functional>
#include <vector>

namespace brisvane::solver {

/// The viscous fluxes of momentum out of each wall point's volume, as a flow model's edge loop
/// forms them: in a settled solution the shear the wall takes. The rest of the wall's force, the
/// momentum that crosses the volume's faces and the pressure on them, is no friction. `values`
/// hold the velocity in components 1 to 3; `edgeViscosity(a, b)` is the viscosity the edge loop
/// gives the edge from a to b. Fills the slots of `shear`.
void viscousWallShear(const DualGrid& grid, const std::vector<State>& values,
                      const std::vector<StateGradient>& gradients,
                      const std::function<double(std::size_t, std::size_t)>& edgeViscosity,
                      WallPointVectors& shear);

} // namespace brisvane::solver
