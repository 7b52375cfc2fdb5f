# For the test scripts run with cmake -P (cmake/consumer_test.cmake,
# cmake/installed_example_test.cmake): run(COMMAND ARGS...) runs a command,
# leaves what it printed in the caller's OUT, and ends the script with the
# command and its output when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE RC OUTPUT_VARIABLE OUT ERROR_VARIABLE OUT)
  if(NOT RC EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${OUT}")
  endif()
  set(OUT "${OUT}" PARENT_SCOPE)
endfunction()
# The compiler and pkg-config the scripts build with, CXX and PKG_CONFIG
# (the tested build's own), else the system's; with TOOLCHAIN (a cross
# build's toolchain file) every project they configure is given it, in
# TOOLCHAIN_OPTION.
if(NOT CXX)
  set(CXX c++)
endif()
if(NOT PKG_CONFIG)
  set(PKG_CONFIG pkg-config)
endif()
set(TOOLCHAIN_OPTION)
if(TOOLCHAIN)
  set(TOOLCHAIN_OPTION -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
