#!/bin/bash
# Time of one implicit RANS iteration (flow and turbulence) per mesh point, on one thread and
# on several, on a gmsh mesh of the sphere case (sphere.geo; -clscale refines it: 0.4 gives
# 203,977 points).
#   bench/solver/rans_iteration_time.sh [build root] [clscale] [threads] [model] [rounds]
# threads: one count N (meaning 1 and N) or a list such as "1,2,4,8" (1 is added if missing).
# rounds (default 3): each round times every thread count once, in turn. On a shared or
# virtual machine a run can be slowed by a third as a whole (the one-thread time is seen
# bimodal), so one run's ratio means little: the best and the median of the rounds are given.
# Prints the mesh size, the seconds per iteration and the microseconds per point per iteration
# for each thread count and round with the machine's load at that moment, the parallel
# efficiency against one thread (of the best and of the median rounds), and the peak memory
# per point (resident set of the whole process); then the wall time of each phase of an
# iteration per thread count (in its best round), with its efficiency.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${1:-$here/../../build/release/root}" && pwd)
scale=${2:-1.0}
threads=${3:-8}
read -r -a threadCounts <<< "${threads//,/ }"
[ "${#threadCounts[@]}" -eq 1 ] && [ "${threadCounts[0]}" != 1 ] && threadCounts=(1 "${threadCounts[0]}")
[ "${threadCounts[0]}" != 1 ] && threadCounts=(1 "${threadCounts[@]}")
model=${4:-SA}
rounds=${5:-3}
solver="$root/libexec/brisvane/SU2_CFD"
gmsh="$root/libexec/brisvane/gmsh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$gmsh" -3 "$here/sphere.geo" -clscale "$scale" -format su2 -o mesh.su2 > gmsh.log 2>&1
points=$(awk '/^NPOIN=/{print $2; exit}' mesh.su2)

config() {
    cat <<CFG
SOLVER= INC_RANS
KIND_TURB_MODEL= $model
INC_DENSITY_INIT= 1.0
INC_VELOCITY_INIT= ( 1.0, 0.0, 0.0 )
VISCOSITY_MODEL= CONSTANT_VISCOSITY
MU_CONSTANT= 1.0E-06
ITER= $1
MESH_FILENAME= mesh.su2
REF_AREA= 0.785398
MARKER_HEATFLUX= ( body, 0.0 )
MARKER_FAR= ( farfield )
CONV_FIELD= RMS_PRESSURE
CONV_RESIDUAL_MINVAL= -20
CFG
}

# Seconds of a run of n iterations with t threads; peak memory (KiB) in the file "peak", the
# processor seconds (user + system) in the file "cpu", the solver's phase times in "phases".
run() {
    config "$1" > run.cfg
    local start end
    start=$(date +%s.%N)
    BRISVANE_SOLVER_PHASES=1 OMP_NUM_THREADS=$2 /usr/bin/time -f '%M %U %S' -o times \
        "$solver" run.cfg > out.log 2> phases.log
    grep '^phase ' phases.log > phases || true
    end=$(date +%s.%N)
    read -r peakKiB user system < times
    echo "$peakKiB" > peak
    echo "$user + $system" | bc -l > cpu
    echo "$end - $start" | bc -l
}

iterations=40
echo "mesh: $points points; model $model; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; ++r)); do
    for t in "${threadCounts[@]}"; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        short=$(run 5 "$t")
        shortCpu=$(cat cpu)
        mv phases "short.phases"
        long=$(run $((5 + iterations)) "$t")
        # Milliseconds per iteration of each phase: "name ms" lines.
        awk -v n="$iterations" 'NR == FNR { s[$2] = $3; next } { printf "%s %.3f\n", $2, 1000 * ($3 - s[$2]) / n }' \
            short.phases phases > "phases.$t.$r"
        # Krylov iterations per linear solve over the same iterations: the preconditioner's
        # parts (one per thread) weaken it, and each Krylov iteration streams the matrix about
        # twice.
        awk 'NR == FNR { c[$2] = $5; n[$2] = $6; next }
             $2 ~ /gmres$/ && $6 > n[$2] { printf " %s %.2f", $2, ($5 - c[$2]) / ($6 - n[$2]) }' \
            short.phases phases > "krylov.$t"
        seconds=$(echo "($long - $short) / $iterations" | bc -l)
        echo "$seconds $r" >> "rounds.$t"
        # Processor time per iteration: on a busy machine the wall time also counts the waits.
        cpuPerIteration=$(echo "($(cat cpu) - $shortCpu) / $iterations" | bc -l)
        printf 'round %d, %2d thread(s): %.3f s per iteration, %.2f us per point per iteration (processor time %.2f us), peak %d KiB (%.2f KiB per point), load %s -> %s\n' \
            "$r" "$t" "$seconds" "$(echo "$seconds * 1000000 / $points" | bc -l)" \
            "$(echo "$cpuPerIteration * 1000000 / $points" | bc -l)" \
            "$(cat peak)" "$(echo "$(cat peak) / $points" | bc -l)" "$load" \
            "$(cut -d' ' -f1 /proc/loadavg)"
    done
done
# Best and median round of each thread count (the median of an even count: the lower middle).
declare -A best median bestRound
for t in "${threadCounts[@]}"; do
    sort -g "rounds.$t" > "sorted.$t"
    read -r best[$t] bestRound[$t] < "sorted.$t"
    median[$t]=$(awk -v m=$(((rounds + 1) / 2)) 'NR == m { print $1 }' "sorted.$t")
    cp "phases.$t.${bestRound[$t]}" "phases.$t"
    printf '%2d thread(s): best %.2f, median %.2f, worst %.2f us per point per iteration\n' "$t" \
        "$(echo "${best[$t]} * 1000000 / $points" | bc -l)" \
        "$(echo "${median[$t]} * 1000000 / $points" | bc -l)" \
        "$(echo "$(tail -n 1 "sorted.$t" | cut -d' ' -f1) * 1000000 / $points" | bc -l)"
done
for t in "${threadCounts[@]}"; do
    [ "$t" = 1 ] && continue
    printf 'parallel efficiency on %d threads: %.0f %% (best rounds), %.0f %% (median rounds)\n' "$t" \
        "$(echo "100 * ${best[1]} / (${best[$t]} * $t)" | bc -l)" \
        "$(echo "100 * ${median[1]} / (${median[$t]} * $t)" | bc -l)"
done
for t in "${threadCounts[@]}"; do
    printf 'Krylov iterations per solve on %d thread(s):%s\n' "$t" "$(cat "krylov.$t")"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Phases: wall milliseconds per iteration for each thread count in its best round, and the
# efficiency against one thread (which shows where time goes as threads are added).
header=$(printf '%-16s' phase)
for t in "${threadCounts[@]}"; do header+=$(printf ' %9s' "$t thr ms"); done
for t in "${threadCounts[@]}"; do [ "$t" = 1 ] || header+=$(printf ' %7s' "eff $t"); done
echo "$header"
while read -r name ms1; do
    line=$(printf '%-16s %9.1f' "$name" "$ms1")
    for t in "${threadCounts[@]}"; do
        [ "$t" = 1 ] && continue
        line+=$(printf ' %9.1f' "$(awk -v p="$name" '$1 == p { print $2 }' "phases.$t")")
    done
    for t in "${threadCounts[@]}"; do
        [ "$t" = 1 ] && continue
        msT=$(awk -v p="$name" '$1 == p { print $2 }' "phases.$t")
        line+=$(awk -v a="$ms1" -v b="$msT" -v t="$t" 'BEGIN { if (b > 0) printf " %6.0f%%", 100 * a / (b * t); else printf " %7s", "-" }')
    done
    echo "$line"
done < phases.1
