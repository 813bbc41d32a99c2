#pragma once

#include <string>

namespace brisvane::solver::test {

/// Geometric spacing: n intervals from a to b whose first has length first.
double growthRatio(double length, double first, int n);

/// A quadrilateral O-grid around a circular cylinder of diameter 1 at the origin, markers
/// "cylinder" and "farfield" (radius outer). The ray at angle 0 (the wake centre line) is a
/// grid line.
std::string cylinderOGridText(int around, int radial, double outer, double firstSpacing);

/// A quadrilateral O-grid around an ellipse of semi-axes a (along x) and b at the origin, its
/// leading edge at x = -a a grid point, each ray along the wall's normal with the same spacing
/// (first height firstSpacing, growing out to outer). Markers "body" and "farfield". Points
/// lie evenly in the ellipse's angle parameter, so a leading edge of radius b²/a turns by
/// 2 pi a / (b around) between two wall points.
std::string ellipseOGridText(int around, int radial, double a, double b, double outer,
                             double firstSpacing);

/// A quadrilateral O-grid around a body of height 1 with a blunt nose: a flat front at
/// x = -0.5 whose corners are rounded with `radius`, `perCorner` wall points over each
/// corner's quarter turn, flat sides to x = 0 and an elliptic tail to x = 3; wall points
/// flatSpacing apart on the flats. Each wall point's ray follows the mean of its two wall
/// segments' normals, as a layer extrusion does (first height firstSpacing, growing out to
/// outer). Markers "body" and "farfield".
std::string roundedNoseOGridText(int perCorner, double flatSpacing, int radial, double radius,
                                 double outer, double firstSpacing);

/// A flat plate from x = 0 to x = 1 on y = 0, clustered at the wall and the leading edge, in a
/// box from x = -0.5 to 2 and y = 0 to height. Markers: "plate" (wall), "symmetry" (y = 0
/// ahead of and behind the plate), "farfield" (the other three sides).
std::string flatPlateText(int alongPlate, int ahead, int behind, int normal, double height,
                          double firstWall, double firstLeading);

/// The turbulent zero-pressure-gradient plate: a plate from x = 0 to 2 on y = 0 in a box from
/// x = -1/3 to 2 and y = 0 to 1, quads clustered at the wall (first height firstWall) and at
/// the leading edge (first width firstLeading on either side). Markers: "plate" (wall),
/// "symmetry" (y = 0 ahead of the plate), "farfield" (inflow, top and outflow).
std::string turbulentFlatPlateText(int ahead, int alongPlate, int normal, double firstWall,
                                   double firstLeading);

} // namespace brisvane::solver::test
