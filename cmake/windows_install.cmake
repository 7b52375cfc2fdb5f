# Installing the Windows build: a kit a Windows program builds against
# with mingw-w64's GCC. The public headers under include/ttt5 (included as
# <ttt5/ui/winttt5.h>, with include/ on the path; the Windows console
# front end's as <ttt5/console/windows/windows_console.h>), the archives,
# and a CMake package: find_package(ttt5) gives ttt5::ttt5 and
# ttt5::windows. The sequence layer and the front end's key and cell
# mappings are archives of their own, exported (ttt5::sequences,
# ttt5::windows_map) only as what ttt5::windows links: none of them is
# API. Beside them, the project's mingw-w64 toolchain file, for a cross
# build from Debian, and the examples' sources, which build against the
# kit; with the program, pay.exe in bin/.
include(CMakePackageConfigHelpers)

ttt5_install_headers()

set(TTT5_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ttt5)
install(TARGETS ttt5 ttt5_sequences ttt5_windows_map ttt5_windows EXPORT ttt5Targets COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT ttt5Targets NAMESPACE ttt5:: FILE ttt5Targets.cmake DESTINATION ${TTT5_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/ttt5Config-windows.cmake.in ${PROJECT_BINARY_DIR}/ttt5Config.cmake
                              INSTALL_DESTINATION ${TTT5_CMAKE_DIR})
# The version file also refuses a build whose pointers are not 64-bit.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ttt5ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ttt5Config.cmake ${PROJECT_BINARY_DIR}/ttt5ConfigVersion.cmake
        DESTINATION ${TTT5_CMAKE_DIR} COMPONENT development)

install(FILES cmake/mingw-w64-x86_64.cmake DESTINATION ${CMAKE_INSTALL_DATADIR}/ttt5 COMPONENT development)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ttt5/examples COMPONENT development)

if(PAY_PROGRAM)
  install(TARGETS pay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
endif()
