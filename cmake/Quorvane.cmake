# The headers nearly every test file reads: GoogleTest and the standard library, compiled once
# into a precompiled header that every test program reuses instead of reading them again for
# each test file; the reading is most of a test file's compile time. The test files of an
# optimised build are compiled unoptimised (the code under test keeps the build type's
# optimisation): their own work is small, and GCC 12, seeing the headers in another order,
# reports false out-of-bounds copies (-Warray-bounds) in optimised test files.
set(_qv_test_pch_source ${PROJECT_BINARY_DIR}/qv_test_pch.cpp)
file(CONFIGURE OUTPUT ${_qv_test_pch_source} CONTENT "// The precompiled header of the tests.\n")
add_library(qv_test_pch OBJECT ${_qv_test_pch_source})
target_link_libraries(qv_test_pch PRIVATE GTest::gtest Threads::Threads)
# Position-independent (-fPIC) like the test programs that use Qt, which asks for it.
# In the sanitizer build the test files themselves carry AddressSanitizer's checks as calls
# (smaller code, quicker to compile) and no UndefinedBehaviorSanitizer checks; the program's
# own code keeps both in full.
set(QV_TEST_COMPILE_OPTIONS -fPIC $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>
    $<$<BOOL:${QV_SANITIZE}>:-fno-sanitize=undefined --param=asan-instrumentation-with-call-threshold=0>)
target_compile_options(qv_test_pch PRIVATE ${QV_TEST_COMPILE_OPTIONS})
target_precompile_headers(qv_test_pch PRIVATE
  <gtest/gtest.h>
  <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <limits> <map> <memory> <numbers> <optional> <set> <sstream> <string> <thread>
  <utility> <vector>)

# qv_test_program(<target>): what every GoogleTest program of the project shares. Its compile
# options must stay those of qv_test_pch (a test program with other ones would not take the
# header, and -Winvalid-pch stops the build).
function(qv_test_program target)
  target_precompile_headers(${target} REUSE_FROM qv_test_pch)
  target_compile_options(${target} PRIVATE ${QV_TEST_COMPILE_OPTIONS})
endfunction()

# The standard headers most of the program's own files read, compiled once into a precompiled
# header that the folders' libraries reuse. A library whose files are compiled with options of
# their own (position-independent for Qt, other floating-point options) compiles its own copy
# (OWN_PCH), since a header compiled with other options cannot be used.
set(QV_LIB_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <limits> <map> <memory> <mutex> <numbers> <optional> <span> <string>
  <string_view> <thread> <utility> <vector>)
set(_qv_lib_pch_source ${PROJECT_BINARY_DIR}/qv_lib_pch.cpp)
file(CONFIGURE OUTPUT ${_qv_lib_pch_source} CONTENT "// The precompiled header of the libraries.\n")
add_library(qv_lib_pch OBJECT ${_qv_lib_pch_source})
target_precompile_headers(qv_lib_pch PRIVATE ${QV_LIB_PCH_HEADERS})

# qv_library(<name> [OWN_PCH] [DEPS <targets>...] [TEST_DEPS <targets>...]
#            [OBJECTS <object libraries>...] [EXCLUDE <file names>...])
# One static library per folder: every *.cpp beside this CMakeLists (tests/ excluded), less
# the files named in EXCLUDE, plus the object files of the OBJECTS libraries.
# A folder without sources yet becomes an interface library, so its dependents link already.
# Tests: every tests/*.cpp of the folder forms one GoogleTest program, registered with CTest.
function(qv_library name)
  cmake_parse_arguments(QV "OWN_PCH" "" "DEPS;TEST_DEPS;OBJECTS;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_x ${QV_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  foreach(_o ${QV_OBJECTS})
    list(APPEND _src $<TARGET_OBJECTS:${_o}>)
  endforeach()
  if(_src)
    add_library(${name} STATIC ${_src})
    if(QV_OWN_PCH)
      target_precompile_headers(${name} PRIVATE ${QV_LIB_PCH_HEADERS})
    else()
      target_precompile_headers(${name} REUSE_FROM qv_lib_pch)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${QV_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${QV_DEPS})
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(_tests)
    add_executable(${name}_tests ${_tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${QV_TEST_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_compile_definitions(${name}_tests PRIVATE QV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    qv_test_program(${name}_tests)
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TEST_PREFIX "${name}."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
