#!/usr/bin/env bash
# The peer: OpenFOAM's simpleFoam (Debian package openfoam, version 1912, from
# `scripts/setup --peers`) on the benchmark's sphere at Re 100, laminar, second-order
# linear-upwind, SIMPLEC, GAMG, one core. Prints the final drag coefficient, the iteration
# from which it stays within 0.1 % of it, and the wall time of a run that stops there.
#   run_openfoam.sh <work folder> <gmsh>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"
gmsh="$2"
source "$here/openfoam_case.sh"
case="$work/openfoam"
mkdir -p "$case/system" "$case/constant" "$case/0"
cd "$case"
"$gmsh" -3 "$here/sphere.geo" -format msh2 -o sphere.msh > gmsh.log 2>&1

controlDict() { # end time
  header dictionary controlDict
  cat <<DICT
application simpleFoam;
startFrom startTime; startTime 0; stopAt endTime; endTime $1; deltaT 1;
writeControl timeStep; writeInterval 100000; writeFormat ascii; writePrecision 8;
runTimeModifiable false;
functions
{
    forces
    {
        type forceCoeffs; libs ("libforces.so"); writeControl timeStep; writeInterval 1;
        patches (body); rho rhoInf; rhoInf 1; CofR (0 0 0);
        liftDir $lift_direction; dragDir $drag_direction; pitchAxis (0 1 0);
        magUInf 1; lRef 1; Aref 0.785398163397;
    }
}
DICT
}
controlDict 400 > system/controlDict
{ header dictionary fvSchemes; cat <<'DICT'
ddtSchemes { default steadyState; }
gradSchemes { default Gauss linear; }
divSchemes
{
    default none;
    div(phi,U) bounded Gauss linearUpwind grad(U);
    div((nuEff*dev2(T(grad(U))))) Gauss linear;
}
laplacianSchemes { default Gauss linear corrected; }
interpolationSchemes { default linear; }
snGradSchemes { default corrected; }
DICT
} > system/fvSchemes
{ header dictionary fvSolution; cat <<'DICT'
solvers
{
    p { solver GAMG; smoother GaussSeidel; tolerance 1e-8; relTol 0.01; }
    U { solver smoothSolver; smoother symGaussSeidel; tolerance 1e-9; relTol 0.1; }
}
SIMPLE { nNonOrthogonalCorrectors 0; consistent yes; residualControl { p 1e-7; U 1e-8; } }
relaxationFactors { equations { U 0.9; } }
DICT
} > system/fvSolution
{ header dictionary transportProperties; echo 'transportModel Newtonian; nu 0.01;'; } > constant/transportProperties
{ header dictionary turbulenceProperties; echo 'simulationType laminar;'; } > constant/turbulenceProperties
write_free_stream_fields
import_gmsh_mesh sphere.msh

simpleFoam > full.log 2>&1
coeffs=$(find postProcessing -name 'coefficient*.dat' -o -name 'forceCoeffs.dat' | head -1)
read -r row cd < <(awk '/^#/ { for (i = 2; i <= NF; i++) if ($i == "Cd") col = i - 1; next }
    { t[n] = $1; c[n] = $col; n++ }
    END { f = c[n - 1]; s = n - 1;
          for (i = n - 1; i >= 0; i--) { if (c[i] > f * 1.001 || c[i] < f * 0.999) break; s = i }
          print t[s], f }' "$coeffs")
echo "OpenFOAM: final Cd $cd after $(grep -c '^Time = ' full.log) iterations, settled within 0.1 % from iteration $row"
rm -rf postProcessing
controlDict "$row" > system/controlDict
t0=$(date +%s.%N); simpleFoam > settle.log 2>&1; t1=$(date +%s.%N)
echo "$t0 $t1" | awk '{printf "OpenFOAM 1 core: time to settled Cd %.2f s\n", $2 - $1}'
awk '/^ExecutionTime/ {e = $3} END {print "OpenFOAM CPU time of that run " e " s"}' settle.log
