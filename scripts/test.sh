#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh            the normal build and its tests
#   QV_SANITIZE_PASS=1 ...     then also a build with AddressSanitizer and
#                              UndefinedBehaviorSanitizer and the same tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

run_pass() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DQV_BENCH=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== build and tests"
run_pass "$root/build"
if [ "${QV_SANITIZE_PASS:-0}" = "1" ]; then
  echo "== build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_pass "$root/build-asan" -DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi
