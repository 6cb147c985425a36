# Shared by the engines' layer-check probes: runs a layer check script on a
# scratch tree in which one file holds one include line, and notes in
# PROBE_WRONG when the check's verdict is not the one wanted.
# The probe runs as cmake -DCHECK=<check script> -DWORK_DIR=<scratch folder>
# -P <engine's probe>; the engine's probe sets PROBE_ENGINE and PROBE_LAYERS
# (its folders, lowest first, handed to the check as LAYERS) before it
# includes this file.
if(NOT CHECK OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK and WORK_DIR are required")
endif()
set(PROBE_ROOT ${WORK_DIR}/${PROBE_ENGINE}_layers_probe)
set(PROBE_WRONG "")

function(layer_probe where include want_fault)
  file(REMOVE_RECURSE ${PROBE_ROOT})
  foreach(l IN LISTS PROBE_LAYERS)
    file(WRITE ${PROBE_ROOT}/${l}/own.h "#pragma once\n")
  endforeach()
  file(WRITE ${PROBE_ROOT}/${where}/probe.cpp "${include}\nint probe_value = 0;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROBE_ROOT} "-DLAYERS=${PROBE_LAYERS}" -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(faulted FALSE)
  if(NOT rc EQUAL 0 AND err MATCHES "probe.cpp")
    set(faulted TRUE)
  endif()
  if(NOT faulted STREQUAL want_fault)
    set(PROBE_WRONG "${PROBE_WRONG}  ${where}/probe.cpp with '${include}': fault found ${faulted}, wanted ${want_fault}\n"
        PARENT_SCOPE)
  endif()
endfunction()

# Ends the probe: the scratch tree goes, and a wrong verdict fails the test.
function(layer_probe_finish)
  file(REMOVE_RECURSE ${PROBE_ROOT})
  if(PROBE_WRONG)
    message(FATAL_ERROR "The layer check judged these wrongly:\n${PROBE_WRONG}")
  endif()
  message(STATUS "The layer check finds every include form")
endfunction()
