# The tool's error contract: each bad invocation exits non-zero with exactly one
# line on stderr that names the offending file or argument, and never crashes.
# Cases: "args;expected substring of the message".
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/not_a_png.png "this is text, not an image\n")
set(DATA ${CMAKE_CURRENT_LIST_DIR}/testdata)  # tiny_rgb.png, tiny_rgba.png, truncated.png

set(cases
  "nosuchcommand|unknown command"
  "scale|expected WIDTHxHEIGHT"
  "scale 12x a.png b.png|bad size '12x'"
  "scale 0x10 a.png b.png|bad size '0x10'"
  "scale 2x2 ${WORK_DIR}/not_a_png.png ${WORK_DIR}/out.png|below 4x4"
  "scale 64x64 ${WORK_DIR}/missing.png ${WORK_DIR}/out.png|missing.png: cannot open"
  "scale 64x64 ${WORK_DIR}/not_a_png.png ${WORK_DIR}/out.png|not_a_png.png: not a PNG"
  "scale 64x64 ${DATA}/truncated.png ${WORK_DIR}/out.png|truncated.png: damaged PNG"
  "demo a b|too many arguments"
  "--impl=fast cpu|unknown implementation 'fast'"
  "cpu extra|takes no arguments"
)
# Each feature adds its own cases in tool_errors_<feature>.cmake (list(APPEND cases ...)).
file(GLOB feature_cases ${CMAKE_CURRENT_LIST_DIR}/tool_errors_*.cmake)
foreach(f IN LISTS feature_cases)
  include(${f})
endforeach()

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 argline)
  list(GET parts 1 expected)
  separate_arguments(args UNIX_COMMAND "${argline}")
  execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${err}" err)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines extraLines)
  if(rc EQUAL 0 OR NOT rc MATCHES "^[0-9]+$" OR rc GREATER 2)
    message(SEND_ERROR "lumoconv ${argline}: exit status '${rc}' (want 1 or 2)")
    math(EXPR failures "${failures} + 1")
  elseif(NOT err MATCHES "^lumoconv: " OR NOT extraLines EQUAL 0)
    message(SEND_ERROR "lumoconv ${argline}: want one 'lumoconv: ...' line on stderr, got:\n${err}")
    math(EXPR failures "${failures} + 1")
  else()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "lumoconv ${argline}: message '${err}' lacks '${expected}'")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} tool error case(s) failed")
endif()
