# The targets every build of the project shares, each defined here once
# with its sources by name: the native build (CMakeLists.txt), the Windows
# build (cmake/windows.cmake) and the web build (cmake/web.cmake) include
# this file and add each its own front end beside them, which the program
# is linked with, and what else it alone has.

# ---- The text-window library: the modules in ui/ on the emulated machine and
# its console services (console/pc, console/console). Static, or shared with
# BUILD_SHARED_LIBS (cmake/options.cmake: pay_library_version).
add_library(ttt5 ui/decimal.cpp ui/fastttt5.cpp ui/keyttt5.cpp ui/readttt5.cpp ui/strnttt5.cpp ui/ttt5.cpp
                 ui/winttt5.cpp console/pc.cpp console/console.cpp)
ttt5_public_headers(ttt5 ui/fastttt5.h ui/keyttt5.h ui/readttt5.h ui/strnttt5.h ui/ttt5.h ui/winttt5.h
                    console/pc.h console/console.h)
# The version, written once (project() in CMakeLists.txt): its macros and
# TTT5::VERSION(), the version of the library a program runs with.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${PROJECT_BINARY_DIR}/include/ttt5/version.h @ONLY)
target_compile_features(ttt5 PUBLIC cxx_std_20)
pay_library_version(ttt5 ttt5.map)
pay_target_options(ttt5)
add_library(ttt5::ttt5 ALIAS ttt5)

# ---- The sequence layer: the key decoder, the renderer and the code page
# 437 glyphs, for any front end that speaks terminal sequences. Portable: no
# system header beyond the C++ library (the Windows build compiles it too,
# which checks that). Always an archive, inside the front ends: none of it
# is API.
add_library(ttt5_sequences STATIC console/sequences/term_glyphs.cpp console/sequences/term_input.cpp
                                  console/sequences/term_output.cpp)
target_link_libraries(ttt5_sequences PUBLIC ttt5)
set_target_properties(ttt5_sequences PROPERTIES EXPORT_NAME sequences POSITION_INDEPENDENT_CODE ${BUILD_SHARED_LIBS})
pay_target_options(ttt5_sequences)

# ---- The Windows console front end's keys and cells, pure functions: in
# the Windows front end, and elsewhere for their tests. Built only where
# something links them.
add_library(ttt5_windows_map STATIC EXCLUDE_FROM_ALL console/windows/windows_keys.cpp
                                                     console/windows/windows_cells.cpp)
target_link_libraries(ttt5_windows_map PUBLIC ttt5 ttt5_sequences)
pay_target_options(ttt5_windows_map)

# ---- The scripted front end: queued input and a virtual clock, for tests.
# Never linked into the program. POSIX (each session runs in a child
# process): not in the Windows build.
if(NOT WIN32)
  add_library(ttt5_script console/script/script.cpp)
  target_link_libraries(ttt5_script PUBLIC ttt5)
  set_target_properties(ttt5_script PROPERTIES EXPORT_NAME script)
  ttt5_public_headers(ttt5_script console/script/script.h)
  pay_library_version(ttt5_script ttt5_script.map)
  pay_target_options(ttt5_script)
  add_library(ttt5::script ALIAS ttt5_script)
endif()

# ---- The pay calculator: its modules apart from the entry point, so that
# the tests can run the whole program on the scripted console; and the
# program, which each build links with its front end.
if(PAY_PROGRAM)
  add_library(pay_app STATIC app/pay.cpp app/prsspace.cpp app/tamberly.cpp)
  target_link_libraries(pay_app PUBLIC ttt5)
  pay_target_options(pay_app)

  add_executable(pay app/main.cpp)
  target_link_libraries(pay PRIVATE pay_app)
  pay_target_options(pay)
  set_target_properties(pay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endif()
