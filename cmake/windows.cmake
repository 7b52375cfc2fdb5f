# The Windows build (included from CMakeLists.txt when building for
# Windows): the library on the emulated machine (cmake/targets.cmake), the
# Windows console front end, and the program as one executable that needs
# no DLL beyond Windows' own. The terminal and scripted front ends and the
# tests on them are Linux's. Installed (cmake/windows_install.cmake), the
# library is a kit for Windows programs: headers, archives and a CMake
# package with ttt5::ttt5 and ttt5::windows.

# The library goes into that one executable: archives only.
set(BUILD_SHARED_LIBS OFF)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

# The front end's own archive; the sequence layer and the key and cell
# mappings stay archives of their own behind it, which a program links
# without naming them.
add_library(ttt5_windows STATIC console/windows/windows_console.cpp)
target_link_libraries(ttt5_windows PUBLIC ttt5 PRIVATE ttt5_sequences ttt5_windows_map winmm)
set_target_properties(ttt5_windows PROPERTIES EXPORT_NAME windows)
set_target_properties(ttt5_windows_map PROPERTIES EXPORT_NAME windows_map)
ttt5_public_headers(ttt5_windows console/windows/windows_console.h)
pay_target_options(ttt5_windows)
add_library(ttt5::windows ALIAS ttt5_windows)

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

  # The example programs on the Windows console front end, built here with
  # the project's warnings as users build them against the kit.
  add_subdirectory(examples)
  foreach(example ask_number menu)
    pay_target_options(${example})
  endforeach()
endif()

if(PAY_INSTALL)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_install.cmake)
endif()

# The kit installed into a fresh prefix and built against, by the examples
# and by a project that adds this one as a subdirectory; every installed
# header compiled with <windows.h> before it and after it
# (cmake/windows_kit_test.cmake). Run on the build machine: ctest in this
# build (make windows-test), which then runs an example under wine.
if(PROJECT_IS_TOP_LEVEL AND PAY_INSTALL AND BUILD_TESTING)
  enable_testing()
  add_test(NAME WindowsKitBuildsTheExamples
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DGENERATOR=${CMAKE_GENERATOR} -DCXX=${CMAKE_CXX_COMPILER}
                   -P ${PROJECT_SOURCE_DIR}/cmake/windows_kit_test.cmake)
  set_tests_properties(WindowsKitBuildsTheExamples PROPERTIES TIMEOUT 600)
endif()
