#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz/, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs them from their
# seed corpora.
#   scripts/fuzz.sh TARGET SECONDS   runs one target that long, e.g. scripts/fuzz.sh data_file 600
#   scripts/fuzz.sh all SECONDS      runs every target (CI: 15 s each), QV_FUZZ_JOBS of them at once
# Targets: data_file z_container settings preferences recent_files dde_frame
# reply_parser panel_resource odyssey_file bruker_folder reference_masses phase_parameters
# experiment_script phd_file peak_list zov_table averagine_table thrash_walk
# phase_grid_search_inputs fft_wisdom calibration_copy excitation_script trevalon_file header_copy dde_session. Inputs
# that reach new code are kept in
# build-fuzz/corpus/TARGET (the seeds under fuzz/corpus/ are only read); an
# input that crashes is left in build-fuzz/artifacts/ and the script fails.
# QV_FUZZ_BUILD_DIR and QV_FUZZ_JOBS change the build folder and the jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(data_file z_container settings preferences recent_files dde_frame reply_parser panel_resource odyssey_file bruker_folder
  reference_masses phase_parameters experiment_script phd_file peak_list zov_table averagine_table thrash_walk
  phase_grid_search_inputs fft_wisdom calibration_copy excitation_script trevalon_file header_copy dde_session)
if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 TARGET|all SECONDS   (targets: ${targets[*]})" >&2
  exit 2
fi
if [ "$1" = all ]; then
  chosen=("${targets[@]}")
else
  chosen=("$1")
  if [[ " ${targets[*]} " != *" $1 "* ]]; then
    echo "$0: unknown target $1 (targets: ${targets[*]})" >&2
    exit 2
  fi
fi
seconds=$2
dir=${QV_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${QV_FUZZ_JOBS:-$(nproc)}

# Optimised, with line tables only (what the reports of a crash need to name file and line).
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" >/dev/null
build_targets=()
for t in "${chosen[@]}"; do build_targets+=("${t}_fuzzer"); done
cmake --build "$dir" -j "$jobs" --target "${build_targets[@]}"

mkdir -p "$dir/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Each target runs for its time in a process of its own; up to $jobs of them at once (a
# target is one process on one processor), so that the whole set takes its seconds times
# the targets over the jobs.
run_target() {
  local t=$1
  mkdir -p "$dir/corpus/$t"
  local log="$dir/artifacts/$t.log"
  if "$dir/fuzz/${t}_fuzzer" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -detect_leaks=0 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t-" \
      "$dir/corpus/$t" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "== fuzz $t for $seconds s: $(grep -E '^stat::number_of_executed_units' "$log" | tail -1)"
  else
    echo "fuzz: $t failed; its output:" >&2
    tail -60 "$log" >&2
    return 1
  fi
}
failed=0
running=0
for t in "${chosen[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
