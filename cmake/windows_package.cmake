# make windows-package: the Windows build (BUILD_DIR) installed, pay.exe
# and the kit, with README-windows.txt at its top, in a folder and a zip of
# it (Debian's zip) in OUT_DIR: pay-VERSION-windows-x86_64.zip. Given
# BUILD_DIR, SOURCE_DIR and OUT_DIR; NAME_VARIABLE, when given, names a
# variable of the including script that gets the zip's path.
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
# The version as the build wrote it into the library's version header.
file(STRINGS ${BUILD_DIR}/include/ttt5/version.h VERSION_LINE REGEX "^#define TTT5_VERSION \"")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" VERSION "${VERSION_LINE}")
string(REGEX REPLACE "\\..*" "" VERSION_MAJOR "${VERSION}")
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "no version in ${BUILD_DIR}/include/ttt5/version.h: is it the Windows build?")
endif()
if(NOT EXISTS ${BUILD_DIR}/pay.exe)
  message(FATAL_ERROR "${BUILD_DIR} holds no pay.exe: make windows builds it")
endif()
set(NAME pay-${VERSION}-windows-x86_64)
get_filename_component(OUT_DIR ${OUT_DIR} ABSOLUTE)
# A fresh folder and zip: zip adds to an archive that is there already.
file(REMOVE_RECURSE ${OUT_DIR}/${NAME} ${OUT_DIR}/${NAME}.zip)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${OUT_DIR}/${NAME})
configure_file(${SOURCE_DIR}/cmake/README-windows.txt.in ${OUT_DIR}/${NAME}/README-windows.txt @ONLY
               NEWLINE_STYLE CRLF)
# The project's licence goes with every copy, as LICENSE.txt in Windows'
# line ends.
if(EXISTS ${SOURCE_DIR}/LICENSE)
  file(READ ${SOURCE_DIR}/LICENSE LICENSE)
  string(REPLACE "\r\n" "\n" LICENSE "${LICENSE}")
  string(REPLACE "\n" "\r\n" LICENSE "${LICENSE}")
  file(WRITE ${OUT_DIR}/${NAME}/LICENSE.txt "${LICENSE}")
endif()
run(zip -q -r -X ${NAME}.zip ${NAME} WORKING_DIRECTORY ${OUT_DIR})
message(STATUS "${OUT_DIR}/${NAME}.zip")
if(NAME_VARIABLE)
  set(${NAME_VARIABLE} ${OUT_DIR}/${NAME}.zip)
endif()
