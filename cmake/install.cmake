# Installing the library: the public headers under include/ttt5 (included
# as <ttt5/ui/winttt5.h>, with include/ on the path), the
# libraries, a CMake package (find_package(ttt5): ttt5::ttt5,
# ttt5::terminal, ttt5::script) and pkg-config files (ttt5, ttt5-terminal,
# ttt5-script), for a static or a shared build, or both into one prefix (a
# static build first, then a shared one: the pkg-config files are then the
# shared build's, which also serve a static link with --static).
include(CMakePackageConfigHelpers)

# The headers a program includes (ttt5_public_headers: the library's
# modules, the machine and console services, each front end's open call)
# and the version. The front ends' insides (the sequence layer, the
# terminal's kinds, buffer and signals) stay here, and so do the modules'
# and the machine's own (each *_internal.h, for the tests beside the header
# it completes). The number conversions behind the string helpers
# (ui/decimal.h) are theirs alone.
ttt5_install_headers()

if(BUILD_SHARED_LIBS)
  set(TTT5_KIND shared)
  set(TTT5_LIBRARIES ttt5 ttt5_terminal ttt5_script)
else()
  set(TTT5_KIND static)
  # The terminal front end's archive needs the sequence layer's beside it.
  set(TTT5_LIBRARIES ttt5 ttt5_sequences ttt5_terminal ttt5_script)
endif()
# A shared build installs the sequence layer's archive as well (it is inside
# libttt5_terminal.so), so that pkg-config --static finds every archive a
# static link of the terminal front end needs where both builds are
# installed.
if(BUILD_SHARED_LIBS)
  install(TARGETS ttt5_sequences ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()
install(TARGETS ${TTT5_LIBRARIES} EXPORT ttt5Targets COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT ttt5Targets NAMESPACE ttt5:: FILE ttt5Targets-${TTT5_KIND}.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ttt5 COMPONENT development)
configure_package_config_file(cmake/ttt5Config.cmake.in ${PROJECT_BINARY_DIR}/ttt5Config.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ttt5)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ttt5ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ttt5Config.cmake ${PROJECT_BINARY_DIR}/ttt5ConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ttt5 COMPONENT development)

# pkg-config: a shared library finds its own dependencies, so a program
# names the sequence layer and terminfo only to link statically
# (Libs.private, which --static adds); the archives need them on every
# link. Only the library (-ltinfo), never its Cflags: terminfo's pkg-config
# module defines _XOPEN_SOURCE, which would change the program's own
# compile.
if(BUILD_SHARED_LIBS)
  set(PC_TERMINAL_LIBS "-lttt5_terminal")
  set(PC_TERMINAL_PRIVATE "Libs.private: -lttt5_sequences -ltinfo")
else()
  set(PC_TERMINAL_LIBS "-lttt5_terminal -lttt5_sequences -ltinfo")
  set(PC_TERMINAL_PRIVATE "")
endif()
file(RELATIVE_PATH PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(pc ttt5 ttt5-terminal ttt5-script)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

# The program and its manual page, for its own package (component program).
if(PAY_PROGRAM)
  install(TARGETS pay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  # The page names the version, from the project's own.
  configure_file(docs/man/pay.1.in ${PROJECT_BINARY_DIR}/pay.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pay.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()
