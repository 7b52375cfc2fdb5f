# The Windows build (included from CMakeLists.txt when building for
# Windows): the library on the emulated machine (cmake/targets.cmake), the
# Windows console front end, and the program as one executable that needs
# no DLL beyond Windows' own. The terminal and scripted front ends and the
# tests are Linux's.

# The library goes into that one executable: archives only.
set(BUILD_SHARED_LIBS OFF)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

add_library(ttt5_windows STATIC console/windows/windows_console.cpp)
target_link_libraries(ttt5_windows PUBLIC ttt5 ttt5_sequences ttt5_windows_map winmm)
pay_target_options(ttt5_windows)

if(PAY_PROGRAM)
  target_link_libraries(pay PRIVATE ttt5_windows)
  # The C++ runtime, GCC's and the threads library linked in.
  target_link_options(pay PRIVATE -static)

  # For the tests under wine: runs the program in a windowed console and
  # writes what the console holds to a file the tests read.
  add_executable(console_peek tests/wine/console_peek.cpp)
  pay_target_options(console_peek)
  target_link_options(console_peek PRIVATE -static -municode)
  set_target_properties(console_peek PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endif()
