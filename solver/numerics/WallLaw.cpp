#include "solver/numerics/WallLaw.h"

#include <algorithm>
#include <cmath>

namespace brisvane::solver {

namespace {

constexpr double kappa = 0.41;
constexpr double offset = 5.0;

// Spalding's y+ of a given u+, and its derivative.
double spaldingYPlus(double uPlus, double& slope) {
    const double k = kappa * uPlus;
    const double e = std::exp(-kappa * offset);
    slope = 1.0 + e * kappa * (std::exp(k) - 1.0 - k - 0.5 * k * k);
    return uPlus + e * (std::exp(k) - 1.0 - k - 0.5 * k * k - k * k * k / 6.0);
}

// Spalding's u+ of a given y+: Newton from above in the sublayer (u+ <= y+ everywhere) and
// from the log law beyond.
double spaldingUPlus(double yPlus) {
    double uPlus = std::min(yPlus, std::log(1.0 + yPlus) / kappa + offset);
    for (int k = 0; k < 50; ++k) {
        double slope = 0.0;
        const double step = (spaldingYPlus(uPlus, slope) - yPlus) / slope;
        uPlus = std::max(0.5 * uPlus, uPlus - step);
        if (std::fabs(step) < 1e-12 * uPlus)
            break;
    }
    return uPlus;
}

// 0 up to `from`, 1 from `to` on, smooth between; 0 for NaN.
double smoothRise(double x, double from, double to) {
    if (!(x > from))
        return 0.0;
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

double spaldingFrictionVelocity(double speed, double distance, double kinematicViscosity) {
    if (!(speed > 0.0) || !(distance > 0.0) || !(kinematicViscosity > 0.0))
        return 0.0;
    // u+ y+ = speed * distance / nu is known; Newton on u+ from the sublayer's or the log
    // layer's estimate, whichever is smaller (the product grows with u+).
    const double reynolds = speed * distance / kinematicViscosity;
    double uPlus = std::min(std::sqrt(reynolds), std::log(1.0 + reynolds) / kappa + offset);
    for (int k = 0; k < 50; ++k) {
        double slope = 0.0;
        const double yPlus = spaldingYPlus(uPlus, slope);
        const double f = uPlus * yPlus - reynolds;
        const double step = f / (yPlus + uPlus * slope);
        uPlus = std::max(0.5 * uPlus, uPlus - step);
        if (std::fabs(step) < 1e-12 * uPlus)
            break;
    }
    return speed / uPlus;
}

double wallLayerViscosity(double speed, double distance, double viscosity, double density) {
    const double uTau = spaldingFrictionVelocity(speed, distance, viscosity / density);
    if (!(uTau > 0.0))
        return viscosity;
    return std::max(viscosity, density * uTau * uTau * distance / speed);
}

double wallLayerSpeedRatio(double referenceSpeed, double referenceDistance, double distance,
                           double kinematicViscosity) {
    if (!(referenceDistance > 0.0) || !(distance > 0.0))
        return 0.0;
    const double linear = distance / referenceDistance;
    const double uTau =
        spaldingFrictionVelocity(referenceSpeed, referenceDistance, kinematicViscosity);
    if (!(uTau > 0.0))
        return linear;
    return spaldingUPlus(distance * uTau / kinematicViscosity) * uTau / referenceSpeed;
}

double wallLawShare(double yPlus) {
    return smoothRise(yPlus, 3.0, 15.0);
}

double outerWallCellShare(double yPlus) {
    return smoothRise(yPlus, 1000.0, 3000.0);
}

} // namespace brisvane::solver
