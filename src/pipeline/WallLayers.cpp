#include "pipeline/WallLayers.h"

#include "core/geometry/FeatureEdges.h"

#include <algorithm>
#include <cmath>

namespace brisvane {

double WallLayers::thickness() const {
    double sum = 0;
    double step = std::abs(firstHeight);
    for (int i = 0; i < count; ++i) {
        sum += step;
        step *= growth;
    }
    return sum;
}

namespace WallLayerSizing {

namespace {

bool positive(double value) {
    return std::isfinite(value) && value > 0;
}

// The fewest layers of `growth` starting at `first` that reach `thickness`.
int layersToReach(double thickness, double first, double growth) {
    return int(std::ceil(std::log1p(thickness * (growth - 1) / first) / std::log(growth) - 1e-9));
}

} // namespace

WallLayers forFlow(double speed, double density, double viscosity, double length,
                   double thicknessCap) {
    if (!positive(speed) || !positive(density) || !positive(viscosity) || !positive(length) ||
        !positive(thicknessCap))
        return {};
    const double reynolds = density * speed * length / viscosity;
    if (!std::isfinite(reynolds) || reynolds < 1)
        return {};
    const double skinFriction = 0.026 * std::pow(reynolds, -1.0 / 7.0);
    const double frictionVelocity = speed * std::sqrt(0.5 * skinFriction);
    const double first = viscosity / density / frictionVelocity;
    const double boundaryLayer = 0.37 * length * std::pow(reynolds, -0.2);
    const double thickness = std::min(boundaryLayer, thicknessCap);
    if (!positive(first) || thickness <= first)
        return {first, gentlestGrowth, 1};
    // Hundredths steps keep the growth a short, exact decimal in the geometry script.
    for (int hundredths = 120;; ++hundredths) {
        const double growth = hundredths / 100.0;
        WallLayers layers{first, growth, layersToReach(thickness, first, growth)};
        if (layers.count > usualLayers && growth < steepestGrowth)
            continue;
        layers.count = std::min(layers.count, mostLayers);
        // The layer that reaches the thickness may pass the cap by nearly a layer's height, and
        // beyond the cap the layers run into each other: at 200 m/s the sample wing's 30
        // layers at 1.28 stood 22 % over it and gmsh's volume mesh failed at the leading edge.
        while (layers.count > 1 && layers.thickness() > thicknessCap)
            --layers.count;
        return layers;
    }
}

std::string refusal(const TriangleMesh& body) {
    const FeatureEdges sharp = FeatureEdges::extract(body.welded(), sharpestEdgeDegrees);
    if (sharp.creaseCount() == 0)
        return {};
    return std::to_string(sharp.creaseCount()) + " edges sharper than 60°";
}

} // namespace WallLayerSizing
} // namespace brisvane
