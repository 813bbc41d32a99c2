// Brisvane: volume mesh of the space between a body (STL, solver frame, Z up) and a box-shaped
// far field, for an external-aerodynamics flow solve. Filled in by the application.
//
// The STL's own triangles are only a description of the shape: coarse facets are long and thin,
// fine ones are tiny, and meshing the volume straight from either gives slivers or a slow, huge
// mesh. So the surface is split into patches at sharp edges, each patch is given a
// parametrization, and the whole body surface is meshed anew at sizes set by its curvature and
// its sharp edges; then the volume. Bodies this cannot do get a second run on their own facets.
//
// For a turbulent wall, layers of prisms are grown from the remeshed surface along its normals:
// the first one thin enough for the wall's shear, each next one a little thicker, together about
// as thick as the boundary layer. The tetrahedra fill the rest out to the far field.
//
// 1. options  2. the body's surface  3. cell sizes  4. the near-wall layers  5. the far-field box
// and the volume  6. the surface mesh  7. the volume mesh (by gmsh's -3)

// STL corners that differ by float rounding alone are one point (relative to the model's size).
Geometry.Tolerance = 1e-6;
Mesh.StlRemoveDuplicateTriangles = 1;
Mesh.MeshSizeExtendFromBoundary = 0;
Mesh.MeshSizeFromPoints = 0;
Mesh.MeshSizeFromCurvature = 0;
// Facets meeting at a sharp edge (a cone's tip, a thin trailing edge) are not overlaps.
Mesh.AngleToleranceFacetOverlap = 0.01;
// The sizes along a curve are integrated to a thousandth: gmsh's usual billionth, on sizes
// read from a grid, costs seconds of 1-D meshing for the same points.
Mesh.LcIntegrationPrecision = 1e-3;
// Patches of at most this many facets. gmsh flattens each patch onto a disk, and a long one (a
// wing's skin from root to tip) is squeezed there so hard that its surface mesher fails and
// falls back to its slowest method, for many seconds per patch, often leaving folded triangles.
Mesh.ReparamMaxTriangles = {{PATCH_FACETS}};

Merge "{{STL_FILENAME}}";

// Patches split at edges sharper than 40 degrees, cut further until each can be flattened.
ClassifySurfaces{40 * Pi / 180, 1, 1, Pi};
CreateGeometry;

body[] = Surface{:};
bb[] = BoundingBox Surface{body[]};
// The body's sharp edges (trailing edges, tips, rims) as the application finds them on the
// facets, as lines: the patches' other borders are only cuts for the flattening, and cells
// along them would be wasted. A surface remeshed for near-wall layers keeps them all: without
// their cells, the sample wing's layers run into each other where its tip meets the leading
// edge.
// The patches' borders are long curves, sampled closely; the sharp edges come in short pieces.
If ({{LAYER_COUNT}} > 0)
  bodyEdges[] = Curve{:};
  edgeSamples = 200;
Else
  Include "body_edges.geo";
  edgeSamples = 4;
EndIf

// A hole would let the volume mesh leak into the body: refuse it with a message.
openEdges[] = CombinedBoundary{ Surface{body[]}; };
If (#openEdges[] > 0)
  Error("The body surface is not closed (%g open boundary curves)", #openEdges[]);
  Exit;
EndIf

lcMin = {{LC_MIN}};
lcMax = {{LC_MAX}};
x0 = {{XMIN}}; x1 = {{XMAX}};
y0 = {{YMIN}}; y1 = {{YMAX}};
z0 = {{ZMIN}}; z1 = {{ZMAX}};

// Cell size: lcMin on the body, half that along its sharp edges (trailing edges, tips), growing
// gently to lcMax far away, with a finer block around the body and along its wake.
Macro CellSizes
Field[1] = Distance;
Field[1].FacesList = {body[]};
Field[1].NNodesByEdge = 20;
Field[2] = Threshold;
Field[2].IField = 1;
Field[2].LcMin = lcMin;
Field[2].LcMax = lcMax;
Field[2].DistMin = 0;
Field[2].DistMax = 10 * lcMax;

Field[3] = Distance;
Field[3].EdgesList = {bodyEdges[]};
Field[3].NNodesByEdge = edgeSamples;
Field[4] = Threshold;
Field[4].IField = 3;
Field[4].LcMin = 0.5 * lcMin;
Field[4].LcMax = lcMax;
Field[4].DistMin = 0.5 * lcMin;
Field[4].DistMax = 10 * lcMax;

Field[5] = Box;
Field[5].VIn = 2 * lcMin;
Field[5].VOut = lcMax;
Field[5].XMin = bb[0] - 0.2 * lcMax; Field[5].XMax = bb[3] + 0.2 * lcMax;
Field[5].YMin = bb[1] - 0.2 * lcMax; Field[5].YMax = bb[4] + 0.2 * lcMax;
Field[5].ZMin = bb[2] - 0.2 * lcMax; Field[5].ZMax = bb[5] + 0.2 * lcMax;
Field[5].Thickness = 2 * lcMax;

Field[6] = Box;
Field[6].VIn = 4 * lcMin;
Field[6].VOut = lcMax;
Field[6].XMin = bb[0]; Field[6].XMax = bb[3] + 3 * lcMax;
Field[6].YMin = bb[1] - 0.3 * lcMax; Field[6].YMax = bb[4] + 0.3 * lcMax;
Field[6].ZMin = bb[2] - 0.3 * lcMax; Field[6].ZMax = bb[5] + 0.3 * lcMax;
Field[6].Thickness = 2 * lcMax;

// Finer where the body curves (a leading edge, a rounded rim): the application measures the
// curvature on the body's facets and spreads the sizes it asks for on a grid around the body,
// growing away from it. The grid costs the mesher one lookup per point, where gmsh's own
// curvature sizing spreads a sharp corner's curvature over whole flat faces and is slow.
Field[8] = Structured;
Field[8].FileName = "body_sizes.grid";
Field[8].TextFormat = 0;
Field[8].SetOutsideValue = 1;
Field[8].OutsideValue = lcMax;
// Around the finest parts alone, a second grid of closer nodes: a thin leading edge is narrower
// than the first grid's spacing.
Field[9] = Structured;
Field[9].FileName = "body_sizes_fine.grid";
Field[9].TextFormat = 0;
Field[9].SetOutsideValue = 1;
Field[9].OutsideValue = lcMax;

Field[7] = Min;
If (#bodyEdges[] > 0)
  Field[7].FieldsList = {2, 4, 5, 6, 8, 9};
Else
  Field[7].FieldsList = {2, 5, 6, 8, 9};
EndIf
Background Field = 7;
Return
Call CellSizes;

// The curvature asks for down to a hundredth of lcMin: a thin section's leading edge.
Mesh.MeshSizeMin = lcMin / 100;
Mesh.MeshSizeMax = lcMax;

Mesh.Algorithm = 6;      // Frontal-Delaunay surfaces
Mesh.Algorithm3D = 10;   // HXT: fast and robust boundary recovery
// On one thread, gmsh's default. HXT on four (General.NumThreads, 1-D and 2-D kept on one: on
// more they misread the size grids) took the fine sharp wing's volume from 8 s to 5 s, but left
// holes in it, elsewhere each run: a small sphere's mesh had faces on no marker every time.
Mesh.Optimize = 1;
Mesh.ElementOrder = 1;

// Near-wall layers: their count (0 for none), the first one's height (negative when the
// body's facets face inward, so that they still grow into the fluid) and the growth.
layers = {{LAYER_COUNT}};
first = {{LAYER_FIRST}};
growth = {{LAYER_GROWTH}};
wall[] = body[];
prisms[] = {};
If (layers > 0)
  // gmsh extrudes each patch on its own and takes two patches with the same rim (the halves
  // of a sphere) for one. So the remeshed surface is read back as a single patch first.
  Mesh 2;
  Mesh.Binary = 1;
  Save "body_surface.stl";
  Delete Model;
  Merge "body_surface.stl";
  ClassifySurfaces{Pi, 0, 0, Pi};
  body[] = Surface{:};
  bodyEdges[] = {};
  Call CellSizes;
  // Layer points closer than the tolerance would be merged into flat prisms.
  Geometry.Tolerance = 1e-3 * Fabs(first) / Sqrt((x1 - x0)^2 + (y1 - y0)^2 + (z1 - z0)^2);

  height = 0;
  step = first;
  For i In {1:layers}
    counts[i - 1] = 1;
    height += step;
    heights[i - 1] = height;
    step *= growth;
  EndFor
  Geometry.ExtrudeReturnLateralEntities = 0;
  shell[] = Extrude { Surface{body[]}; Layers{counts[], heights[]}; Recombine; };
  wall[] = {};
  For i In {0:#body[] - 1}
    wall[] += shell[2 * i];
    prisms[] += shell[2 * i + 1];
  EndFor
EndIf

// Far-field box, with tags well clear of the body's entities.
p = 1000001;
Point(p) = {x0, y0, z0}; Point(p + 1) = {x1, y0, z0};
Point(p + 2) = {x1, y1, z0}; Point(p + 3) = {x0, y1, z0};
Point(p + 4) = {x0, y0, z1}; Point(p + 5) = {x1, y0, z1};
Point(p + 6) = {x1, y1, z1}; Point(p + 7) = {x0, y1, z1};
l = 1000001;
Line(l) = {p, p + 1}; Line(l + 1) = {p + 1, p + 2};
Line(l + 2) = {p + 2, p + 3}; Line(l + 3) = {p + 3, p};
Line(l + 4) = {p + 4, p + 5}; Line(l + 5) = {p + 5, p + 6};
Line(l + 6) = {p + 6, p + 7}; Line(l + 7) = {p + 7, p + 4};
Line(l + 8) = {p, p + 4}; Line(l + 9) = {p + 1, p + 5};
Line(l + 10) = {p + 2, p + 6}; Line(l + 11) = {p + 3, p + 7};
c = 1000001;
Curve Loop(c) = {l, l + 1, l + 2, l + 3};
Curve Loop(c + 1) = {l + 4, l + 5, l + 6, l + 7};
Curve Loop(c + 2) = {l, l + 9, -(l + 4), -(l + 8)};
Curve Loop(c + 3) = {l + 1, l + 10, -(l + 5), -(l + 9)};
Curve Loop(c + 4) = {l + 2, l + 11, -(l + 6), -(l + 10)};
Curve Loop(c + 5) = {l + 3, l + 8, -(l + 7), -(l + 11)};
s = 1000001;
Plane Surface(s) = {c};
Plane Surface(s + 1) = {c + 1};
Plane Surface(s + 2) = {c + 2};
Plane Surface(s + 3) = {c + 3};
Plane Surface(s + 4) = {c + 4};
Plane Surface(s + 5) = {c + 5};
farfield[] = {s, s + 1, s + 2, s + 3, s + 4, s + 5};

Surface Loop(1000001) = farfield[];
Surface Loop(1000002) = wall[];
Volume(1000001) = {1000001, 1000002};

// The solver configurations refer to these names.
Physical Surface("body") = body[];
Physical Surface("farfield") = farfield[];
Physical Volume("fluid") = {1000001, prisms[]};

// The surfaces first: the box's, and the body's unless the layers have meshed it already.
Mesh 2;

// The volume grows from the surface's sizes.
Mesh.MeshSizeExtendFromBoundary = 1;
