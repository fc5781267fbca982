#!/usr/bin/env bash
# The table of warm Spectrum > Process times (ms) by transient length and processor count (or
# of Find Peaks' noise and pick by spectrum length), for one build or for two side by side
# (before and after a change), from interleaved runs: each round runs every processor count of
# every build in turn, and the table gives the median of the rounds.
#
#   bench/process_scaling_table.sh [options] BUILD_DIR [BUILD_DIR_2]
#
#   --mode magnitude|absorption|pick
#                                magnitude: bench/process_bench BM_ProcessData/threads:0;
#                                absorption: bench/absorption_pipeline_bench
#                                BM_ProcessAbsorptionPoints; pick: bench/peak_pick_bench
#                                BM_NoiseAndPeakPickPoints (default magnitude)
#   --processors "1 2 4 8 13"    processor counts; N runs under taskset -c FIRST-(FIRST+N-1)
#   --first 2                    the first processor used
#   --rounds 3                   rounds (the median is taken over them)
#   --min-time 0.3               benchmark_min_time of the magnitude and pick runs (seconds)
#
# Example, on processors 2 to 14 of a 15-processor machine:
#   bench/process_scaling_table.sh --mode magnitude ../base/build build
#   bench/process_scaling_table.sh --mode absorption ../base/build build
#   bench/process_scaling_table.sh --mode pick ../base/build build
set -euo pipefail

mode=magnitude
processors="1 2 4 8 13"
first=2
rounds=3
minTime=0.3
while [[ $# -gt 0 ]]; do
    case "$1" in
    --mode) mode=$2; shift 2 ;;
    --processors) processors=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --min-time) minTime=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
[[ $# -ge 1 ]] || { sed -n 2,22p "$0"; exit 2; }
builds=("$@")

case "$mode" in
magnitude)
    program=bench/process_bench
    filter='BM_ProcessData/points:[0-9]+/threads:0'
    extra=(--benchmark_min_time="${minTime}")
    ;;
absorption)
    program=bench/absorption_pipeline_bench
    filter='BM_ProcessAbsorptionPoints'
    extra=()
    ;;
pick)
    program=bench/peak_pick_bench
    filter='BM_NoiseAndPeakPickPoints'
    extra=(--benchmark_min_time="${minTime}")
    ;;
*) echo "unknown mode $mode" >&2; exit 2 ;;
esac

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
    for n in $processors; do
        for b in "${!builds[@]}"; do
            cpus="$first-$((first + n - 1))"
            # CSV rows: "name",iterations,real_time,...; the name ends in points:LENGTH[/...].
            taskset -c "$cpus" "${builds[$b]}/$program" --benchmark_filter="$filter" "${extra[@]}" \
                --benchmark_format=csv 2>/dev/null |
                awk -F, -v b="$b" -v n="$n" '/points:/ {
                    match($1, /points:[0-9]+/); p = substr($1, RSTART + 7, RLENGTH - 7);
                    print b, n, p, $3 }' >>"$results"
        done
    done
    echo "round $round of $rounds done" >&2
done

# The median of the rounds for each build, processor count and length.
awk -v builds="${#builds[@]}" -v procs="$processors" -v mode="$mode" '
    { key = $1 " " $2 " " $3; v[key, ++c[key]] = $4; lengths[$3] = 1 }
    function median(key,    i, j, t, m, a) {
        m = c[key]; if (m == 0) return "-";
        for (i = 1; i <= m; ++i) a[i] = v[key, i];
        for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2;
    }
    END {
        np = split(procs, P, " ");
        nl = 0; for (l in lengths) L[++nl] = l + 0;
        for (i = 1; i <= nl; ++i) for (j = i + 1; j <= nl; ++j) if (L[j] < L[i]) { t = L[i]; L[i] = L[j]; L[j] = t }
        for (b = 0; b < builds; ++b) {
            printf "%s, ms (median), build %d\n%-10s", mode == "pick" ? "Find Peaks" : mode " Process", b + 1, "points";
            for (k = 1; k <= np; ++k) printf " %9s", P[k] " proc";
            printf "\n";
            for (i = 1; i <= nl; ++i) {
                printf "%-10d", L[i];
                for (k = 1; k <= np; ++k) {
                    m = median(b " " P[k] " " L[i]);
                    printf " %9s", m == "-" ? m : sprintf("%.3g", m);
                }
                printf "\n";
            }
            printf "\n";
        }
    }' "$results"
