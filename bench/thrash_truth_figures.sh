#!/usr/bin/env bash
# The figures of the deisotoping walk against spectra of known clusters (isotope patterns from
# exact isotope masses, masses 1 to 30 kDa, charges 1 to 40, S/N 3 to 300, some overlapping):
# recall, precision, duplicates and mass error per isotope step, by charge and S/N, for a tuning
# set and two held-out sets of other seeds. About a minute in a Release build.
#   bench/thrash_truth_figures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
exec "$dir/deconv/qv_deconv_tests" --gtest_also_run_disabled_tests \
  --gtest_filter='ThrashTruth.DISABLED_FiguresOfTheTuningAndHeldOutSets'
