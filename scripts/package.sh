#!/usr/bin/env bash
# Builds the Debian package of Quorvane and GRAPHYTE: a Release build in build-package/
# (installed under /usr) of the two programs alone, then `cpack -G DEB`. The path of the
# .deb is the only line on standard output (`deb=$(scripts/package.sh)`); the rest of what
# it says goes to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"
"$root/scripts/setup.sh" >&2
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "package: dpkg-shlibdeps is missing (apt-get install dpkg-dev)" >&2
  exit 1
fi
# Installing (and so packaging) builds only what it installs, not the tests.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQV_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >&2
cmake --build "$build" --target quorvane graphyte qv-fft-plan >&2
rm -f "$build"/quorvane_*.deb
(cd "$build" && cpack -G DEB >&2)
shopt -s nullglob
debs=("$build"/quorvane_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "package: cpack made no single quorvane_*.deb in $build" >&2
  exit 1
fi
echo "${debs[0]}"
