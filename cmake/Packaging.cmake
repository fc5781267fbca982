# CPack: a Debian package of what cmake/Install.cmake installs (include that first).
# `scripts/package.sh` configures a Release build, builds it and runs `cpack -G DEB`.
# The package's dependencies are found by dpkg-shlibdeps (Debian's dpkg-dev) from the
# libraries the programs link, so they name Debian's runtime packages.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Trevalon Analysis")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FT-ICR mass-spectrometry data processing")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane opens FT-ICR instrument transients, turns them into magnitude or\n\
absorption-mode spectra, picks peaks and calibrates m/z. GRAPHYTE, its companion\n\
charting program, charts the trace on Quorvane's screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane developers <quorvane@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Metric-compatible stand-ins for the Windows fonts the panels and charts name (Arial, ...).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
