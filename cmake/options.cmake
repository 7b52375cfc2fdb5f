# The options of every target of this project's own, in each of its builds
# (native, Windows, web): the warnings, as errors with PAY_WERROR (built on
# its own, not when pulled into another project); with PAY_SANITIZE the
# address and undefined-behaviour sanitizers; with PAY_FUZZ the same
# sanitizers and libFuzzer's coverage, which a target named with
# WITHOUT_COVERAGE goes without (a harness's own checks would only slow
# the fuzzer down and steer it by their loops). The sanitizers' runtimes
# go to whatever links the target.
#   pay_target_options(TARGET [WITHOUT_COVERAGE])
function(pay_target_options TARGET)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "WITHOUT_COVERAGE" "" "")
  # The project's own code names its files from the top of the tree
  # ("ui/winttt5.h", "console/pc_internal.h"); a consumer sees only the
  # public headers, under ttt5/ (ttt5_public_headers).
  target_include_directories(${TARGET} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${TARGET} PRIVATE -Wall -Wextra -Wpedantic)
  if(PAY_WERROR)
    target_compile_options(${TARGET} PRIVATE -Werror)
  endif()
  if(PAY_SANITIZE OR PAY_FUZZ)
    set(SANITIZERS address,undefined)
    if(PAY_FUZZ AND NOT ARG_WITHOUT_COVERAGE)
      set(SANITIZERS fuzzer-no-link,${SANITIZERS})
    endif()
    target_compile_options(${TARGET} PRIVATE -fsanitize=${SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${TARGET} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# A shared library's version and exported names: it exports only the
# namespaces a program calls (the version script MAP beside this file), so
# that its insides can change without a new SONAME. Nothing for an archive.
function(pay_library_version TARGET MAP)
  get_target_property(TYPE ${TARGET} TYPE)
  if(TYPE STREQUAL SHARED_LIBRARY)
    set_target_properties(${TARGET} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                               LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/${MAP})
    target_link_options(${TARGET} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/${MAP}
                                          -Wl,--no-undefined)
  endif()
endfunction()

# The public headers of a library target, named by their place in the tree
# (ui/winttt5.h): a program includes them as <ttt5/ui/winttt5.h>, from the
# build tree (forwarding headers under the build's include/ttt5, which the
# target gives its users) and from an install (include/ttt5, installed by
# cmake/install.cmake from the list this keeps) alike. A public header
# names another one by its relative path ("pc.h", "../pc.h"), which holds in
# both places.
#   ttt5_public_headers(TARGET HEADER...)
function(ttt5_public_headers TARGET)
  foreach(HEADER ${ARGN})
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/include/ttt5/${HEADER}
         CONTENT "// Generated: the header as it is installed, for the build tree.\n#include \"${PROJECT_SOURCE_DIR}/${HEADER}\"\n")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TTT5_PUBLIC_HEADERS ${ARGN})
  target_include_directories(${TARGET} PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

# Installs the public headers the targets named (ttt5_public_headers) and
# the version under include/ttt5, as a program includes them.
function(ttt5_install_headers)
  get_property(HEADERS GLOBAL PROPERTY TTT5_PUBLIC_HEADERS)
  foreach(HEADER ${HEADERS})
    get_filename_component(FOLDER ${HEADER} DIRECTORY)
    install(FILES ${HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ttt5/${FOLDER} COMPONENT development)
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/include/ttt5/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ttt5
          COMPONENT development)
endfunction()
