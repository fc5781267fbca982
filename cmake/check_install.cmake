# The install check (test qv_install, registered by cmake/Install.cmake): installs the build
# under a scratch DESTDIR with prefix /usr and fails unless exactly the shipped files are
# there and bin/ holds relative links that reach the programs. So no test, benchmark,
# generator, stand-in, source-tree file or build-tree marker is ever installed, and the
# installed program folder is never taken for a build tree.
#
#   cmake -DBINARY_DIR=<build> -DSCRATCH=<folder> -DBINDIR=bin -DLIBEXECDIR=libexec
#         -DDATADIR=share -P check_install.cmake
foreach(_v BINARY_DIR SCRATCH BINDIR LIBEXECDIR DATADIR)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "check_install: ${_v} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${SCRATCH}"
          "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix /usr
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "check_install: cmake --install failed:\n${_out}")
endif()

set(_root "${SCRATCH}/usr")
set(_expected
  "${BINDIR}/graphyte"
  "${BINDIR}/quorvane"
  "${DATADIR}/applications/graphyte.desktop"
  "${DATADIR}/applications/quorvane.desktop"
  "${DATADIR}/icons/hicolor/scalable/apps/graphyte.svg"
  "${DATADIR}/icons/hicolor/scalable/apps/quorvane.svg"
  "${DATADIR}/metainfo/com.trevalonanalysis.Quorvane.metainfo.xml"
  "${DATADIR}/quorvane/averagine_lookup2.txt"
  "${LIBEXECDIR}/quorvane/graphyte"
  "${LIBEXECDIR}/quorvane/quorvane"
  "${LIBEXECDIR}/quorvane/qv-fft-plan"
  "${LIBEXECDIR}/quorvane/roroziri.ini")
list(SORT _expected)

file(GLOB_RECURSE _found LIST_DIRECTORIES false RELATIVE "${_root}" "${_root}/*")
list(SORT _found)
if(NOT _found STREQUAL _expected)
  list(JOIN _found "\n  " _f)
  list(JOIN _expected "\n  " _e)
  message(FATAL_ERROR "check_install: installed\n  ${_f}\nexpected\n  ${_e}")
endif()

foreach(_program quorvane graphyte)
  set(_link "${_root}/${BINDIR}/${_program}")
  if(NOT IS_SYMLINK "${_link}")
    message(FATAL_ERROR "check_install: ${BINDIR}/${_program} is not a link")
  endif()
  file(READ_SYMLINK "${_link}" _target)
  if(IS_ABSOLUTE "${_target}")
    message(FATAL_ERROR "check_install: ${BINDIR}/${_program} points at an absolute path: ${_target}")
  endif()
  file(REAL_PATH "${_link}" _reached)
  file(REAL_PATH "${_root}/${LIBEXECDIR}/quorvane/${_program}" _program_file)
  if(NOT _reached STREQUAL _program_file)
    message(FATAL_ERROR "check_install: ${BINDIR}/${_program} -> ${_target} does not reach the program")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "check_install: the installed files are the shipped ones")
