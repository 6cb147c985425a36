# Runs the search bench with two one-core searches side by side for two
# rounds and checks what it gives back: exit status 0, one line per round
# with the figures of both searches, the median over them, and the per-thread
# speed of the two-core runs as a share of it. Depth 8 keeps each search
# long enough (about 0.15 s) for the kernel's tick-sampled user time: a search
# of a few milliseconds can read no user time at all and give no figure.
# The run takes a few seconds of processor time under AddressSanitizer and
# over half a minute on two busy processors; the limit leaves room for ten
# times that.
# Usage: cmake -DPROGRAM=<dravona-searchbench> -P expect_side_by_side.cmake
execute_process(COMMAND ${PROGRAM} --depth 8 --cores 1,2 --repeat 2 --side-by-side 2
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 400)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${out}${err}")
endif()
set(figure "[1-9][0-9]* \\([0-9]+\\.[0-9][0-9][0-9]\\)")
string(REGEX MATCHALL "2 one-core searches side by side, per thread [^\n]*: ${figure} ${figure}\n" rounds "${out}")
list(LENGTH rounds n)
if(NOT n EQUAL 2)
  message(FATAL_ERROR "${n} rounds with two searches' figures, wanted 2\n${out}")
endif()
if(NOT out MATCHES "\n2 one-core searches side by side: per thread [1-9][0-9]* nodes/s\n")
  message(FATAL_ERROR "no median of the side-by-side searches\n${out}")
endif()
if(NOT out MATCHES "\ncores  2: [^\n]*, [0-9]+\\.[0-9][0-9] of 2 side by side\\)\n")
  message(FATAL_ERROR "the two-core runs are not set against the side-by-side searches\n${out}")
endif()
