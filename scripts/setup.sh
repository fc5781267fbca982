#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libfftw3-dev zlib1g-dev libminizip-dev nlohmann-json3-dev libemf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-liberation
  openbox      # the window manager of the screen tests (on Xvfb)
  locales-all  # a decimal-comma locale (de_DE.UTF-8) for the test that numbers in files keep the point
  dpkg-dev     # dpkg-shlibdeps, for the Debian package
  clang-format # the code style CI checks
  clang libclang-rt-dev # the fuzz targets: clang and its libFuzzer (scripts/fuzz.sh)
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
