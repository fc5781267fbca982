# What `cmake --install` puts in place, each file named: the two programs, the transform
# planner Quorvane runs in the background and the default roroziri.ini in a program folder of
# their own, links to the programs in bin/, a desktop
# entry and an icon for each program, the AppStream metainfo and the averagine table. Nothing else is
# installed: no tests, benchmarks, generators or stand-ins, and not the build-tree marker
# that the build writes beside the programs.
#
#   <prefix>/libexec/quorvane/quorvane, graphyte, qv-fft-plan, roroziri.ini   the program folder
#   <prefix>/bin/quorvane -> ../libexec/quorvane/quorvane          relative links
#   <prefix>/bin/graphyte -> ../libexec/quorvane/graphyte
#   <prefix>/share/applications/quorvane.desktop, graphyte.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/quorvane.svg, graphyte.svg
#   <prefix>/share/metainfo/com.trevalonanalysis.Quorvane.metainfo.xml
#
#   <prefix>/share/quorvane/averagine_lookup2.txt                   the averagine table
#
# <prefix>/share/quorvane/ holds the one data file read at run time, the averagine table of
# Mass Determination. The element table is compiled in (data/element_values.inc); the rest
# of data/ (the NIST table it is made from, its README) serves the build and the tests only.
#
# The programs read roroziri.ini beside their real executable, and Quorvane starts
# GRAPHYTE from the same folder, so both stay together there; the links in bin/ only make
# them reachable by name. The installed programs write nothing there: without the
# build-tree marker they keep orvex.ini in the user's preference folder.
include(GNUInstallDirs)

set(QV_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/quorvane")

install(TARGETS quorvane graphyte qv-fft-plan RUNTIME DESTINATION "${QV_INSTALL_PROGRAMDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/apps/quorvane/roroziri.ini" DESTINATION "${QV_INSTALL_PROGRAMDIR}")

# The links in bin/ are relative, so the installed tree can be moved (DESTDIR, packages).
# They are made in the build tree and installed as links: `cmake --install` recreates each
# one under $DESTDIR<prefix> and records it in install_manifest.txt.
file(RELATIVE_PATH _qv_bin_to_programs "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBEXECDIR}/quorvane")
set(_qv_links "${PROJECT_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${_qv_links}")
foreach(_qv_program quorvane graphyte)
  file(CREATE_LINK "${_qv_bin_to_programs}/${_qv_program}" "${_qv_links}/${_qv_program}" SYMBOLIC)
  install(FILES "${_qv_links}/${_qv_program}" DESTINATION "${CMAKE_INSTALL_BINDIR}")
endforeach()

# The averagine table of Mass Determination, read from <prefix>/share/quorvane/.
install(FILES "${PROJECT_SOURCE_DIR}/data/averagine_lookup2.txt" DESTINATION "${CMAKE_INSTALL_DATADIR}/quorvane")

install(FILES "${PROJECT_SOURCE_DIR}/apps/quorvane/quorvane.desktop"
              "${PROJECT_SOURCE_DIR}/apps/graphyte/graphyte.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/apps/quorvane/quorvane.svg"
              "${PROJECT_SOURCE_DIR}/apps/graphyte/graphyte.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PROJECT_SOURCE_DIR}/apps/quorvane/com.trevalonanalysis.Quorvane.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# qv_install: installs the build under a scratch DESTDIR and checks that exactly these files
# are there and the links reach the programs (cmake/check_install.cmake).
add_test(NAME qv_install
  COMMAND "${CMAKE_COMMAND}" -DBINARY_DIR=${PROJECT_BINARY_DIR}
          -DSCRATCH=${PROJECT_BINARY_DIR}/install-check
          -DBINDIR=${CMAKE_INSTALL_BINDIR} -DLIBEXECDIR=${CMAKE_INSTALL_LIBEXECDIR}
          -DDATADIR=${CMAKE_INSTALL_DATADIR}
          -P "${PROJECT_SOURCE_DIR}/cmake/check_install.cmake")
