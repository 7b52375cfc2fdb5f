# What every consumer project checks of the library it pulled in, and the
# consumer program itself (LIBRARY, TERMINAL and SCRIPT: the targets to link).
set(CONSUMER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/consumer.cpp)
function(consumer_program)
  # Pulled into another project, the library builds alone and without
  # warnings as errors.
  foreach(target pay pay_app ask_number term_input_test)
    if(TARGET ${target})
      message(FATAL_ERROR "the library's project built its own target ${target} inside a consumer")
    endif()
  endforeach()
  if(TARGET ttt5_terminal)
    get_target_property(OPTIONS ttt5_terminal COMPILE_OPTIONS)
    if(OPTIONS MATCHES "-Werror")
      message(FATAL_ERROR "the library forces -Werror on a consumer")
    endif()
  endif()
  add_executable(consumer ${CONSUMER_SOURCE})
  target_link_libraries(consumer PRIVATE ttt5::ttt5 ttt5::terminal ttt5::script)
  # No standard set here: the library's targets ask for C++20 themselves.
  get_target_property(STANDARD consumer CXX_STANDARD)
  if(STANDARD)
    message(FATAL_ERROR "the consumer must not set a standard of its own")
  endif()
endfunction()
