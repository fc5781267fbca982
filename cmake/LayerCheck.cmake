# Registers qv_layers: the layering check of cmake/check_layers.cmake, run over
# the whole source tree. It fails when a file includes a header from a layer
# above its own (an engine using program/ or panels/, anything but apps/ using
# shell/, one subsystem's commands using another's, ...). The layer table is at
# the top of cmake/check_layers.cmake.
#
# Include it after enable_testing(). The check reads the sources only; it needs
# nothing built.
add_test(NAME qv_layers
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
