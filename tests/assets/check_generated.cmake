# Script mode: runs GENERATOR (through EMULATOR when cross-built) to write OUT
# and fails unless OUT has the same bytes as REFERENCE (the committed asset).
execute_process(COMMAND ${EMULATOR} ${GENERATOR} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed with ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${REFERENCE} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${REFERENCE} differs from what the generator draws now; "
                      "rebuild it with the update-font-atlas target")
endif()
