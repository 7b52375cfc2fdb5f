# Cross-building for 64-bit Windows with Debian's mingw-w64 (the package
# g++-mingw-w64-x86-64): `make windows`, or
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
# The compiler with POSIX threads: the whole C++ library, its threads
# included (the other one, with Win32 threads, lacks them in GCC 12).
find_program(MINGW_CXX NAMES ${MINGW_TRIPLET}-g++-posix ${MINGW_TRIPLET}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${MINGW_CXX})
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLET}-windres)
# Libraries, headers and packages for Windows only: mingw-w64's own, and
# the prefixes the build names in CMAKE_PREFIX_PATH (such as the library's
# Windows kit installed somewhere), searched as they are; never the build
# machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
