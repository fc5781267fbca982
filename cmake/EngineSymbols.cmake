# Registers qv_engine_symbols: scripts/check_engine_symbols.sh over the built libraries.
# It fails when an engine library (spectrum, scriptview, peaks, transform, formula,
# deconv, batch) reads a data object of another project library, or when a mutable
# global of an engine is used from another object file outside the subsystem's state
# object: the engines share no state. The libraries are passed by their built paths,
# so the test runs after the build.
#
# Include it at the end of the top-level CMakeLists.txt, after every folder is added.

# Every static library of the project (qv_*), from the folders added so far.
function(qv_collect_static_libraries dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND t MATCHES "^qv_")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qv_collect_static_libraries("${sub}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

qv_collect_static_libraries("${PROJECT_SOURCE_DIR}" _qv_libraries)
set(_qv_engine_args "")
foreach(_engine spectrum scriptview peaks transform formula deconv batch)
  if(TARGET qv_${_engine})
    get_target_property(_type qv_${_engine} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      list(APPEND _qv_engine_args "${_engine}=$<TARGET_FILE:qv_${_engine}>")
    endif()
  endif()
endforeach()
set(_qv_library_files "")
foreach(_lib IN LISTS _qv_libraries)
  list(APPEND _qv_library_files "$<TARGET_FILE:${_lib}>")
endforeach()

add_test(NAME qv_engine_symbols
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/check_engine_symbols.sh ${_qv_engine_args} -- ${_qv_library_files})
set_tests_properties(qv_engine_symbols PROPERTIES ENVIRONMENT "NM=${CMAKE_NM}")
