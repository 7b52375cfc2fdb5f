# The Windows build packed as make windows-package packs it
# (cmake/windows_package.cmake), unpacked into a fresh folder, and built
# against as a Windows developer would: the kit's examples with the kit's
# toolchain file and find_package, each one executable that needs no DLL
# beyond Windows' own (make windows-test then runs one under wine, from
# WORK/examples); every installed header compiled alone with <windows.h>
# before it and after it; and a project that adds the library's sources
# with add_subdirectory, which builds none of the project's programs.
# Given BUILD_DIR (the Windows build), SOURCE_DIR, GENERATOR and CXX (its
# compiler).
set(WORK ${BUILD_DIR}/windows-kit-test)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
set(OUT_DIR ${WORK}/package)
set(NAME_VARIABLE ZIP)
include(${CMAKE_CURRENT_LIST_DIR}/windows_package.cmake)
file(MAKE_DIRECTORY ${WORK}/unpacked)
run(unzip -q ${ZIP} -d ${WORK}/unpacked)
set(KIT ${WORK}/unpacked/${NAME})   # the zip's one folder

# The public headers, the front end's among them, and nothing of the
# insides; the archives; the package.
run(find ${KIT}/include/ttt5 -type f -printf "%P\n")
string(STRIP "${OUT}" HEADERS)
string(REPLACE "\n" ";" HEADERS "${HEADERS}")
list(SORT HEADERS)
set(PUBLIC console/console.h console/pc.h console/windows/windows_console.h ui/fastttt5.h ui/keyttt5.h
           ui/readttt5.h ui/strnttt5.h ui/ttt5.h ui/winttt5.h version.h)
if(NOT HEADERS STREQUAL PUBLIC)
  message(FATAL_ERROR "installed headers: ${HEADERS}\nthe public ones: ${PUBLIC}")
endif()
if(EXISTS ${SOURCE_DIR}/LICENSE AND NOT EXISTS ${KIT}/LICENSE.txt)
  message(FATAL_ERROR "the kit carries no LICENSE.txt")
endif()
foreach(FILE README-windows.txt bin/pay.exe lib/libttt5.a lib/libttt5_windows.a lib/cmake/ttt5/ttt5Config.cmake
             share/ttt5/mingw-w64-x86_64.cmake share/ttt5/examples/CMakeLists.txt)
  if(NOT EXISTS ${KIT}/${FILE})
    message(FATAL_ERROR "the kit has no ${FILE}")
  endif()
endforeach()

# Each header alone against the kit, with the whole of <windows.h> (its
# MOUSE_MOVED, min and max macros among it) first and then last.
foreach(HEADER ${HEADERS})
  file(WRITE ${WORK}/first.cpp "#include <windows.h>\n#include <ttt5/${HEADER}>\n")
  file(WRITE ${WORK}/last.cpp "#include <ttt5/${HEADER}>\n#include <windows.h>\n")
  foreach(ORDER first last)
    run(${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I${KIT}/include ${WORK}/${ORDER}.cpp)
  endforeach()
endforeach()

# The examples shipped in the kit, built against it.
run(${CMAKE_COMMAND} -S ${KIT}/share/ttt5/examples -B ${WORK}/examples -G ${GENERATOR}
    --toolchain ${KIT}/share/ttt5/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=${KIT}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run(${CMAKE_COMMAND} --build ${WORK}/examples)
string(REGEX REPLACE "g\\+\\+(-posix)?$" "objdump" OBJDUMP ${CXX})
foreach(EXAMPLE ask_number menu)
  if(NOT EXISTS ${WORK}/examples/${EXAMPLE}.exe)
    message(FATAL_ERROR "the example ${EXAMPLE} was not built")
  endif()
  run(${OBJDUMP} -p ${WORK}/examples/${EXAMPLE}.exe)
  string(REGEX MATCHALL "DLL Name: [^\n]*" DLLS "${OUT}")
  foreach(DLL ${DLLS})
    if(NOT DLL MATCHES "DLL Name: (KERNEL32|msvcrt|WINMM)\\.dll")
      message(FATAL_ERROR "${EXAMPLE}.exe needs a DLL that is not Windows' own: ${DLL}")
    endif()
  endforeach()
endforeach()

# Built as a subdirectory of somebody else's Windows program: only the
# library, none of the project's programs.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumers/windows -B ${WORK}/subdirectory -G ${GENERATOR}
    --toolchain ${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake -DTTT5_SOURCE=${SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${WORK}/subdirectory)
file(GLOB_RECURSE PROGRAMS RELATIVE ${WORK}/subdirectory ${WORK}/subdirectory/*.exe)
list(FILTER PROGRAMS EXCLUDE REGEX "^CMakeFiles/")   # CMake's own compiler checks
if(NOT PROGRAMS STREQUAL "consumer.exe")
  message(FATAL_ERROR "the subdirectory build made these programs: ${PROGRAMS}")
endif()
