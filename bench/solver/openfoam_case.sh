# What both OpenFOAM peer scripts need, sourced by them: the environment Debian's package
# wants (its etc/bashrc fails), dictionary headers, the sphere's free-stream velocity and
# pressure fields, and the import of a gmsh mesh (format 2, or SU2 as the application writes it)
# with the body made a wall.
export LC_ALL=C WM_PROJECT=OpenFOAM WM_PROJECT_VERSION=1912 WM_PROJECT_DIR=/usr/share/openfoam \
    FOAM_ETC=/usr/share/openfoam/etc

# The free stream's direction: ALPHA degrees (0 by default) up from x in the x-z plane, and
# drag along it, lift square to it in that plane, as the bundled solver takes them.
alpha="${ALPHA:-0}"
drag_direction=$(awk -v a="$alpha" 'BEGIN { r = a * atan2(0, -1) / 180; printf "(%.15g 0 %.15g)", cos(r), sin(r) }')
lift_direction=$(awk -v a="$alpha" 'BEGIN { r = a * atan2(0, -1) / 180; printf "(%.15g 0 %.15g)", -sin(r), cos(r) }')

header() { printf 'FoamFile { version 2.0; format ascii; class %s; object %s; }\n' "$1" "$2"; }

# 0/U and 0/p: unit free stream along the drag direction, no slip on the body.
write_free_stream_fields() {
  { header volVectorField U; cat <<DICT
dimensions [0 1 -1 0 0 0 0];
internalField uniform $drag_direction;
boundaryField
{
    farfield { type freestreamVelocity; freestreamValue uniform $drag_direction; }
    body { type noSlip; }
}
DICT
  } > 0/U
  { header volScalarField p; cat <<'DICT'
dimensions [0 2 -2 0 0 0 0];
internalField uniform 0;
boundaryField
{
    farfield { type freestreamPressure; freestreamValue uniform 0; }
    body { type zeroGradient; }
}
DICT
  } > 0/p
}

import_gmsh_mesh() { # mesh file (.msh, or .su2)
  local mesh="$1"
  if [ "${mesh%.su2}" != "$mesh" ]; then
    awk -f "$(dirname "${BASH_SOURCE[0]}")/su2_to_gmsh.awk" "$1" > mesh.msh
    mesh=mesh.msh
  fi
  gmshToFoam "$mesh" > gmshToFoam.log 2>&1
  sed -i '/^ *body/,/}/ s/type *patch;/type wall;/' constant/polyMesh/boundary
  checkMesh > checkMesh.log 2>&1 || true
  echo "OpenFOAM mesh: $(awk '/^ *cells:/ {c = $2} /^ *points:/ {p = $2} END {print c " cells, " p " points"}' checkMesh.log)"
}
