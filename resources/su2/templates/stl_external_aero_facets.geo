// Brisvane: volume mesh of the space between a body (STL, solver frame, Z up) and a box-shaped
// far field, on the body's own facets. Filled in by the application.
//
// The second way, for bodies whose surface gmsh cannot remesh (a cone's tip, facets that cannot
// be split into patches that flatten): the STL's triangles, evened by the application to about
// the cells' sizes and with corners that differ by float rounding alone made one, are the
// body's boundary as they stand, and the cells grow from them.

Geometry.Tolerance = 1e-6;
Mesh.StlRemoveDuplicateTriangles = 1;
Mesh.MeshSizeFromPoints = 0;
Mesh.MeshSizeFromCurvature = 0;
Mesh.AngleToleranceFacetOverlap = 0.01;

Merge "{{STL_FILENAME}}";
Coherence Mesh;

body[] = Surface{:};
bb[] = BoundingBox Surface{body[]};

lcMin = {{LC_MIN}};
lcMax = {{LC_MAX}};
x0 = {{XMIN}}; x1 = {{XMAX}};
y0 = {{YMIN}}; y1 = {{YMAX}};
z0 = {{ZMIN}}; z1 = {{ZMAX}};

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
Surface Loop(1000002) = body[];
Volume(1) = {1000001, 1000002};

// The solver configurations refer to these names.
Physical Surface("body") = body[];
Physical Surface("farfield") = farfield[];
Physical Volume("fluid") = {1};

// Cell size: lcMin next to the body, growing gently to lcMax far away, finer around the body
// and along its wake.
Field[1] = Distance;
Field[1].FacesList = {body[]};
Field[2] = Threshold;
Field[2].IField = 1;
Field[2].LcMin = lcMin;
Field[2].LcMax = lcMax;
Field[2].DistMin = 0;
Field[2].DistMax = 10 * lcMax;

Field[3] = Box;
Field[3].VIn = 4 * lcMin;
Field[3].VOut = lcMax;
Field[3].XMin = bb[0]; Field[3].XMax = bb[3] + 3 * lcMax;
Field[3].YMin = bb[1] - 0.3 * lcMax; Field[3].YMax = bb[4] + 0.3 * lcMax;
Field[3].ZMin = bb[2] - 0.3 * lcMax; Field[3].ZMax = bb[5] + 0.3 * lcMax;
Field[3].Thickness = 2 * lcMax;

Field[4] = Min;
Field[4].FieldsList = {2, 3};
Background Field = 4;

Mesh.Algorithm = 6;      // Frontal-Delaunay for the box's faces
// gmsh's own Delaunay, single-threaded. On a CAD body's evened facets (27 000 facets evened to
// 54 000) HXT left cells flatter than 0.001 deg however it was set: its own improvement spent
// 43 s on them, and gmsh's optimiser after it left 49 cells under 0.1 deg (this leaves 4, the
// worst 0.07 deg, after 3 s of the optimiser).
Mesh.Algorithm3D = 1;
Mesh.Optimize = 1;
// gmsh's usual threshold: on the evened facets 0.6 leaves as flat a worst cell, and the cells
// it passes over cost a CAD body of 27 000 facets 3 s more.
Mesh.OptimizeThreshold = 0.3;
Mesh.ElementOrder = 1;

// The box's faces first, then the volume.
Mesh 2;
