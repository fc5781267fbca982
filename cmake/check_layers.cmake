# Layering check for Quorvane and GRAPHYTE.
#
#   cmake -DSOURCE_DIR=<source root> -P cmake/check_layers.cmake
#
# Every folder of the program belongs to a layer, and a source file may include
# headers only from its own layer and the layers below it: nothing calls upward.
# The engines (batch, deconv, formula, transform, peaks, scriptview) do numeric
# work only, so they never see panels, windows, the program object, the command
# folders, the popups and controls of platform/ui and platform/qtui, or the shell.
# Only apps/ may use shell/ (start-up, the main-menu dispatcher and the
# conversation server sit above everything else). Inside platform/, the Qt view
# (platform/qtui/) sits on the user-interface model (platform/ui/), which sits on
# the rest of the run-time; the rest of the run-time uses neither.
#
# What is looked at: every *.h, *.hpp and *.cpp under a folder named in the
# table below (build*/ and .git folders skipped), and in them every include,
# quoted (#include "...") or angle (#include <...>). An angle include counts
# only when its first folder is one of the table's folders (<program/x.h>);
# <vector> or <QtWidgets/QWidget> are system headers and are ignored.
# An include is classified by its first folder(s):
#   "transform/commands/x.h"  -> the transform commands layer
#   "panels/x.h"              -> panels/ (also the generated panel headers)
#   "platform/ui/x.h"         -> the user-interface model
#   "platform/qtui/x.h"       -> the Qt view
#   "view_fixture.h"          -> no folder: a header beside the file, allowed
# An include whose first folder is not in the table is not ours and is allowed.
#
# Program-wide state: the subsystems' state pairs live in program/
# (program/spectrum_state.h, the slot table; program/transform_state.h, ...). A
# header or source named <name>_state.h / <name>_state.cpp placed directly in an
# engine folder or in spectrum/ still belongs to the program layer, so the engines
# and spectrum/ (and their tests) may not include it.
#
# Every top-level folder holding *.h, *.hpp or *.cpp files must have a row in
# the table (besides build*/, hidden folders and LAYER_NON_CODE_FOLDERS), so a
# new folder cannot escape the check.
#
# Tests: a file under <folder>/tests/ follows <folder>'s rule; it may also use
# the tests/ headers of the layers it may use, and platform/ui/ (the scripted
# popup responder) even from engine and spectrum tests. Code that is not a test
# may not include a tests/ header. panels/tools/ belongs to panels/.
#
# Every offending include is printed on its own line; the script then fails
# with the count, so the CTest test qv_layers fails.

cmake_minimum_required(VERSION 3.20)

# ---------------------------------------------------------------------------
# The layers, top to bottom. "<layer> : <what it may use>".
#   *                anything
#   !<layer>         ... except that layer
#   commands         any subsystem's commands/ folder
#   own-commands     the commands/ folder of the file's own subsystem only
#   lower-commands   the commands/ folders of the file's own subsystem and of the
#                    subsystems below it, in the order of LAYER_COMMAND_OWNERS
#                    (commands are ordered like their engines)
#   platform         platform/ without platform/ui/ and platform/qtui/
#   platform-ui      platform/ui/ and platform/qtui/ (as a row: platform/ui/ alone)
#   platform-qtui    platform/qtui/ (as a row: the Qt view's own files)
# Every layer may use itself (written out anyway, for reading).
# ---------------------------------------------------------------------------
set(LAYER_TABLE
  "apps       : *"
  "shell      : shell commands windows program batch deconv formula transform peaks scriptview spectrum panels platform platform-ui"
  "commands   : lower-commands windows program batch deconv formula transform peaks scriptview spectrum panels platform platform-ui"
  "windows    : windows program batch deconv formula transform peaks scriptview spectrum panels platform platform-ui"
  "program    : program batch deconv formula transform peaks scriptview spectrum panels platform platform-ui"
  # The engines, in order; each sees only the engines below it.
  "batch      : batch deconv formula transform peaks scriptview spectrum platform"
  "deconv     : deconv formula transform peaks scriptview spectrum platform"
  "formula    : formula transform peaks scriptview spectrum platform"
  "transform  : transform peaks scriptview spectrum platform"
  "peaks      : peaks scriptview spectrum platform"
  "scriptview : scriptview spectrum platform"
  "spectrum   : spectrum platform"
  "panels     : panels platform platform-ui"
  # The run-time: the Qt view over the user-interface model over the rest.
  "platform-qtui : platform-qtui platform-ui platform"
  "platform-ui : platform-ui !platform-qtui platform"
  "platform   : platform"
  # GRAPHYTE's library.
  "plotassist : plotassist platform platform-ui"
  "bench      : * !shell !apps"
  # The libFuzzer targets: harnesses over readers and parsers of any layer.
  "fuzz       : * !shell !apps"
)

# Subsystems whose <x>/commands/ folder forms the commands layer.
set(LAYER_COMMAND_OWNERS batch deconv formula transform peaks scriptview spectrum)

# The user-interface folders of platform/ (popups, controls, menus, Qt).
set(LAYER_PLATFORM_UI_FOLDERS ui qtui)

# Engines, for the wording of messages.
set(LAYER_ENGINES batch deconv formula transform peaks scriptview)

# What test files may use on top of their layer's rule, by folder: the scripted
# popup responder lives in platform/ui/ (not platform/qtui/).
set(LAYER_TEST_EXTRAS platform/ui/)

# Single folders that may use more than their layer: "<folder> : <include prefix>".
# The Qt view's tests show the program's real panel resources.
set(LAYER_FOLDER_EXTRAS
  "platform/qtui/tests/ : panels/"
)

# Folders where the program-wide state of a subsystem may sit beside its engine
# (<folder>/<name>_state.h and .cpp), counted as the program layer.
set(LAYER_STATE_FOLDERS batch deconv formula transform peaks scriptview spectrum)

# Engine and spectrum/ files allowed to include a state header anyway, each with its
# reason; an entry that no longer needs it is reported (without failing) so it can be
# struck.
set(LAYER_STATE_TRANSITION
)

# Top-level folders that hold no code of any layer (build*/ and hidden folders
# are skipped anyway). Any other top-level folder with sources needs a row.
set(LAYER_NON_CODE_FOLDERS cmake data scripts)

# ---------------------------------------------------------------------------

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layers: run as cmake -DSOURCE_DIR=<source root> -P check_layers.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# Read the table into LAYER_NAMES and LAYER_USES_<layer>.
set(LAYER_NAMES "")
foreach(row IN LISTS LAYER_TABLE)
  if(NOT row MATCHES "^[ \t]*([A-Za-z0-9_-]+)[ \t]*:(.*)$")
    message(FATAL_ERROR "layers: bad row in the layer table: '${row}'")
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" uses)
  string(REGEX REPLACE "[ \t]+" ";" uses "${uses}")
  list(APPEND LAYER_NAMES "${name}")
  set(LAYER_USES_${name} "${uses}")
endforeach()

# Top-level folders that hold files of some layer ("commands" lives inside the
# subsystems, "platform-ui" inside platform/).
set(LAYER_FOLDERS "${LAYER_NAMES}")
list(REMOVE_ITEM LAYER_FOLDERS commands platform-ui platform-qtui)

# layer_is_state_file(<path relative to the root> <out>): TRUE for a subsystem's
# program-wide state (<state folder>/<name>_state.h or .cpp, not in tests/).
function(layer_is_state_file path out)
  set(state FALSE)
  if(path MATCHES "^([^/]+)/[^/]+_state\\.(h|hpp|cpp)$")
    if(CMAKE_MATCH_1 IN_LIST LAYER_STATE_FOLDERS)
      set(state TRUE)
    endif()
  endif()
  set(${out} "${state}" PARENT_SCOPE)
endfunction()

# layer_classify(<path relative to the root> <out-kind> <out-owner> <out-test>)
# Kind is a layer name, "platform-ui", or "" when the path is in no layer (no
# folder, or a first folder not in the table). Owner is the subsystem of a
# commands folder. Test is TRUE when the path lies in a tests/ folder; the
# tests/ folder itself is dropped before classifying.
function(layer_classify path out_kind out_owner out_test)
  string(REPLACE "/" ";" parts "${path}")
  list(POP_BACK parts)            # the file name
  set(test FALSE)
  list(LENGTH parts n)
  if(n GREATER 1)
    list(SUBLIST parts 1 -1 below)
    if("tests" IN_LIST below)
      set(test TRUE)
      list(FILTER below EXCLUDE REGEX "^tests$")
      list(GET parts 0 first)
      set(parts "${first}")
      list(APPEND parts ${below})
      list(LENGTH parts n)
    endif()
  endif()
  set(kind "")
  set(owner "")
  if(n GREATER 0)
    list(GET parts 0 d0)
    set(d1 "")
    if(n GREATER 1)
      list(GET parts 1 d1)
    endif()
    if(d0 IN_LIST LAYER_COMMAND_OWNERS AND d1 STREQUAL "commands")
      set(kind commands)
      set(owner "${d0}")
    elseif(d0 STREQUAL "platform" AND d1 STREQUAL "qtui")
      set(kind platform-qtui)
    elseif(d0 STREQUAL "platform" AND d1 IN_LIST LAYER_PLATFORM_UI_FOLDERS)
      set(kind platform-ui)
    elseif(NOT test AND d0 IN_LIST LAYER_STATE_FOLDERS AND n EQUAL 1
           AND path MATCHES "/[^/]+_state\\.(h|hpp|cpp)$")
      set(kind program)
    elseif(d0 IN_LIST LAYER_FOLDERS)
      set(kind "${d0}")
    endif()
  endif()
  set(${out_kind} "${kind}" PARENT_SCOPE)
  set(${out_owner} "${owner}" PARENT_SCOPE)
  set(${out_test} "${test}" PARENT_SCOPE)
endfunction()

# layer_may_use(<layer> <own subsystem> <target kind> <target owner> <out>)
function(layer_may_use layer own kind owner out)
  set(uses "${LAYER_USES_${layer}}")
  set(ok FALSE)
  if("*" IN_LIST uses)
    set(ok TRUE)
  endif()
  if(kind STREQUAL "commands")
    if("commands" IN_LIST uses OR ("own-commands" IN_LIST uses AND owner STREQUAL own))
      set(ok TRUE)
    elseif("lower-commands" IN_LIST uses)
      list(FIND LAYER_COMMAND_OWNERS "${own}" own_at)
      list(FIND LAYER_COMMAND_OWNERS "${owner}" used_at)
      if(own_at GREATER -1 AND used_at GREATER_EQUAL own_at)
        set(ok TRUE)
      endif()
    endif()
  elseif(kind IN_LIST uses)
    set(ok TRUE)
  elseif(kind STREQUAL "platform-qtui" AND "platform-ui" IN_LIST uses)
    set(ok TRUE)                  # "platform-ui" in a use list covers the Qt view too
  endif()
  if("!${kind}" IN_LIST uses)
    set(ok FALSE)
  endif()
  set(${out} "${ok}" PARENT_SCOPE)
endfunction()

# layer_folder_extra(<file or folder> <what it uses> <out>): TRUE when a row of
# LAYER_FOLDER_EXTRAS lets that folder use it.
function(layer_folder_extra path used out)
  set(ok FALSE)
  foreach(entry IN LISTS LAYER_FOLDER_EXTRAS)
    string(REGEX MATCH "^([^ ]+) *: *([^ ]+)$" _ "${entry}")
    string(FIND "${path}" "${CMAKE_MATCH_1}" in_folder)
    string(FIND "${used}" "${CMAKE_MATCH_2}" uses)
    if(in_folder EQUAL 0 AND uses EQUAL 0)
      set(ok TRUE)
    endif()
  endforeach()
  set(${out} "${ok}" PARENT_SCOPE)
endfunction()

# How the including file's layer is named in messages: "transform/ (engine)",
# "peaks/commands/".
function(layer_describe kind owner out)
  if(kind STREQUAL "commands")
    set(text "${owner}/commands/")
  elseif(kind IN_LIST LAYER_ENGINES)
    set(text "${kind}/ (engine)")
  elseif(kind STREQUAL "shell")
    set(text "shell/ (start-up, dispatcher, conversation server)")
  elseif(kind STREQUAL "plotassist")
    set(text "plotassist/ (GRAPHYTE's library)")
  elseif(kind STREQUAL "platform-ui")
    set(text "platform/ui/ (the user-interface model)")
  elseif(kind STREQUAL "platform-qtui")
    set(text "platform/qtui/ (the Qt view)")
  elseif(kind STREQUAL "platform")
    set(text "platform/ (the run-time below the user interface)")
  else()
    set(text "${kind}/")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The files: the table's top-level folders, without build*/ and .git folders.
set(files "")
foreach(folder IN LISTS LAYER_FOLDERS)
  if(IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
      "${SOURCE_DIR}/${folder}/*.h"
      "${SOURCE_DIR}/${folder}/*.hpp"
      "${SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND files ${found})
  endif()
endforeach()
list(FILTER files EXCLUDE REGEX "(^|/)(build[^/]*|\\.git)/")
list(SORT files)

set(bad 0)
set(checked 0)

# Top-level folders with sources that the table does not know.
file(GLOB top_entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT top_entries)
foreach(entry IN LISTS top_entries)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${entry}" OR entry MATCHES "^(build|\\.)"
     OR entry IN_LIST LAYER_FOLDERS OR entry IN_LIST LAYER_NON_CODE_FOLDERS)
    continue()
  endif()
  file(GLOB_RECURSE stray RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${entry}/*.h" "${SOURCE_DIR}/${entry}/*.hpp" "${SOURCE_DIR}/${entry}/*.cpp")
  if(stray)
    list(GET stray 0 first_stray)
    message("layers: ${entry}/ holds sources (${first_stray}) but has no row in the layer table")
    math(EXPR bad "${bad} + 1")
  endif()
endforeach()

set(include_regex "(^|\n)[ \t]*#[ \t]*include[ \t]*(\"[^\"\n]*\"|<[^>\n]*>)")
set(state_used "")

foreach(file IN LISTS files)
  layer_classify("${file}" layer own in_tests)
  if(layer STREQUAL "")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")

  file(READ "${SOURCE_DIR}/${file}" content)
  string(REGEX MATCHALL "${include_regex}" directives "${content}")
  if(NOT directives)
    continue()
  endif()
  get_filename_component(file_dir "${file}" DIRECTORY)
  layer_describe("${layer}" "${own}" layer_text)

  # Line numbers: walk through the text, counting the newlines passed.
  set(rest "${content}")
  set(line 1)
  foreach(directive IN LISTS directives)
    string(FIND "${rest}" "${directive}" at)
    string(LENGTH "${directive}" len)
    math(EXPR cut "${at} + ${len}")
    string(SUBSTRING "${rest}" 0 ${cut} passed)
    string(SUBSTRING "${rest}" ${cut} -1 rest)
    string(REGEX REPLACE "[^\n]" "" newlines "${passed}")
    string(LENGTH "${newlines}" count)
    math(EXPR line "${line} + ${count}")
    string(REGEX MATCH "(\"([^\"]*)\"|<([^>]*)>)$" _ "${directive}")
    set(written "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")

    # "./x.h" and "../x.h" are taken relative to the including file. An angle
    # include counts only through its first folder (classified below).
    set(target "${header}")
    if(written MATCHES "^\"" AND target MATCHES "^\\.\\.?/")
      get_filename_component(target "${SOURCE_DIR}/${file_dir}/${target}" ABSOLUTE)
      file(RELATIVE_PATH target "${SOURCE_DIR}" "${target}")
    endif()
    if(NOT target MATCHES "/")
      continue()                  # a header beside the file
    endif()
    layer_classify("${target}" kind owner is_test_header)
    if(kind STREQUAL "")
      continue()                  # not one of ours
    endif()

    layer_may_use("${layer}" "${own}" "${kind}" "${owner}" ok)
    if(NOT ok AND in_tests)
      foreach(extra IN LISTS LAYER_TEST_EXTRAS)
        string(FIND "${target}" "${extra}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
    endif()

    if(NOT ok)
      layer_folder_extra("${file}" "${target}" ok)
    endif()

    layer_is_state_file("${target}" target_is_state)
    if(NOT ok AND target_is_state AND file IN_LIST LAYER_STATE_TRANSITION)
      set(ok TRUE)                # transitional, see LAYER_STATE_TRANSITION
      list(APPEND state_used "${file}")
    endif()

    set(why "")
    if(NOT ok)
      # The folder used, as written: "program/", "peaks/commands/", "platform/qtui/".
      if(kind STREQUAL "commands")
        set(kind_text "${owner}/commands/")
      elseif(kind MATCHES "^platform-")
        string(REGEX MATCH "^platform/[^/]+/" kind_text "${target}")
      else()
        set(kind_text "${kind}/")
      endif()
      if(target_is_state)
        set(why "${layer_text} may not use ${target} (a subsystem's program-wide state, program layer: engines take options and records)")
      elseif(kind STREQUAL "shell")
        set(why "only apps/ may use shell/; nothing calls upward into start-up, the dispatcher or the conversation server")
      elseif(kind STREQUAL "commands" AND layer STREQUAL "commands")
        set(why "${layer_text} may not use ${kind_text} (the commands of a subsystem above its own)")
      elseif(layer IN_LIST LAYER_ENGINES)
        set(why "${layer_text} may not use ${kind_text} (engines do numeric work only; nothing calls upward)")
      elseif(layer STREQUAL "spectrum")
        set(why "${layer_text} may not use ${kind_text} (spectrum/ holds the data the engines work on; nothing calls upward)")
      else()
        set(why "${layer_text} may not use ${kind_text} (nothing calls upward)")
      endif()
    elseif(is_test_header AND NOT in_tests)
      set(why "only test files may use tests/ headers")
    endif()

    if(NOT why STREQUAL "")
      message("layers: ${file}:${line} includes ${written}: ${why}")
      math(EXPR bad "${bad} + 1")
    endif()
  endforeach()
endforeach()

foreach(entry IN LISTS LAYER_STATE_TRANSITION)
  if(NOT entry IN_LIST state_used)
    message("layers: note: ${entry} no longer includes a state header; strike it from LAYER_STATE_TRANSITION")
  endif()
endforeach()

# ---------------------------------------------------------------------------
# Link lines. Each folder's CMakeLists.txt makes its library with qv_library();
# a library may link only libraries of the layers its folder may use, so the
# link lines follow the include rule and can have no cycle. The libraries of
# the test programs (TEST_DEPS) follow the test rule. Repeating a library on the
# link line to break a cycle (LINK_INTERFACE_MULTIPLICITY) is refused outright.
# ---------------------------------------------------------------------------
file(GLOB_RECURSE cmake_lists RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/CMakeLists.txt")
list(FILTER cmake_lists EXCLUDE REGEX "(^|/)(build[^/]*|\\.git)/")
set(link_bad 0)
set(library_names "")
# First pass: which folder makes which library.
foreach(list_file IN LISTS cmake_lists)
  get_filename_component(dir "${list_file}" DIRECTORY)
  file(READ "${SOURCE_DIR}/${list_file}" text)
  string(REGEX MATCHALL "qv_library\\([ \t\n]*[A-Za-z0-9_]+" made "${text}")
  foreach(m IN LISTS made)
    string(REGEX REPLACE "^qv_library\\([ \t\n]*" "" lib "${m}")
    list(APPEND library_names "${lib}")
    set(LIBRARY_DIR_${lib} "${dir}")
  endforeach()
endforeach()
# Second pass: what each library links.
foreach(list_file IN LISTS cmake_lists)
  get_filename_component(dir "${list_file}" DIRECTORY)
  file(READ "${SOURCE_DIR}/${list_file}" text)
  if(text MATCHES "LINK_INTERFACE_MULTIPLICITY")
    message("layers: ${list_file} repeats libraries on the link line (LINK_INTERFACE_MULTIPLICITY): a cycle between libraries")
    math(EXPR link_bad "${link_bad} + 1")
  endif()
  string(REGEX MATCHALL "(qv_library|target_link_libraries)\\([^)]*\\)" calls "${text}")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^[a-z_]+\\(|\\)$" "" args "${call}")
    string(REGEX REPLACE "[ \t\n]+" ";" args "${args}")
    list(FILTER args EXCLUDE REGEX "^$")
    list(POP_FRONT args owner_lib)
    if(NOT owner_lib IN_LIST library_names)
      continue()                  # a program or tool: apps/, tests, generators
    endif()
    layer_classify("${LIBRARY_DIR_${owner_lib}}/x.cpp" layer own _)
    set(section DEPS)
    foreach(arg IN LISTS args)
      if(arg MATCHES "^(DEPS|TEST_DEPS|OBJECTS|EXCLUDE|PUBLIC|PRIVATE|INTERFACE)$")
        set(section "${arg}")
        continue()
      endif()
      if(section MATCHES "^(OBJECTS|EXCLUDE)$" OR NOT arg IN_LIST library_names)
        continue()
      endif()
      layer_classify("${LIBRARY_DIR_${arg}}/x.cpp" kind owner _)
      if(kind STREQUAL "")
        continue()
      endif()
      layer_may_use("${layer}" "${own}" "${kind}" "${owner}" ok)
      if(NOT ok AND section STREQUAL "TEST_DEPS")
        string(FIND "${LIBRARY_DIR_${arg}}/" "${LAYER_TEST_EXTRAS}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
        if(NOT ok)
          layer_folder_extra("${LIBRARY_DIR_${owner_lib}}/tests/" "${LIBRARY_DIR_${arg}}/" ok)
        endif()
      endif()
      if(NOT ok)
        message("layers: ${list_file}: ${owner_lib} links ${arg}, a library of ${LIBRARY_DIR_${arg}}/ above its own layer")
        math(EXPR link_bad "${link_bad} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad GREATER 0 OR link_bad GREATER 0)
  message(FATAL_ERROR "layers: ${bad} upward include(s) in ${checked} files checked, ${link_bad} upward link(s)")
endif()
message("layers: ${checked} files checked, no upward includes; link lines follow the layers")
