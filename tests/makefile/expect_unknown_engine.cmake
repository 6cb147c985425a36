# make run ENGINE=nosuch fails at once: non-zero status, a message that names
# every engine, and nothing installed or configured (its build folder is never
# made).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${BUILD}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
          ${MAKE} -C ${SOURCE} run ENGINE=nosuch BUILD=${BUILD}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "make run ENGINE=nosuch succeeded:\n${out}")
endif()
if(NOT out MATCHES "nosuch")
  message(FATAL_ERROR "the refusal does not name the engine asked for:\n${out}")
endif()
foreach(engine IN LISTS ENGINES)
  if(NOT out MATCHES "[ :]${engine}([ .,;]|$)")
    message(FATAL_ERROR "the refusal does not name the engine ${engine}:\n${out}")
  endif()
endforeach()
if(EXISTS "${BUILD}")
  file(REMOVE_RECURSE "${BUILD}")
  message(FATAL_ERROR "make run configured a build before refusing the name:\n${out}")
endif()
