# make run of one engine, fed a short session, leaves `git status` of the
# checkout as it found it, and the engine's files land in the run folder.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --show-toplevel
  RESULT_VARIABLE in_git OUTPUT_QUIET ERROR_QUIET)
if(NOT in_git EQUAL 0)
  message("skipped: ${SOURCE} is not a git checkout")
  return()
endif()

function(checkout_status out)
  execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain --untracked-files=all
    OUTPUT_VARIABLE status RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "git status failed in ${SOURCE}")
  endif()
  string(REPLACE "\n" ";" status "${status}")
  set(${out} "${status}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\n" lines "${SESSION}")
file(WRITE "${SESSION_FILE}" "${lines}\n")
checkout_status(before)
string(TIMESTAMP started "%s" UTC)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
          ${MAKE} -C ${SOURCE} run ENGINE=${ENGINE} BUILD=${BUILD} JOBS=2
  INPUT_FILE "${SESSION_FILE}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
checkout_status(after)

set(left "")
foreach(line IN LISTS after)
  if(NOT line IN_LIST before)
    list(APPEND left "${line}")
    # A file the run left behind is taken away again, so that one failing
    # run does not leave the checkout dirty for the next.
    if(line MATCHES "^\\?\\? (.*)$")
      file(REMOVE "${SOURCE}/${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(left)
  string(REPLACE ";" "\n" left "${left}")
  message(FATAL_ERROR "make run ENGINE=${ENGINE} left in the checkout:\n${left}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make run ENGINE=${ENGINE} failed (${status}):\n${out}")
endif()
if(WRITTEN)
  set(file "${BUILD}/run/${WRITTEN}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${ENGINE} did not write ${WRITTEN} in the run folder ${BUILD}/run")
  endif()
  file(TIMESTAMP "${file}" written "%s" UTC)
  if(written LESS started)
    message(FATAL_ERROR "${ENGINE} did not write ${WRITTEN} in the run folder ${BUILD}/run in this run")
  endif()
endif()
