#!/usr/bin/env bash
# Turbulent side by side: the bundled solver (INC_RANS, Spalart-Allmaras without ft2) and
# OpenFOAM's simpleFoam (run_openfoam_rans.sh) with Spalart-Allmaras on the same gmsh sphere at
# Re 1 million, free-stream nu_tilde 3 nu, by default on sphere_layers.geo (a prism layer with
# y+ about 1, which a model without wall function needs; the plain tetrahedral sphere.geo can
# be added). Ours runs once per setting and thread count; by default with the 3-D template's
# numerics (the smooth VAN_ALBADA_EDGE limiter on face values from equally weighted gradients,
# CFL up to 1000), and with the limiter held to CFL 50 on the weighted gradients, which stalls
# three orders up in the wall layer. Every run goes to the same iteration cap (ours stops earlier
# once its pressure residual reaches 1e-13). Each run also prints its cost per mesh point and
# iteration and its peak resident memory per mesh point (simpleFoam's processes together; per
# cell too, OpenFOAM's unknowns); give both codes the same count, e.g. "3". For each run
# drag_settling.sh prints the
# issue's figure (wall time from launch to the iteration from which the drag stays within
# 0.1 % of its final value) and, as both codes' drag may cycle rather than settle, the same for
# its running mean over `window` iterations with the cycle's size. The load average is printed
# around each run.
#   bench/solver/run_rans_benchmark.sh [build folder] [cap] [counts] [meshes] [window] [settings]
#   (defaults: build/release, 1500, "1 8", sphere_layers, 200,
#   "LEAST_SQUARES:1000 WEIGHTED_LEAST_SQUARES:50"; counts are the threads and processes to run,
#   settings our NUM_METHOD_GRAD_RECON:largest CFL pairs)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/release}" && pwd)"
cap="${2:-1500}"
counts="${3:-1 8}"
meshes="${4:-sphere_layers}"
window="${5:-200}"
settings="${6:-LEAST_SQUARES:1000 WEIGHTED_LEAST_SQUARES:50}"
solver="$build/root/libexec/brisvane/SU2_CFD"
gmsh="$build/root/libexec/brisvane/gmsh"
work="$(mktemp -d /tmp/brisvane-rans-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
source "$here/drag_settling.sh"

load() { cut -d' ' -f1-3 /proc/loadavg; }

config() { # reconstruction gradients, largest CFL number
  cat <<CFG
SOLVER= INC_RANS
KIND_TURB_MODEL= SA
FREESTREAM_NU_FACTOR= 3.0
INC_DENSITY_INIT= 1.0
INC_VELOCITY_INIT= ( 1.0, 0.0, 0.0 )
VISCOSITY_MODEL= CONSTANT_VISCOSITY
MU_CONSTANT= 1.0E-06
ITER= $cap
MESH_FILENAME= mesh.su2
REF_AREA= 0.785398163397
MARKER_HEATFLUX= ( body, 0.0 )
MARKER_FAR= ( farfield )
CONV_FIELD= RMS_PRESSURE
CONV_RESIDUAL_MINVAL= -13
SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE
NUM_METHOD_GRAD_RECON= $1
CFL_ADAPT_PARAM= ( 0.5, 1.5, 1.0, $2 )
CFG
}

ours() { # mesh folder, threads, reconstruction gradients, largest CFL number
  local run="$1/ours-$2-$3-$4" start end pid status=0 capped=0
  mkdir -p "$run" && cd "$run"
  ln -sf ../mesh.su2 mesh.su2
  config "$3" "$4" > run.cfg
  start=$EPOCHREALTIME
  OMP_NUM_THREADS=$2 /usr/bin/time -f "%M %U %S" -o rss.txt "$solver" run.cfg > run.log 2>&1 &
  pid=$!
  watch_rows "$pid" "$start" history.csv > rows.txt
  wait "$pid" || status=$?
  end=$EPOCHREALTIME
  [ "$status" = 0 ] || echo "ours failed (exit $status): $(tail -n 1 run.log)"
  grep -q '^Maximum number of iterations' run.log && capped=1
  awk -F, 'NR > 1 { print $7 }' history.csv > drag.txt
  echo "ours $2 thread(s), $3, CFL up to $4: $(settling rows.txt drag.txt "$window" "$capped");" \
      "whole run $(echo "$start $end" | awk '{printf "%.1f", $2 - $1}') s"
  # Cost: the whole run over points and iterations (start-up included), in wall time and in
  # processor time (less hostage to a loaded machine); peak memory per point.
  awk -v points="$(awk '/^NPOIN=/ {print $2}' mesh.su2)" -v rows="$(wc -l < drag.txt)" \
      -v s="$(echo "$start $end" | awk '{print $2 - $1}')" -v usage="$(tail -n 1 rss.txt)" \
      'BEGIN { split(usage, u, " ")
               printf "  %.2f us per point and iteration (processor time %.2f us),"            \
                      " peak memory %.2f KiB per point\n", 1e6 * s / (points * rows),
                      1e6 * (u[2] + u[3]) / (points * rows), u[1] / points }'
  awk -F, 'NR > 1 && (NR - 2) % 250 == 0 {
    printf "  iteration %d: rms[P] %.2f rms[U] %.2f rms[nu] %.2f CD %.5f CL %.4f\n",
           $1, $2, $3, $6, $7, $8 }' history.csv
}

echo "machine: $(nproc) cores, load average $(load)"
for geo in $meshes; do
  mkdir -p "$work/$geo"
  "$gmsh" -3 "$here/$geo.geo" -format su2 -o "$work/$geo/mesh.su2" > "$work/$geo/gmsh.log" 2>&1
  "$gmsh" -3 "$here/$geo.geo" -format msh2 -o "$work/$geo/mesh.msh" > "$work/$geo/gmsh2.log" 2>&1
  echo "$geo: $(awk '/^NPOIN=/ {print $2}' "$work/$geo/mesh.su2") points," \
      "$(awk '/^NELEM=/ {print $2}' "$work/$geo/mesh.su2") cells"
done
command -v simpleFoam > /dev/null 2>&1 || echo "(simpleFoam not on the PATH: no peer runs; scripts/setup --peers installs it)"
for count in $counts; do
  for geo in $meshes; do
    echo "== $geo, Re 1 million, SA, $count thread(s) / process(es), cap $cap iterations =="
    echo "   load $(load)"
    for setting in $settings; do
      ours "$work/$geo" "$count" "${setting%:*}" "${setting#*:}"
      echo "   load $(load)"
    done
    "$here/run_openfoam_rans.sh" "$work/$geo" "$work/$geo/mesh.msh" "$count" "$cap" "$window" ||
        echo "OpenFOAM run failed"
    echo "   load $(load)"
  done
done
