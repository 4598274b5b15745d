# Runs a check of the build (a CMake script) in its own process and holds
# what it did to what a case expects of it:
#   kelvor_expect_check(EXPECTED PASSES|FAILS pattern COMMAND words...)
# The check must pass or fail as EXPECTED says and say something that
# matches the pattern (its lines joined).
function(kelvor_expect_check)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "EXPECTED;COMMAND")
    execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    list(GET arg_EXPECTED 0 outcome)
    list(GET arg_EXPECTED 1 pattern)
    string(REGEX REPLACE "\n *" " " said "${said}")
    string(STRIP "${said}" said)
    if(outcome STREQUAL "PASSES" AND NOT status EQUAL 0)
        message(FATAL_ERROR "the check refused what it should take: ${said}")
    elseif(outcome STREQUAL "FAILS" AND status EQUAL 0)
        message(FATAL_ERROR "the check let through what it should refuse: ${said}")
    elseif(NOT said MATCHES "${pattern}")
        message(FATAL_ERROR "the check said: ${said}\nnot: ${pattern}")
    endif()
endfunction()
