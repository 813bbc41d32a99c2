#pragma once

namespace brisvane::solver {

/// The friction velocity u_tau of a turbulent wall layer in which a point at `distance` from the
/// wall moves at `speed` along it, by Spalding's law of the wall (kappa 0.41, B 5.0), which
/// holds from the viscous sublayer through the log layer. `kinematicViscosity` is nu.
double spaldingFrictionVelocity(double speed, double distance, double kinematicViscosity);

/// The viscosity that carries the wall layer's shear across the gap between a wall point and a
/// point at `distance` moving at `speed` along the wall: tau_w = viscosity * speed / distance,
/// with tau_w from Spalding's law. It is the laminar viscosity where the point lies in the
/// viscous sublayer and grows with y+ / u+ beyond it, where the eddy viscosity between the
/// two points varies too much for the mean of its two ends to stand for it.
double wallLayerViscosity(double speed, double distance, double viscosity, double density);

/// The speed at `distance` from the wall as a fraction of the speed of a point at
/// `referenceDistance` moving at `referenceSpeed` along it, in the same wall layer by Spalding's
/// law: distance / referenceDistance in the viscous sublayer, nearer one in the log layer, where
/// most of the velocity is reached within a small fraction of the first point's distance.
double wallLayerSpeedRatio(double referenceSpeed, double referenceDistance, double distance,
                           double kinematicViscosity);

/// How far a wall point's force should come from the law of the wall rather than from its
/// control volume's momentum balance, given the y+ of its first points off the wall: 0 where
/// they lie in the viscous sublayer (y+ up to 3), where the balance resolves the shear, rising
/// smoothly to 1 at y+ 15 and beyond, where the half cell over the wall holds far more
/// momentum and pressure change than the wall's friction.
double wallLawShare(double yPlus);

/// How far the first points off the wall, at this y+, reach out of the boundary layer they
/// stand for: 0 up to y+ 1000, where they still lie in its inner part at the Reynolds numbers
/// of bodies in air (a plate's log layer at y+ 100 to 300), rising smoothly to 1 at y+ 3000
/// and beyond, where a cell of a body without near-wall layers holds the whole layer and flow
/// above it.
double outerWallCellShare(double yPlus);

} // namespace brisvane::solver
