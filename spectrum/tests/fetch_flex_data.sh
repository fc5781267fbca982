#!/bin/sh
# Fetches the flex example folders of Debian's r-cran-readbrukerflexdata (GPL-3+ data, kept
# out of the repository) and unpacks them under the folder given. Gives up quietly after a
# minute or when apt-get cannot download: the tests that use the folders then skip.
dest=$1
[ -n "$dest" ] || exit 1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
timeout 60 apt-get download r-cran-readbrukerflexdata >/dev/null 2>&1 || exit 0
deb=$(ls r-cran-readbrukerflexdata_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || exit 0
mkdir -p "$dest.part" && dpkg-deb -x "$deb" "$dest.part" && rm -rf "$dest" && mv "$dest.part" "$dest"
