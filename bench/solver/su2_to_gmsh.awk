# An SU2 mesh (as the application's gmsh writes it) in gmsh's format 2, for gmshToFoam: the same
# points and cells in the same order, each marker a physical surface of its own name, the cells
# the physical volume "fluid". SU2 orders a prism's nodes as VTK does, its first triangle facing
# away from the second; gmsh's faces it (gmshToFoam would invert each prism, with a warning).
#   awk -f su2_to_gmsh.awk mesh.su2 > mesh.msh
BEGIN {
  # SU2 (VTK) element type -> gmsh element type
  type[3] = 1; type[5] = 2; type[9] = 3; type[10] = 4; type[12] = 5; type[13] = 6; type[14] = 7
  nodes[3] = 2; nodes[5] = 3; nodes[9] = 4; nodes[10] = 4; nodes[12] = 8; nodes[13] = 6; nodes[14] = 5
}
function count(line) { sub(/^[A-Z_]+= */, "", line); split(line, f, " "); return f[1] + 0 }
function element(line, physical, w, n, i, s) {
  n = split(line, w, " ")
  if (!(w[1] in type)) { print "unknown SU2 element type " w[1] > "/dev/stderr"; exit 1 }
  s = ++elements " " type[w[1]] " 2 " physical " " physical
  if (w[1] == 13) { i = w[3]; w[3] = w[4]; w[4] = i; i = w[6]; w[6] = w[7]; w[7] = i }
  for (i = 2; i < 2 + nodes[w[1]]; i++) s = s " " w[i] + 1
  out[elements] = s
}
/^NELEM=/ && marker == 0 { cells = count($0); section = "cells"; next }
/^NPOIN=/ { points = count($0); section = "points"; next }
/^MARKER_TAG=/ { sub(/^MARKER_TAG= */, ""); gsub(/[ \t\r]/, ""); names[++marker] = $0; next }
/^MARKER_ELEMS=/ { section = "marker"; next }
/^[A-Z_]+=/ { section = ""; next }
section == "cells" && NF > 1 { cell[++ncell] = $0; next }
section == "points" && NF >= 3 { point[++npoint] = npoint " " $1 " " $2 " " $3; next }
section == "marker" && NF > 1 { element($0, marker); next }
END {
  if (npoint != points || ncell != cells) {
    printf "SU2 mesh cut short: %d of %d points, %d of %d cells\n", npoint, points, ncell, cells > "/dev/stderr"
    exit 1
  }
  for (i = 1; i <= ncell; i++) element(cell[i], marker + 1)
  print "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$PhysicalNames"
  print marker + 1
  for (m = 1; m <= marker; m++) printf "2 %d \"%s\"\n", m, names[m]
  printf "3 %d \"fluid\"\n$EndPhysicalNames\n$Nodes\n%d\n", marker + 1, npoint
  for (i = 1; i <= npoint; i++) print point[i]
  printf "$EndNodes\n$Elements\n%d\n", elements
  for (i = 1; i <= elements; i++) print out[i]
  print "$EndElements"
}
