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
# Works on any gmsh mesh with the markers "body" and "farfield" (format 2, or the SU2 mesh of an
# application run); NU (the kinematic viscosity at unit speed, 1e-6 by default: Re 1 million per
# unit length) and AREF (the reference area, the unit sphere's by default) in the environment set
# up another body, and ALPHA (degrees, 0 by default) tilts the free stream up in the x-z plane,
# drag along it and lift square to it, for a wing. MODEL=kOmegaSST runs Menter's SST instead
# (OpenFOAM's 2003 form) from the bundled solver's default free stream: intensity 5 %, eddy
# viscosity 10 nu; k zero and omega from the first cell's height on the wall.
# The application's meshes need ROBUST=1: their last prism layer meets tetrahedra 50-200 times its
# volume (face interpolation weights down to 0.02), and there SIMPLEC at 0.7 relaxation diverges
# within ten iterations from any start, laminar too; the pressure solve then takes hundreds of
# GAMG cycles (minutes per iteration). ROBUST=1 relaxes velocity 0.3 and nu_tilde 0.5, corrects
# non-orthogonality twice and limits it to a third, limits every gradient, and starts with
# first-order upwind velocity for UPWIND_START iterations (200 by default) before the
# linear-upwind velocity takes over in the same run. Relaxation and start change the path only,
# not the converged answer; the limits change it slightly.
# Its figures hang on the machine's load: at load 35 on 8 cores three processes wait at each of
# an iteration's many reductions for whichever is not running, and an iteration took 13 times its
# processor time (serially about 5 times); the cost lines give both.
#   run_openfoam_rans.sh <work folder> <mesh (.msh or .su2)> <processes> <iterations> [window]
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
robust="${ROBUST:-0}"
upwind_start="${UPWIND_START:-200}"
if [ "$robust" = 1 ]; then
  grad_default="cellLimited Gauss linear 1" non_orthogonal="limited corrected 0.333" correctors=2
  relax="U 0.3; nuTilda 0.5; k 0.5; omega 0.5;" velocity="upwind"
else
  grad_default="Gauss linear" non_orthogonal="limited corrected 0.5" correctors=1
  relax="U 0.7; nuTilda 0.7; k 0.7; omega 0.7;" velocity="linearUpwind grad(U)"
fi
source "$here/openfoam_case.sh"
source "$here/drag_settling.sh"
case="$work/openfoam-rans-$processes"

# The sum over simpleFoam's processes of each one's peak resident memory (KiB), polled while
# the run lasts (the peak comes at start-up, long before the end).
peak_memory() { # pid of the run
  local p now
  declare -A peak
  while kill -0 "$1" 2> /dev/null; do
    for p in $(pgrep -x simpleFoam); do
      [ "$(readlink "/proc/$p/cwd" 2> /dev/null)" = "$case" ] || continue
      now=$(awk '/^VmHWM:/ {print $2}' "/proc/$p/status" 2> /dev/null || true)
      [ -z "$now" ] || peak[$p]=$now
    done
    sleep 0.5
  done
  echo "${peak[@]:-0}" | awk '{ for (i = 1; i <= NF; i++) s += $i; print s + 0 }'
}
rm -rf "$case"
mkdir -p "$case/system" "$case/constant" "$case/0"
cd "$case"
case="$PWD"

{ header dictionary controlDict; cat <<DICT
application simpleFoam;
startFrom startTime; startTime 0; stopAt endTime; endTime $iterations; deltaT 1;
writeControl timeStep; writeInterval 100000; writeFormat ascii; writePrecision 8;
runTimeModifiable $([ "$robust" = 1 ] && echo true || echo false);
functions
{
    forces
    {
        type forceCoeffs; libs ("libforces.so"); writeControl timeStep; writeInterval 1;
        patches (body); rho rhoInf; rhoInf 1; CofR (0 0 0);
        liftDir $lift_direction; dragDir $drag_direction; pitchAxis (0 1 0);
        magUInf 1; lRef 1; Aref $aref;
    }
}
DICT
} > system/controlDict
schemes() { # velocity's convection scheme
  header dictionary fvSchemes; cat <<DICT
ddtSchemes { default steadyState; }
gradSchemes { default $grad_default; grad(U) cellLimited<Venkatakrishnan> Gauss linear 1; }
divSchemes
{
    default none;
    div(phi,U) bounded Gauss $1;
    div(phi,nuTilda) bounded Gauss upwind;
    div(phi,k) bounded Gauss upwind;
    div(phi,omega) bounded Gauss upwind;
    div((nuEff*dev2(T(grad(U))))) Gauss linear;
}
laplacianSchemes { default Gauss linear $non_orthogonal; }
interpolationSchemes { default linear; }
snGradSchemes { default $non_orthogonal; }
wallDist { method meshWave; }
DICT
}
schemes "$velocity" > system/fvSchemes
# OpenFOAM re-reads a dictionary only when its time stamp lies more than fileModificationSkew
# (10 s) after the one it read: a small case that reaches UPWIND_START within seconds would keep
# first-order velocity to the end without a word. Dated a minute back, any rewrite is seen.
touch -d "-1 minute" system/fvSchemes
{ header dictionary fvSolution; cat <<DICT
solvers
{
    p { solver GAMG; smoother GaussSeidel; tolerance 1e-8; relTol 0.01; }
    "(U|nuTilda|k|omega)" { solver smoothSolver; smoother symGaussSeidel; tolerance 1e-10; relTol 0.1; }
}
SIMPLE
{
    nNonOrthogonalCorrectors $correctors; consistent yes;
    residualControl { p 1e-9; U 1e-10; nuTilda 1e-10; k 1e-10; omega 1e-10; }
}
relaxationFactors { equations { $relax } }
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
  /usr/bin/time -f "%U %S" -o cpu.txt mpirun --allow-run-as-root --oversubscribe --bind-to none --mca mpi_yield_when_idle 1 \
      -np "$processes" simpleFoam -parallel > run.log 2>&1 &
else
  start=$EPOCHREALTIME
  /usr/bin/time -f "%U %S" -o cpu.txt simpleFoam > run.log 2>&1 &
fi
pid=$!
coefficients=postProcessing/forces/0/coefficient.dat
peak_memory "$pid" > rss.txt &
if [ "$robust" = 1 ]; then # second-order velocity once the start has settled (re-read in the run)
  (while kill -0 "$pid" 2> /dev/null &&
      [ "$(grep -vc '^#' "$coefficients" 2> /dev/null || echo 0)" -lt "$upwind_start" ]; do
     sleep 1
   done
   schemes "linearUpwind grad(U)" > system/fvSchemes.new && mv system/fvSchemes.new system/fvSchemes) &
fi
watch_rows "$pid" "$start" "$coefficients" > rows.txt
wait "$pid" || { echo "OpenFOAM run failed: $(tail -n 5 run.log)"; exit 1; }
end=$EPOCHREALTIME
wait
awk '/^#/ { for (i = 2; i <= NF; i++) if ($i == "Cd") column = i - 1; next } { print $column }' \
    "$coefficients" > drag.txt
capped=$(($(wc -l < drag.txt) >= iterations))
echo "simpleFoam $processes process(es): $(settling rows.txt drag.txt "$window" "$capped");" \
    "whole run $(echo "$start $end" | awk '{printf "%.1f", $2 - $1}') s"
# Cost as ours is quoted: the whole run over mesh points and iterations, peak memory per point
# (all processes together); per cell too, OpenFOAM's unknowns.
cells=$(awk '/^ *cells:/ {print $2; exit}' checkMesh.log 2> /dev/null || true)
points=$(awk '/^ *points:/ {print $2; exit}' checkMesh.log 2> /dev/null || true)
[ -n "$cells" ] && awk -v cells="$cells" -v points="$points" -v rows="$(wc -l < drag.txt)" \
    -v s="$(echo "$start $end" | awk '{print $2 - $1}')" -v rss="$(tail -n 1 rss.txt)" \
    -v cpu="$(tail -n 1 cpu.txt | awk '{print $1 + $2}')" \
    'BEGIN { printf "  %.2f us per point and iteration (processor time %.2f us)," \
                    " peak memory %.2f KiB per point (per cell %.2f us, %.2f KiB;" \
                    " %d points, %d cells)\n", 1e6 * s / (points * rows),
                    1e6 * cpu / (points * rows), rss / points, 1e6 * s / (cells * rows),
                    rss / cells, points, cells }'
# The last iteration's drag split and its first pressure solve's initial residual.
awk '/^ *Cd *:/ { parts = $0 } /^Time =/ { first = 1 } /Solving for p,/ && first { p = $8; first = 0 }
    END { sub(/^[^(]*/, "", parts); gsub(/[ \t]+/, " ", parts); sub(/,$/, "", p)
          print "  final CD " parts ", p initial residual " p }' run.log
