#pragma once

#include "core/geometry/TriangleMesh.h"

#include <functional>

namespace brisvane::test {

/// Closed test bodies in the application frame (Y up), built from parametric surfaces.

/// A UV sphere; `segments` around, half as many from pole to pole.
TriangleMesh sphere(float radius, int segments);
/// |x/a|^8 + |y/b|^8 + |z/c|^8 = 1: a box with rounded edges.
TriangleMesh roundedBox(Vec3f halfExtent, int segments);
/// A straight wing along Z (the application's span direction), chord along X, with a NACA
/// four-digit section: a sharp, slightly blunt trailing edge and flat tips.
TriangleMesh nacaWing(float chord, float span, int chordPoints, int spanPoints);
/// The same with a section of the given thickness ratio whose trailing edge is sharp: upper and
/// lower sides meet in one line.
TriangleMesh sharpWing(float chord, float span, float thicknessRatio, int chordPoints,
                       int spanPoints);
/// A NACA 0012 wing by the section's original definition, open at the trailing edge: a flat
/// base square to the chord, 0.25 % of the chord high, closes it, so that no edge is sharp.
TriangleMesh bluntWing(float chord, float span, int chordPoints, int spanPoints);
/// A NACA 0012 wing whose trailing edge is a circle of `radius` (m), in 16 pieces, touching both
/// sides of the section that closes sharp.
TriangleMesh roundedWing(float chord, float span, float radius, int chordPoints, int spanPoints);
/// A cone along Y standing on the XZ plane: `segments` facets around its side and its base each.
TriangleMesh cone(float radius, float height, int segments);
/// An axis-aligned box of 12 facets.
TriangleMesh box(Vec3f min, Vec3f max);

/// The same surface with its last `count` facets removed.
TriangleMesh withoutLastFacets(const TriangleMesh& mesh, std::size_t count);
/// Two meshes as one facet list (they may intersect).
TriangleMesh merged(const TriangleMesh& a, const TriangleMesh& b);
/// Every position moved by `offset`.
TriangleMesh translated(const TriangleMesh& mesh, Vec3f offset);
/// The facets whose three corners `pick` accepts wound the other way round (their normals
/// kept, as a careless exporter leaves them).
TriangleMesh turnedWhere(const TriangleMesh& mesh, const std::function<bool(Vec3f)>& pick);

} // namespace brisvane::test
