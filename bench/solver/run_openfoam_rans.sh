#!/usr/bin/env bash
# The turbulent peer: OpenFOAM's simpleFoam (Debian package openfoam, version 1912) with its
# Spalart-Allmaras model (no ft2 term, S~ clipped at 0.3 Omega) on a gmsh sphere mesh at
# Re 1 million: free-stream nu_tilde 3 nu, nu_tilde and nu_t zero on the wall (no wall
# function). Second-order linear-upwind velocity from a gradient under Venkatakrishnan's smooth
# limiter (with the min-max cell limit the drag cycles +-2.4 % instead of +-1.6 %), first-order
# upwind for nu_tilde (as the bundled solver), SIMPLEC with 0.7 relaxation, GAMG, one
# non-orthogonal correction and limited surface-normal gradients (the layered sphere's cells
# reach 68 degrees of non-orthogonality).
# The drag comes from the forceCoeffs function (pressure and viscous). Runs a fixed number of
# iterations on 1 process or on N (mpirun, the mesh split geometrically by decomposePar) and
# prints how the drag settles (drag_settling.sh: the issue's figure and the running mean's).
# Works on any gmsh mesh with the markers "body" and "farfield"; NU (the kinematic viscosity at
# unit speed, 1e-6 by default: Re 1 million per unit length) and AREF (the reference area, the
# unit sphere's by default) in the environment set up another body. MODEL=kOmegaSST runs Menter's
# SST instead (OpenFOAM's 2003 form) from the bundled solver's default free stream: intensity 5 %,
# eddy viscosity 10 nu; k zero and omega from the first cell's height on the wall.
#   run_openfoam_rans.sh <work folder> <mesh in gmsh format 2> <processes> <iterations> [window]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"
mesh="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
processes="$3"
iterations="$4"
window="${5:-200}"
nu="${NU:-1e-06}"
aref="${AREF:-0.785398163397}"
nutilda=$(awk -v nu="$nu" 'BEGIN { printf "%.9g", 3 * nu }')
model="${MODEL:-SpalartAllmaras}"
k=$(awk 'BEGIN { printf "%.9g", 1.5 * 0.05 * 0.05 }')
omega=$(awk -v nu="$nu" -v k="$k" 'BEGIN { printf "%.9g", k / (10 * nu) }')
source "$here/openfoam_case.sh"
source "$here/drag_settling.sh"
case="$work/openfoam-rans-$processes"
rm -rf "$case"
mkdir -p "$case/system" "$case/constant" "$case/0"
cd "$case"

{ header dictionary controlDict; cat <<DICT
application simpleFoam;
startFrom startTime; startTime 0; stopAt endTime; endTime $iterations; deltaT 1;
writeControl timeStep; writeInterval 100000; writeFormat ascii; writePrecision 8;
runTimeModifiable false;
functions
{
    forces
    {
        type forceCoeffs; libs ("libforces.so"); writeControl timeStep; writeInterval 1;
        patches (body); rho rhoInf; rhoInf 1; CofR (0 0 0);
        liftDir (0 0 1); dragDir (1 0 0); pitchAxis (0 1 0);
        magUInf 1; lRef 1; Aref $aref;
    }
}
DICT
} > system/controlDict
{ header dictionary fvSchemes; cat <<'DICT'
ddtSchemes { default steadyState; }
gradSchemes { default Gauss linear; grad(U) cellLimited<Venkatakrishnan> Gauss linear 1; }
divSchemes
{
    default none;
    div(phi,U) bounded Gauss linearUpwind grad(U);
    div(phi,nuTilda) bounded Gauss upwind;
    div(phi,k) bounded Gauss upwind;
    div(phi,omega) bounded Gauss upwind;
    div((nuEff*dev2(T(grad(U))))) Gauss linear;
}
laplacianSchemes { default Gauss linear limited corrected 0.5; }
interpolationSchemes { default linear; }
snGradSchemes { default limited corrected 0.5; }
wallDist { method meshWave; }
DICT
} > system/fvSchemes
{ header dictionary fvSolution; cat <<'DICT'
solvers
{
    p { solver GAMG; smoother GaussSeidel; tolerance 1e-8; relTol 0.01; }
    "(U|nuTilda|k|omega)" { solver smoothSolver; smoother symGaussSeidel; tolerance 1e-10; relTol 0.1; }
}
SIMPLE { nNonOrthogonalCorrectors 1; consistent yes; residualControl { p 1e-9; U 1e-10; nuTilda 1e-10; k 1e-10; omega 1e-10; } }
relaxationFactors { equations { U 0.7; nuTilda 0.7; k 0.7; omega 0.7; } }
DICT
} > system/fvSolution
# Debian's serial scotch and metis are stubs: split the cells geometrically instead.
case "$processes" in
  8) split="(2 2 2)" ;;
  4) split="(2 2 1)" ;;
  2) split="(2 1 1)" ;;
  *) split="($processes 1 1)" ;;
esac
{ header dictionary decomposeParDict; cat <<DICT
numberOfSubdomains $processes;
method hierarchical;
hierarchicalCoeffs { n $split; order xyz; }
DICT
} > system/decomposeParDict
{ header dictionary transportProperties; echo "transportModel Newtonian; nu $nu;"; } > constant/transportProperties
{ header dictionary turbulenceProperties; cat <<DICT
simulationType RAS;
RAS { RASModel $model; turbulence on; printCoeffs on; }
DICT
} > constant/turbulenceProperties
write_free_stream_fields
{ header volScalarField nuTilda; cat <<DICT
dimensions [0 2 -1 0 0 0 0];
internalField uniform $nutilda;
boundaryField
{
    farfield { type freestream; freestreamValue uniform $nutilda; }
    body { type fixedValue; value uniform 0; }
}
DICT
} > 0/nuTilda
{ header volScalarField k; cat <<DICT
dimensions [0 2 -2 0 0 0 0];
internalField uniform $k;
boundaryField
{
    farfield { type inletOutlet; inletValue uniform $k; value uniform $k; }
    body { type fixedValue; value uniform 0; }
}
DICT
} > 0/k
{ header volScalarField omega; cat <<DICT
dimensions [0 0 -1 0 0 0 0];
internalField uniform $omega;
boundaryField
{
    farfield { type inletOutlet; inletValue uniform $omega; value uniform $omega; }
    body { type omegaWallFunction; value uniform $omega; }
}
DICT
} > 0/omega
{ header volScalarField nut; cat <<'DICT'
dimensions [0 2 -1 0 0 0 0];
internalField uniform 0;
boundaryField
{
    farfield { type calculated; value uniform 0; }
    body { type nutLowReWallFunction; value uniform 0; }
}
DICT
} > 0/nut
import_gmsh_mesh "$mesh"

if [ "$processes" -gt 1 ]; then
  decomposePar -force > decomposePar.log 2>&1
  start=$EPOCHREALTIME
  mpirun --allow-run-as-root --oversubscribe --bind-to none --mca mpi_yield_when_idle 1 \
      -np "$processes" simpleFoam -parallel > run.log 2>&1 &
else
  start=$EPOCHREALTIME
  simpleFoam > run.log 2>&1 &
fi
pid=$!
coefficients=postProcessing/forces/0/coefficient.dat
watch_rows "$pid" "$start" "$coefficients" > rows.txt
wait "$pid" || { echo "OpenFOAM run failed: $(tail -n 5 run.log)"; exit 1; }
end=$EPOCHREALTIME
awk '/^#/ { for (i = 2; i <= NF; i++) if ($i == "Cd") column = i - 1; next } { print $column }' \
    "$coefficients" > drag.txt
capped=$(($(wc -l < drag.txt) >= iterations))
echo "simpleFoam $processes process(es): $(settling rows.txt drag.txt "$window" "$capped");" \
    "whole run $(echo "$start $end" | awk '{printf "%.1f", $2 - $1}') s"
cells=$(awk '/^ *cells:/ {print $2; exit}' checkMesh.log 2> /dev/null || true)
[ -n "$cells" ] && awk -v cells="$cells" -v rows="$(wc -l < drag.txt)" \
    -v s="$(echo "$start $end" | awk '{print $2 - $1}')" \
    'BEGIN { printf "  %.2f us per cell and iteration (%d cells)\n", 1e6 * s / (cells * rows), cells }'
# The last iteration's drag split and its first pressure solve's initial residual.
awk '/^ *Cd *:/ { parts = $0 } /^Time =/ { first = 1 } /Solving for p,/ && first { p = $8; first = 0 }
    END { sub(/^[^(]*/, "", parts); gsub(/[ \t]+/, " ", parts); sub(/,$/, "", p)
          print "  final CD " parts ", p initial residual " p }' run.log
