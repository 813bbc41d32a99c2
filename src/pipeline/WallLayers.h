#pragma once

// Prism layers grown from the body's wall: the first cell height that puts the first point at
// y+ about 1, and a geometric growth and count that cover the turbulent boundary layer.

#include "core/geometry/TriangleMesh.h"

#include <string>

namespace brisvane {

struct WallLayers {
    /// Height of the first layer in metres; negative when the body's facets face inward, so
    /// that the layers still grow into the fluid.
    double firstHeight = 0;
    /// Ratio of each layer's height to the one below it.
    double growth = 1;
    /// 0: no layers, the volume mesh starts at the wall.
    int count = 0;

    /// The sum of the layers' heights, positive.
    double thickness() const;

    friend bool operator==(const WallLayers&, const WallLayers&) = default;
};

namespace WallLayerSizing {

/// Dynamic viscosity of air in Pa·s, the constant the solver templates state.
inline constexpr double airViscosity = 1.7894e-5;
/// The growth the layers start from and the most they are allowed.
inline constexpr double gentlestGrowth = 1.2;
inline constexpr double steepestGrowth = 1.3;
/// The count the growth is chosen for: more layers cost more cells than the wall's resolution
/// gains.
inline constexpr int usualLayers = 30;
/// At the steepest growth the count passes `usualLayers` until the layers reach the boundary
/// layer: on a 50 m sphere at 50 m/s, 30 layers covered a fifth of it and the drag came out 20 %
/// under that with 34. A 2 km sphere at 50 m/s takes 47.
inline constexpr int mostLayers = 50;
/// Edges whose facets turn by more than this (a wedge under 60°, such as a sharp trailing edge)
/// fold the layers over themselves.
inline constexpr float sharpestEdgeDegrees = 120.0f;

/// Layers for a body of streamwise `length` (m) in a free stream of `speed` (m/s), `density`
/// (kg/m³) and `viscosity` (Pa·s). The first height puts y+ at 1 under the flat-plate skin
/// friction at the body's Reynolds number (Cf = 0.026 Re^-1/7); the layers together reach
/// the turbulent boundary layer's thickness at the body's end (0.37 L Re^-1/5), or
/// `thicknessCap` when that is less, but never pass `thicknessCap`: where the layer that would
/// reach it passes the cap, the layers stop below it. The growth is the gentlest from 1.2 to
/// 1.3 in steps of 0.01 that needs at most `usualLayers`; at 1.3 the count is what reaches the
/// thickness, up to `mostLayers`. Any input that is not finite and positive, or a Reynolds
/// number under 1, gives no layers.
WallLayers forFlow(double speed, double density, double viscosity, double length,
                   double thicknessCap);

/// Why gmsh's normal extrusion cannot grow layers on this body, or empty when it can: edges
/// sharper than `sharpestEdgeDegrees`. A body whose facets enclose a negative volume gets
/// layers with a negative first height instead (see `WallLayers::firstHeight`).
std::string refusal(const TriangleMesh& body);

} // namespace WallLayerSizing
} // namespace brisvane
