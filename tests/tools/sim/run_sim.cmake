# Runs derivar-sim once and checks what it did. Called as
#   cmake -DSIM=<exe> "-DARGS=a|b|c" -DOUT_DIR=<dir> [-DEMULATOR=<runner>] [-DEXPECT_RC=n]
#         [-DEXPECT_STDOUT_FILE=f] [-DEXPECT_STDOUT_REGEX=re] [-DEXPECT_STDERR_REGEX=re]
#         -P run_sim.cmake
# EXPECT_STDOUT_FILE compares stdout byte for byte. Without it and without
# EXPECT_STDOUT_REGEX, stdout must be empty. Without EXPECT_STDERR_REGEX,
# stderr must be empty.
string(REPLACE "|" ";" ARGS "${ARGS}")
if(NOT DEFINED EXPECT_RC)
  set(EXPECT_RC 0)
endif()

execute_process(
  COMMAND ${EMULATOR} ${SIM} ${ARGS}
  RESULT_VARIABLE rc
  OUTPUT_FILE ${OUT_DIR}/stdout
  ERROR_VARIABLE err)

set(failures "")
if(NOT rc STREQUAL EXPECT_RC)
  string(APPEND failures "exit status ${rc}, expected ${EXPECT_RC}\n")
endif()

file(READ ${OUT_DIR}/stdout out)
if(DEFINED EXPECT_STDOUT_FILE)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/stdout ${EXPECT_STDOUT_FILE}
    RESULT_VARIABLE differ)
  if(differ)
    # Name the first differing line so a failure says where the trace parts.
    file(STRINGS ${OUT_DIR}/stdout got_lines)
    file(STRINGS ${EXPECT_STDOUT_FILE} want_lines)
    list(LENGTH got_lines got_count)
    list(LENGTH want_lines want_count)
    set(at "end of the shorter output")
    set(i 0)
    while(i LESS got_count AND i LESS want_count)
      list(GET got_lines ${i} g)
      list(GET want_lines ${i} w)
      if(NOT g STREQUAL w)
        math(EXPR line "${i} + 1")
        set(at "line ${line}\n got: ${g}\nwant: ${w}")
        break()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    string(APPEND failures "stdout differs from ${EXPECT_STDOUT_FILE} (${got_count} lines, "
                           "expected ${want_count}) at ${at}\n")
  endif()
elseif(DEFINED EXPECT_STDOUT_REGEX)
  if(NOT out MATCHES "${EXPECT_STDOUT_REGEX}")
    string(APPEND failures "stdout does not match '${EXPECT_STDOUT_REGEX}':\n${out}\n")
  endif()
elseif(NOT out STREQUAL "")
  string(APPEND failures "stdout should be empty, got:\n${out}\n")
endif()

if(DEFINED EXPECT_STDERR_REGEX)
  if(NOT err MATCHES "${EXPECT_STDERR_REGEX}")
    string(APPEND failures "stderr does not match '${EXPECT_STDERR_REGEX}':\n${err}\n")
  endif()
elseif(NOT err STREQUAL "")
  string(APPEND failures "stderr should be empty, got:\n${err}\n")
endif()

if(failures)
  message(FATAL_ERROR "derivar-sim ${ARGS}:\n${failures}")
endif()
