# The Windows build (included from CMakeLists.txt when building for
# Windows): the library on the emulated machine, the Windows console front
# end, and the program as one executable that needs no DLL beyond Windows'
# own. The terminal and scripted front ends and the tests are Linux's.

function(pay_windows_options TARGET)
  target_compile_options(${TARGET} PRIVATE -Wall -Wextra -Wpedantic)
  if(PAY_WERROR)
    target_compile_options(${TARGET} PRIVATE -Werror)
  endif()
endfunction()

file(GLOB TTT5_UI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
add_library(ttt5 STATIC ${TTT5_UI_SOURCES} console/pc.cpp console/console.cpp)
target_include_directories(ttt5 PUBLIC ${PROJECT_SOURCE_DIR})
pay_windows_options(ttt5)

# The sequence layer whole (decoder, renderer, glyphs), built here also as
# the check that it needs no POSIX header; the front end uses its code page
# 437 glyph table.
file(GLOB TTT5_SEQUENCES_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/console/sequences/*.cpp)
add_library(ttt5_sequences STATIC ${TTT5_SEQUENCES_SOURCES})
target_link_libraries(ttt5_sequences PUBLIC ttt5)
pay_windows_options(ttt5_sequences)

file(GLOB TTT5_WINDOWS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/console/windows/*.cpp)
add_library(ttt5_windows STATIC ${TTT5_WINDOWS_SOURCES})
target_link_libraries(ttt5_windows PUBLIC ttt5 ttt5_sequences winmm)
pay_windows_options(ttt5_windows)

file(GLOB PAY_APP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.cpp)
list(REMOVE_ITEM PAY_APP_SOURCES ${PROJECT_SOURCE_DIR}/app/main.cpp)
add_library(pay_app STATIC ${PAY_APP_SOURCES})
target_link_libraries(pay_app PUBLIC ttt5)
pay_windows_options(pay_app)

add_executable(pay app/main.cpp)
target_link_libraries(pay PRIVATE pay_app ttt5_windows)
pay_windows_options(pay)
# The C++ runtime, GCC's and the threads library linked in.
target_link_options(pay PRIVATE -static)
set_target_properties(pay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# For the tests under wine: runs the program in a windowed console and
# writes what the console holds to a file the tests read.
add_executable(console_peek tests/wine/console_peek.cpp)
pay_windows_options(console_peek)
target_link_options(console_peek PRIVATE -static -municode)
set_target_properties(console_peek PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
