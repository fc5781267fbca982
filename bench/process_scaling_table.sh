#!/usr/bin/env bash
# Tables by processor count, for one build or for two side by side (before and after a change),
# from interleaved runs: each round runs every processor count of every build in turn, and the
# tables give the median of the rounds.
#   - the warm Spectrum > Process times (ms) by transient length (magnitude or absorption), or
#     Find Peaks' noise and pick by spectrum length (pick);
#   - the first Process of a fresh process (cold): bench/process_bench --cold-once, the
#     transient read from a file dropped from the page cache, its plan made in the call;
#   - batch runs (batch): a run over F files of one length on N workers, N processors, warm or
#     cold page cache, with its speed-up over one worker, the bound that the FFT library alone
#     puts on that speed-up (bench/concurrent_fft_bench: N one-thread transforms of the file's
#     length at once, measured in the same rounds) and the ratio of the two, the processor time
#     a file (of the whole process and of its interface thread), and the peak memory beside the
#     workers times three transients plus 50 MB.
# Every run is a fresh process kept by taskset to the first N of the processors this script was
# given (its own affinity), never to others.
#
#   bench/process_scaling_table.sh [options] BUILD_DIR [BUILD_DIR_2 ...]
#
#   --mode magnitude,batch       one or more of (comma-separated, each run in turn):
#                                magnitude: bench/process_bench BM_ProcessData/threads:0;
#                                absorption: bench/absorption_pipeline_bench
#                                BM_ProcessAbsorptionPoints; pick: bench/peak_pick_bench
#                                BM_NoiseAndPeakPickPoints; cold: bench/process_bench
#                                --cold-once; batch: bench/batch_run_bench --once (default
#                                magnitude)
#   --processors "1 2 4 8 all"   processor counts ("all": every processor given but the
#                                first ones left out); a count above those is left out
#   --first 0                    the processors given to leave out, from the first
#   --rounds 3                   rounds (the median is taken over them)
#   --min-time 0.3               benchmark_min_time of the magnitude and pick runs (seconds)
#   --lengths "262144 1048576"   the lengths of the Process and pick tables (default all; the
#                                cold table: 262144 1048576 2097152)
#   --files "40 200"             batch: the run's files (default 40)
#   --cache "warm cold"          batch: the page cache before each run (cold drops it, root
#                                only; default warm)
#   --points 1048576             batch: the transients' length (QV_BATCH_POINTS)
#
# Examples, before and after a change, on every processor of the machine:
#   bench/process_scaling_table.sh --mode magnitude ../base/build build
#   bench/process_scaling_table.sh --mode pick ../base/build build
#   bench/process_scaling_table.sh --mode batch,magnitude,cold --files "40 200" \
#       --cache "warm cold" --lengths "262144 1048576 2097152" ../base/build build
set -euo pipefail

modes=magnitude
processors="1 2 4 8 all"
first=0
rounds=3
minTime=0.3
lengths=""
files="40"
caches="warm"
points=1048576
while [[ $# -gt 0 ]]; do
    case "$1" in
    --mode) modes=$2; shift 2 ;;
    --processors) processors=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --min-time) minTime=$2; shift 2 ;;
    --lengths) lengths=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --cache) caches=$2; shift 2 ;;
    --points) points=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
[[ $# -ge 1 ]] || { sed -n 2,42p "$0"; exit 2; }
builds=("$@")

# The processors given (this shell's affinity), expanded from the kernel's list "0-3,8".
given=()
IFS=, read -ra parts <<<"$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/$$/status)"
for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then
        for ((c = ${part%-*}; c <= ${part#*-}; ++c)); do given+=("$c"); done
    else
        given+=("$part")
    fi
done
usable=("${given[@]:first}")
[[ ${#usable[@]} -gt 0 ]] || { echo "no processor left after --first $first" >&2; exit 2; }

# The counts to run and, for each, its processors as taskset takes them.
counts=()
declare -A cpusOf
for n in $processors; do
    [[ $n == all ]] && n=${#usable[@]}
    if ((n > ${#usable[@]})); then
        echo "leaving out $n processors: only ${#usable[@]} given" >&2
        continue
    fi
    [[ -n ${cpusOf[$n]:-} ]] && continue
    counts+=("$n")
    cpusOf[$n]=$(IFS=,; echo "${usable[*]:0:n}")
done
echo "processors given: $(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/$$/status) (${#given[@]});" \
    "counts $(for n in "${counts[@]}"; do printf '%s on %s; ' "$n" "${cpusOf[$n]}"; done)"
for b in "${!builds[@]}"; do echo "build $((b + 1)): ${builds[$b]}"; done
echo

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# The Process and pick tables: CSV rows "name",iterations,real_time,...; the name ends in
# points:LENGTH[/...].
runBenchmarkMode() {
    local mode=$1 program name suffix extra=() lengthsRe="[0-9]+"
    case "$mode" in
    magnitude) program=bench/process_bench; name=BM_ProcessData; suffix=/threads:0
        extra=(--benchmark_min_time="${minTime}") ;;
    absorption) program=bench/absorption_pipeline_bench; name=BM_ProcessAbsorptionPoints; suffix="" ;;
    pick) program=bench/peak_pick_bench; name=BM_NoiseAndPeakPickPoints; suffix=""
        extra=(--benchmark_min_time="${minTime}") ;;
    esac
    [[ -n $lengths ]] && lengthsRe="($(echo $lengths | tr ' ' '|'))"
    : >"$results"
    for ((round = 1; round <= rounds; ++round)); do
        for n in "${counts[@]}"; do
            for b in "${!builds[@]}"; do
                taskset -c "${cpusOf[$n]}" "${builds[$b]}/$program" \
                    --benchmark_filter="${name}/points:${lengthsRe}${suffix}" "${extra[@]}" \
                    --benchmark_format=csv 2>/dev/null |
                    awk -F, -v b="$b" -v n="$n" '/points:/ {
                        match($1, /points:[0-9]+/); p = substr($1, RSTART + 7, RLENGTH - 7);
                        print b, n, p, $3 }' >>"$results"
            done
        done
        echo "$mode: round $round of $rounds done" >&2
    done
    printTable "$mode"
}

# The table of rows "build count length ms" in $results, by length and processor count.
printTable() {
    awk -v builds="${#builds[@]}" -v procs="${counts[*]}" -v mode="$1" '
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
                title = mode == "pick" ? "Find Peaks" : mode == "cold" ? "first Process of a fresh process" : mode " Process";
                printf "%s, ms (median), build %d\n%-10s", title, b + 1, "points";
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
}

# The first Process of fresh processes on transients of each length (files of
# bench/batch_run_bench's, one of each length); process_bench --cold-once prints "read-ms
# process-ms peak-kB".
runColdMode() {
    local coldLengths=${lengths:-262144 1048576 2097152} l b
    declare -A fileOf
    for l in $coldLengths; do
        QV_BATCH_POINTS=$l "${builds[0]}/bench/batch_run_bench" --once 1 1 >/dev/null
        # bench/batch_run_bench's folder: qv_batch_run_bench_<files>, then _<points> but for 1,048,576.
        fileOf[$l]=${TMPDIR:-/tmp}/qv_batch_run_bench_1$([[ $l == 1048576 ]] || echo "_$l")/t_0000.dat
        [[ -f ${fileOf[$l]} ]] || { echo "no transient of $l points" >&2; exit 2; }
    done
    : >"$results"
    for ((round = 1; round <= rounds; ++round)); do
        for n in "${counts[@]}"; do
            for b in "${!builds[@]}"; do
                for l in $coldLengths; do
                    echo "$b $n $l $(taskset -c "${cpusOf[$n]}" "${builds[$b]}/bench/process_bench" --cold-once \
                        "process$n" "$l" "${fileOf[$l]}" | awk '{ print $2 }')" >>"$results"
                done
            done
        done
        echo "cold: round $round of $rounds done" >&2
    done
    printTable cold
}

dropPageCache() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

# The batch tables: rows "F N ms" of the bare transforms and "B build files cache N ms peak-kB
# faults cpu-ms ui-cpu-ms" of the runs (bench/batch_run_bench --once prints the last five).
runBatchMode() {
    local bare="" b
    for ((b = ${#builds[@]} - 1; b >= 0; --b)); do
        [[ -x ${builds[$b]}/bench/concurrent_fft_bench ]] && { bare=${builds[$b]}/bench/concurrent_fft_bench; break; }
    done
    [[ -n $bare ]] || { echo "no build has bench/concurrent_fft_bench" >&2; exit 2; }
    if [[ " $caches " == *" cold "* ]] && ! [[ -w /proc/sys/vm/drop_caches ]]; then
        echo "the page cache cannot be dropped (root only)" >&2
        exit 2
    fi
    local all=${counts[${#counts[@]} - 1]}
    export QV_BATCH_POINTS=$points
    # The files of each count written (once) and read before the first timed run.
    for f in $files; do
        taskset -c "${cpusOf[$all]}" "${builds[0]}/bench/batch_run_bench" --once "$all" "$f" >/dev/null
    done
    : >"$results"
    for ((round = 1; round <= rounds; ++round)); do
        for n in "${counts[@]}"; do
            echo "F $n $(taskset -c "${cpusOf[$n]}" "$bare" --once "$n")" >>"$results"
        done
        for f in $files; do
            for cache in $caches; do
                for n in "${counts[@]}"; do
                    for b in "${!builds[@]}"; do
                        [[ $cache == cold ]] && dropPageCache
                        echo "B $b $f $cache $n $(taskset -c "${cpusOf[$n]}" \
                            "${builds[$b]}/bench/batch_run_bench" --once "$n" "$f")" >>"$results"
                    done
                done
            done
        done
        echo "batch: round $round of $rounds done" >&2
    done
    awk -v builds="${#builds[@]}" -v procs="${counts[*]}" -v files="$files" -v caches="$caches" \
        -v points="$points" -v rounds="$rounds" '
        function median(key,    i, j, t, m, a) {
            m = c[key]; if (m == 0) return 0;
            for (i = 1; i <= m; ++i) a[i] = v[key, i];
            for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2;
        }
        function add(key, value) { v[key, ++c[key]] = value }
        $1 == "F" { add("F " $2, $3) }
        $1 == "B" {
            k = $2 " " $3 " " $4 " " $5;
            add("ms " k, $6); add("kb " k, $7); add("cpu " k, $9 / $3); add("ui " k, $10 / $3)
        }
        END {
            np = split(procs, P, " "); nf = split(files, F, " "); nc = split(caches, C, " ");
            bare1 = median("F 1");
            printf "bare bound: %d one-thread complex transforms of %d values at once (ms a transform, median):", P[np], points;
            for (k = 1; k <= np; ++k) printf " %d: %.3g", P[k], median("F " P[k]);
            printf "\n\n";
            for (fi = 1; fi <= nf; ++fi) for (ci = 1; ci <= nc; ++ci) for (b = 0; b < builds; ++b) {
                printf "batch run, %d files of %d points, %s page cache, build %d, medians of %d rounds\n",
                    F[fi], points, C[ci], b + 1, rounds;
                printf "%-8s %10s %9s %11s %7s %12s %11s %8s %9s\n", "workers", "ms", "speed-up", "bare bound",
                    "ratio", "cpu ms/file", "ui ms/file", "peak MB", "limit MB";
                one = median("ms " b " " F[fi] " " C[ci] " 1");
                for (k = 1; k <= np; ++k) {
                    key = b " " F[fi] " " C[ci] " " P[k];
                    ms = median("ms " key);
                    speedup = ms > 0 ? one / ms : 0;
                    bound = median("F " P[k]) > 0 ? P[k] * bare1 / median("F " P[k]) : 0;
                    printf "%-8d %10.1f %9.2f %11.2f %7.2f %12.1f %11.2f %8.0f %9.0f\n", P[k], ms, speedup, bound,
                        (bound > 0 ? speedup / bound : 0), median("cpu " key), median("ui " key),
                        median("kb " key) / 1024, P[k] * 3 * points * 4 / 1048576 + 50;
                }
                printf "\n";
            }
        }' "$results"
}

IFS=, read -ra modeList <<<"$modes"
for mode in "${modeList[@]}"; do
    case "$mode" in
    magnitude | absorption | pick) runBenchmarkMode "$mode" ;;
    cold) runColdMode ;;
    batch) runBatchMode ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
    esac
done
