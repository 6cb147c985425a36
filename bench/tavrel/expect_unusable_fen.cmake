# Runs tavrel-perft on a FEN text it cannot set up: exit status 1, the text and
# "  cannot be set up" on standard output, and every error line ended.
# Usage: cmake -DPROGRAM=<tavrel-perft> "-DFEN=<text>" -P expect_unusable_fen.cmake
separate_arguments(words UNIX_COMMAND "${FEN}")
execute_process(COMMAND ${PROGRAM} 3 ${words} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "'${FEN}': exit status ${rc}, wanted 1\n${out}${err}")
endif()
if(NOT out STREQUAL "${FEN}\n  cannot be set up\n")
  message(FATAL_ERROR "'${FEN}': standard output was\n[${out}]")
endif()
if(err STREQUAL "" OR NOT err MATCHES "\n$")
  message(FATAL_ERROR "'${FEN}': the error line is not ended: [${err}]")
endif()
