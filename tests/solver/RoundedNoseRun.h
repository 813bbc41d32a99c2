#pragma once

namespace brisvane::solver::test {

/// What the real solver gives for the blunt nose of roundedNoseOGridText in a turbulent flow at
/// the application's defaults (SA, 50 m/s, sea-level air, Re 3.4 million on its height), its
/// first points off the wall a millimetre high, as the law of the wall takes them.
struct RoundedNoseResult {
    bool converged = false;
    double stagnationCp = 0.0;
    /// The largest total pressure above the free stream's, over the dynamic pressure, among the
    /// points ahead of the body's widest section off the wall: the flow there is attached and
    /// its total pressure cannot rise.
    double noseExcess = 0.0;
    double x = 0.0, y = 0.0; // where
};

/// wallSpacing: the wall points' spacing on the flats; perCorner: wall points over each rounded
/// corner's quarter turn.
RoundedNoseResult solveRoundedNose(int perCorner, double wallSpacing);

} // namespace brisvane::solver::test
