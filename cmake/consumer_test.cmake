# Builds and runs the consumer program of tests/consumers/ with the library
# pulled in one WAY: subdirectory, fetchcontent, installed (this build,
# installed into a fresh prefix) or shared (the library built again as
# shared objects and installed). Given BUILD_DIR, SOURCE_DIR, GENERATOR and
# SANITIZE (this build has the sanitizers).
set(WORK ${BUILD_DIR}/consumers/${WAY})
set(CONSUMERS ${SOURCE_DIR}/tests/consumers)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
# Configures, builds and runs a consumer project; the arguments go to its
# configure step.
function(consumer PROJECT)
  run(${CMAKE_COMMAND} -S ${CONSUMERS}/${PROJECT} -B ${WORK}/consumer -G ${GENERATOR} ${TOOLCHAIN_OPTION} ${ARGN})
  run(${CMAKE_COMMAND} --build ${WORK}/consumer)
  run(${WORK}/consumer/consumer)
  message(STATUS "${WAY}: ${OUT}")
endfunction()
# The consumer linked by hand with what pkg-config says, with and without
# --static, and run; then linked with -static as well, where it must hold
# no shared library at all (not where the sanitizers' runtimes are shared).
function(pkg_config_consumer)
  set(ENV{PKG_CONFIG_PATH} ${WORK}/prefix/lib/pkgconfig)
  foreach(STATIC "" --static)
    execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${STATIC} ttt5-terminal ttt5-script OUTPUT_VARIABLE FLAGS
                    RESULT_VARIABLE RC OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT RC EQUAL 0)
      message(FATAL_ERROR "pkg-config does not know ttt5-terminal and ttt5-script")
    endif()
    separate_arguments(FLAGS UNIX_COMMAND "${FLAGS}")
    # A library built with the sanitizers wants their runtimes linked in;
    # the CMake package says so itself, pkg-config cannot.
    if(SANITIZE AND WAY STREQUAL "installed")
      list(APPEND FLAGS -fsanitize=address,undefined)
    endif()
    run(${CXX} -std=c++20 ${CONSUMERS}/consumer.cpp -o ${WORK}/consumer_pc ${FLAGS} -Wl,-rpath,${WORK}/prefix/lib)
    run(${WORK}/consumer_pc)
  endforeach()
  if(NOT SANITIZE)
    run(${CXX} -std=c++20 ${CONSUMERS}/consumer.cpp -o ${WORK}/consumer_static -static ${FLAGS})
    run(readelf -d ${WORK}/consumer_static)
    if(OUT MATCHES "NEEDED")
      message(FATAL_ERROR "the consumer linked with pkg-config --static and -static loads shared libraries:\n${OUT}")
    endif()
    run(${WORK}/consumer_static)
  endif()
endfunction()

if(WAY STREQUAL "subdirectory" OR WAY STREQUAL "fetchcontent")
  consumer(${WAY} -DTTT5_SOURCE=${SOURCE_DIR})
elseif(WAY STREQUAL "installed")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix)
  # Only the public headers and the version are installed (every file under
  # include/ttt5, as find lists them), and each compiles on its own against
  # them alone, named as a program names it.
  run(find ${WORK}/prefix/include/ttt5 -type f -printf "%P\n")
  string(STRIP "${OUT}" HEADERS)
  string(REPLACE "\n" ";" HEADERS "${HEADERS}")
  list(SORT HEADERS)
  set(PUBLIC console/console.h console/pc.h console/script/script.h console/terminal/terminal.h ui/fastttt5.h
             ui/keyttt5.h ui/readttt5.h ui/strnttt5.h ui/ttt5.h ui/winttt5.h version.h)
  if(NOT HEADERS STREQUAL PUBLIC)
    message(FATAL_ERROR "installed headers: ${HEADERS}\nthe public ones: ${PUBLIC}")
  endif()
  foreach(HEADER ${HEADERS})
    file(WRITE ${WORK}/alone.cpp "#include <ttt5/${HEADER}>\n")
    run(${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only ${WORK}/alone.cpp -I${WORK}/prefix/include)
  endforeach()
  consumer(installed -DCMAKE_PREFIX_PATH=${WORK}/prefix)
  pkg_config_consumer()
  # Asked for QUIET, the package fails softly: a major version it is not,
  # and a dependency that cannot be found.
  file(REMOVE_RECURSE ${WORK}/consumer)
  run(${CMAKE_COMMAND} -S ${CONSUMERS}/installed -B ${WORK}/consumer -G ${GENERATOR} ${TOOLCHAIN_OPTION}
      -DCMAKE_PREFIX_PATH=${WORK}/prefix -DTTT5_VERSION=2.0)
  if(NOT OUT MATCHES "ttt5 not found")
    message(FATAL_ERROR "version 2.0 was taken for this one:\n${OUT}")
  endif()
  file(REMOVE_RECURSE ${WORK}/consumer)
  run(${CMAKE_COMMAND} -S ${CONSUMERS}/installed -B ${WORK}/consumer -G ${GENERATOR} ${TOOLCHAIN_OPTION}
      -DCMAKE_PREFIX_PATH=${WORK}/prefix -DPKG_CONFIG_EXECUTABLE=/bin/false)
  if(NOT OUT MATCHES "ttt5 not found")
    message(FATAL_ERROR "found without terminfo:\n${OUT}")
  endif()
elseif(WAY STREQUAL "shared")
  # Both builds in one prefix, the static one first, as the guide installs
  # them; the consumer asks for the shared one.
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/library -G ${GENERATOR} ${TOOLCHAIN_OPTION} -DBUILD_SHARED_LIBS=ON
      -DPAY_PROGRAM=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  run(${CMAKE_COMMAND} --build ${WORK}/library)
  run(${CMAKE_COMMAND} --install ${WORK}/library --prefix ${WORK}/prefix)
  consumer(installed -DCMAKE_PREFIX_PATH=${WORK}/prefix -Dttt5_SHARED=ON)
  # The consumer loads the shared libraries by their versioned names.
  run(readelf -d ${WORK}/consumer/consumer)
  foreach(LIBRARY libttt5.so.1 libttt5_terminal.so.1 libttt5_script.so.1)
    if(NOT OUT MATCHES "NEEDED[^\n]*\\[${LIBRARY}\\]")
      message(FATAL_ERROR "the consumer does not load ${LIBRARY}:\n${OUT}")
    endif()
  endforeach()
  # And takes each library's names at their version node.
  run(nm -D --undefined-only ${WORK}/consumer/consumer)
  foreach(NODE TTT5_1 TTT5_TERMINAL_1 TTT5_SCRIPT_1)
    if(NOT OUT MATCHES "@${NODE}\n")
      message(FATAL_ERROR "the consumer takes no name at version ${NODE}:\n${OUT}")
    endif()
  endforeach()
  # The front end's insides are not exported.
  run(nm -DC --defined-only ${WORK}/prefix/lib/libttt5_terminal.so.1)
  if(OUT MATCHES "term_input|term_output|term_kinds|term_buffer|term_raw_signals")
    message(FATAL_ERROR "the terminal front end exports its insides:\n${OUT}")
  endif()
  # Nor are the library's own: the machine's counters and the state behind
  # its services, the field editor's procedures.
  run(nm -DC --defined-only ${WORK}/prefix/lib/libttt5.so.1)
  if(OUT MATCHES "pc::(INTERRUPTS_ENABLED|DISPLAY_ACCESSES|RETRACE_READS|BIOS_ROWS|MOUSE_(X|Y|BUTTONS|PRESSES|BUTTON_READS)|SPEAKER_HZ|HEAP_FREE)"
     OR OUT MATCHES "READTTT5::(LAYOUT_FIELD|EDIT_FIELD|MESSAGE_ROW|INVALID_NUMBER_MSG|RANGE_ERROR_MSG)")
    message(FATAL_ERROR "the library exports its insides:\n${OUT}")
  endif()
  pkg_config_consumer()
else()
  message(FATAL_ERROR "no such way: ${WAY}")
endif()
