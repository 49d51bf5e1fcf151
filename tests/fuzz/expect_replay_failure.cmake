# Passes when a replay given one input fails with the report expected of
# it: the replay's own test, run on the target of planted faults.
#   cmake -DREPLAY=<replay executable> -DINPUT=<the input's text>
#         -DREPORT=<regular expression> -DWORK=<scratch folder> -P expect_replay_failure.cmake
# The input is written to a file named after it in WORK.
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/${INPUT}" "${INPUT}")
execute_process(COMMAND "${REPLAY}" "${WORK}/${INPUT}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
message("${output}")
if(status EQUAL 0)
  message(FATAL_ERROR "the replay of \"${INPUT}\" passed")
endif()
if(NOT output MATCHES "${REPORT}")
  message(FATAL_ERROR "the replay of \"${INPUT}\" failed (${status}) without a report matching \"${REPORT}\"")
endif()
