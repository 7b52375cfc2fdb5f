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
