#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh            the Release build (the shipped program and the benchmarks)
#                              and its tests
#   QV_SANITIZE_PASS=1 ...     then also a build with AddressSanitizer and
#                              UndefinedBehaviorSanitizer (Debug) and the same tests,
#                              a build with ThreadSanitizer (Debug) of the engines'
#                              test programs alone, run with those tests,
#                              and the fuzz targets (scripts/fuzz.sh), each run for
#                              QV_FUZZ_SECONDS (15) from its seed corpus
# Every build treats warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

run_pass() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DQV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

# The sanitizer builds carry line tables only (-g1): their reports still name file and line,
# and their programs are smaller and quicker to build and link than with full debugging
# information.
debug_lines=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
started=$SECONDS
# The benchmarks are built (warning-free) with the shipped program; the sanitizer builds
# leave them out, since no test runs them.
echo "== Release build and tests"
run_pass "$root/build" -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON
echo "== ($((SECONDS - started)) s so far)"
if [ "${QV_SANITIZE_PASS:-0}" = "1" ]; then
  echo "== build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_pass "$root/build-asan" -DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "${debug_lines[@]}" -DQV_BENCH=OFF
  echo "== ($((SECONDS - started)) s so far)"
  echo "== engine tests with ThreadSanitizer"
  # The engines are the code that runs on worker threads; every engine folder's test
  # program is taken by name, so a folder that gains tests is checked too.
  engines='spectrum|scriptview|peaks|transform|formula|batch|deconv'
  tsan_dir="$root/build-tsan"
  cmake -S "$root" -B "$tsan_dir" -G Ninja -DQV_WERROR=ON -DQV_TSAN=ON -DCMAKE_BUILD_TYPE=Debug "${debug_lines[@]}" >/dev/null
  mapfile -t tsan_targets < <(ninja -C "$tsan_dir" -t targets all | sed -n -E "s/^(qv_($engines)_tests):.*/\1/p")
  cmake --build "$tsan_dir" -j "$jobs" --target "${tsan_targets[@]}"
  # Tests of large single-threaded readings (long headers, whole tables, a walk over a spectrum
  # of known clusters) give the thread checker nothing to check and take minutes under it on
  # a small machine; the other passes run them.
  tsan_skip='HostileSource\.|ThrashTruth\.|ShippedAveragineTable\.|FrequencyFileTest\.AWindowOfTheLargestCount|RawExport\.FrequencyFileSpectrum'
  (cd "$tsan_dir" && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --output-on-failure -j "$jobs" --timeout 300 --no-tests=error -R "^qv_($engines)\\." -E "$tsan_skip")
  echo "== ($((SECONDS - started)) s so far)"
  echo "== fuzz targets (clang, libFuzzer), each from its seed corpus"
  QV_FUZZ_JOBS=$jobs "$root/scripts/fuzz.sh" all "${QV_FUZZ_SECONDS:-15}"
  echo "== ($((SECONDS - started)) s in all)"
fi
