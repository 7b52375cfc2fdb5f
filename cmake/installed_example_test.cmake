# Installs the library into a fresh prefix and builds the examples against
# it, once with its CMake package and once with pkg-config (ask_number,
# then again fully static), as a user would, and runs ask_number whole on
# the installed scripted front end.
set(WORK ${BUILD_DIR}/installed-example)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK}/build -G ${GENERATOR} ${TOOLCHAIN_OPTION}
    -DCMAKE_PREFIX_PATH=${WORK}/prefix)
run(${CMAKE_COMMAND} --build ${WORK}/build)
if(NOT EXISTS ${WORK}/build/ask_number OR NOT EXISTS ${WORK}/build/menu)
  message(FATAL_ERROR "the examples were not built")
endif()
# Built against the installed library, the example runs whole.
run(${WORK}/build/ask_number_check)
# The same with pkg-config.
set(ENV{PKG_CONFIG_PATH} ${WORK}/prefix/lib/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs --static ttt5-terminal OUTPUT_VARIABLE FLAGS RESULT_VARIABLE RC
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT RC EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know ttt5-terminal")
endif()
separate_arguments(FLAGS UNIX_COMMAND "${FLAGS}")
# A library built with the sanitizers wants their runtimes linked in; the
# CMake package says so itself, pkg-config cannot.
if(SANITIZE)
  list(APPEND FLAGS -fsanitize=address,undefined)
endif()
run(${CXX} ${SOURCE_DIR}/examples/ask_number/main.cpp ${SOURCE_DIR}/examples/ask_number/ask_number.cpp
    -std=c++20 -o ${WORK}/ask_number_pc ${FLAGS})
# And fully static, as a program is shipped to machines without the
# library: nothing of ttt5, nor anything else, loaded at run time.
if(NOT SANITIZE)
  run(${CXX} ${SOURCE_DIR}/examples/ask_number/main.cpp ${SOURCE_DIR}/examples/ask_number/ask_number.cpp
      -std=c++20 -static -o ${WORK}/ask_number_static ${FLAGS})
  run(readelf -d ${WORK}/ask_number_static)
  if(OUT MATCHES "NEEDED")
    message(FATAL_ERROR "ask_number linked with -static loads shared libraries:\n${OUT}")
  endif()
endif()
