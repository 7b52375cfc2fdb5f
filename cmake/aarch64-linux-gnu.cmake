# Cross-building for 64-bit ARM Linux with Debian's cross compiler (the
# package crossbuild-essential-arm64): `make arm64`, or
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
# The libraries it links with are arm64's own from Debian's multiarch
# (libncurses-dev:arm64 and so on, in /usr/lib/aarch64-linux-gnu), which
# CMake finds through the compiler's library architecture; pkg-config is the
# one that reads arm64's .pc files. What the build runs (the tests, their
# discovery) goes through qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CROSS_TRIPLET aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${CROSS_TRIPLET}-g++ REQUIRED)
find_program(PKG_CONFIG_EXECUTABLE NAMES ${CROSS_TRIPLET}-pkg-config REQUIRED)
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES qemu-aarch64-static qemu-aarch64)
# Programs are the build machine's. Libraries, headers and CMake packages
# are looked for in the cross compiler's root and in arm64's multiarch
# folders (CMake's library architecture, aarch64-linux-gnu), never in the
# build machine's x86_64-linux-gnu ones.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
