#pragma once

#include "solver/mesh/DualGrid.h"

#include <cstdint>
#include <vector>

namespace brisvane::solver {

/// The share of a part's points by which a bisection may move off the even split to find a
/// cut that drops less coupling.
inline constexpr double partitionSizeSlack = 0.01;

/// How strongly an edge couples its two points compared with an edge of a cell of equal sides:
/// the dual face's area over the edge's length, scaled to be free of units (at least 1). Across
/// a cell a thousand times longer than thick it is about a thousand in 2-D.
double edgeCoupling(const DualGrid& grid, std::size_t edge);

/// Splits the points into the given number of compact parts of nearly equal size by recursive
/// coordinate bisection, one per thread of the preconditioner's sweeps. The couplings between
/// two parts are where it is weakest: block Jacobi drops them, and the whole matrix's DILU
/// sweeps them out of the mesh's own order (see sweepOrderKeys). Each bisection tries a plane
/// across every axis, at any point count within partitionSizeSlack of the even split, and keeps the
/// plane whose cut edges couple least (edgeCoupling summed): a plane along a layer of stretched
/// cells (a boundary layer, or a C-grid's wake cut) would drop their strongest couplings, those
/// across the thin direction, and with them the preconditioner's grip on the layer. Parts are
/// compact, so few edges join two of them, unlike runs of the bandwidth-reducing numbering, whose
/// every cut is a whole front of the mesh. The same grid always gives the same parts. Returns the
/// part of each point.
std::vector<std::uint16_t> partitionPoints(const DualGrid& grid, int parts);

/// Depths of a point in the threads' sweeps are below this; deeper points share the last.
inline constexpr int sweepDepths = 16;

/// The order of the points within each part that lets the threads sweep the whole matrix's
/// diagonal ILU together with few waits. A point coupled to a point of a lower part needs that
/// point's value in the forward sweep; its depth is one more than the deepest such point's,
/// and 0 for a point coupled to no lower part. Each part's points of depth 0 come first (in
/// their order), then depth 1, 2 and so on: by the time a part reaches its points of depth d,
/// the lower parts have done their points of depth below d, at the same place in their own
/// sweeps. The backward sweep, in reverse, waits as little. Returns part * sweepDepths +
/// depth for each point (for groupPointsByPart); parts must be fewer than 65536 / sweepDepths.
std::vector<std::uint16_t> sweepOrderKeys(const DualGrid& grid,
                                          const std::vector<std::uint16_t>& partOf);

} // namespace brisvane::solver
