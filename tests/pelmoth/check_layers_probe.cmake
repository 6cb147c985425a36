# Tries check_layers.cmake on small scratch trees: every include form that
# reaches a higher folder, or names no folder, must be caught, and the forms
# that keep to the order must pass. Usage: cmake -DCHECK=<check_layers.cmake>
# -DWORK_DIR=<scratch folder> -P check_layers_probe.cmake
if(NOT CHECK OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK and WORK_DIR are required")
endif()
set(root ${WORK_DIR}/pelmoth_layers_probe)
set(layers base board eval book search interface)
set(wrong "")

# One case: a file in the folder `where` holding the line `include`.
function(probe where include want_fault)
  file(REMOVE_RECURSE ${root})
  foreach(l IN LISTS layers)
    file(WRITE ${root}/${l}/own.h "#pragma once\n")
  endforeach()
  file(WRITE ${root}/${where}/probe.cpp "${include}\nint probe_value = 0;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} "-DLAYERS=${layers}" -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(faulted FALSE)
  if(NOT rc EQUAL 0 AND err MATCHES "probe.cpp")
    set(faulted TRUE)
  endif()
  if(NOT faulted STREQUAL want_fault)
    set(wrong "${wrong}  ${where}/probe.cpp with '${include}': fault found ${faulted}, wanted ${want_fault}\n" PARENT_SCOPE)
  endif()
endfunction()

probe(base "#include \"search/own.h\"" TRUE)
probe(base "#include <search/own.h>" TRUE)
probe(board "#  include   <pelmoth/interface/own.h>" TRUE)
probe(board "#include \"../search/own.h\"" TRUE)
probe(eval "#include \"pelmoth/search/own.h\"" TRUE)
probe(search "#include <base/own.h>" FALSE)
probe(search "#include \"board/own.h\"" FALSE)
probe(base "#include <vector>" FALSE)
probe(base "#include <sys/types.h>" FALSE)
file(REMOVE_RECURSE ${root})

if(wrong)
  message(FATAL_ERROR "The layer check judged these wrongly:\n${wrong}")
endif()
message(STATUS "The layer check finds every include form")
