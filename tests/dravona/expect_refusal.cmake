# Runs a program that must refuse its arguments: exit status 2 and its usage
# line on standard error, never a run. Usage: cmake -DPROGRAM=<file>
# "-DARGS=<arguments, ;-separated>" -DUSAGE=<start of the usage line> -P expect_refusal.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "'${ARGS}': exit status ${rc}, wanted 2\n${out}${err}")
endif()
string(FIND "${err}" "${USAGE}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "'${ARGS}': no usage line on standard error\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "'${ARGS}': it ran\n${out}")
endif()
