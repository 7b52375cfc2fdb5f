# The web build (included from CMakeLists.txt when building with
# emscripten): the library on the emulated machine, the web front end and
# the program as one WebAssembly module with its JavaScript glue, and the
# page that shows it in xterm.js (copied in from console/web/node_modules,
# which `make web` fills from the npm registry). Nothing of the page is
# fetched from elsewhere when it runs.

function(pay_web_options TARGET)
  target_compile_options(${TARGET} PRIVATE -Wall -Wextra -Wpedantic -Werror -Os)
endfunction()

file(GLOB TTT5_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*.cpp)
add_library(ttt5 STATIC ${TTT5_UI_SOURCES} console/pc.cpp console/console.cpp)
target_include_directories(ttt5 PUBLIC ${CMAKE_SOURCE_DIR})
pay_web_options(ttt5)

file(GLOB TTT5_SEQUENCES_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/console/sequences/*.cpp)
add_library(ttt5_sequences STATIC ${TTT5_SEQUENCES_SOURCES})
target_link_libraries(ttt5_sequences PUBLIC ttt5)
pay_web_options(ttt5_sequences)

add_library(ttt5_web STATIC console/web/web_console.cpp)
target_link_libraries(ttt5_web PUBLIC ttt5 ttt5_sequences)
pay_web_options(ttt5_web)

file(GLOB PAY_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
list(REMOVE_ITEM PAY_APP_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp)
add_library(pay_app STATIC ${PAY_APP_SOURCES})
target_link_libraries(pay_app PUBLIC ttt5)
pay_web_options(pay_app)

# The program's blocking waits unwind to the browser and back (ASYNCIFY);
# power-off ends the runtime, so that the page hears the exit code.
# The linker's JavaScript passes need Debian's node modules (acorn), which
# a node other than Debian's own does not look for.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
add_executable(pay app/main.cpp)
target_link_libraries(pay PRIVATE pay_app ttt5_web)
pay_web_options(pay)
target_link_options(pay PRIVATE -Os -sASYNCIFY -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sFILESYSTEM=0)
set_target_properties(pay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX .js)

set(XTERM ${CMAKE_SOURCE_DIR}/console/web/node_modules/@xterm/xterm)
if(NOT EXISTS ${XTERM}/lib/xterm.js)
  message(FATAL_ERROR "xterm.js is missing: `make web` installs it (npm ci in console/web)")
endif()
foreach(FILE index.html page.js)
  configure_file(console/web/${FILE} ${CMAKE_BINARY_DIR}/${FILE} COPYONLY)
endforeach()
configure_file(${XTERM}/lib/xterm.js ${CMAKE_BINARY_DIR}/xterm.js COPYONLY)
configure_file(${XTERM}/css/xterm.css ${CMAKE_BINARY_DIR}/xterm.css COPYONLY)
configure_file(${XTERM}/LICENSE ${CMAKE_BINARY_DIR}/xterm-LICENSE COPYONLY)
