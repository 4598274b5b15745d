# The DOS program's memory check at its boundary: given a block of exactly
# the paragraphs it needs (worked out from its linked sections, not from
# the program's own statement of it), it lists; given one paragraph less,
# it refuses before it begins.
# cmake -DRUNNER=dosbox-run -DLAUNCHER=LAUNCH.COM -DPROBE=PROBE.COM -DPROGRAM=KELVOR.COM
#       -DLINKED=kelvor -DLAYOUT=dos.ld -DGOLDEN=PEOPLE.txt -DOBJDUMP=objdump -DSCRATCH=folder
#       -P dos_memory.cmake
# in the sample's folder.
include(${CMAKE_CURRENT_LIST_DIR}/dos_sections.cmake)
kelvor_paragraphs_from_sections("${OBJDUMP}" "${LINKED}" "${LAYOUT}" needed)

# What a program gets of the memory the launcher leaves it: less the copy
# of the environment that DOS makes for it, and the blocks' headers.
set(left 2000)
execute_process(COMMAND "${RUNNER}" "${LAUNCHER}" --memory ${left} "${PROBE}" OUTPUT_VARIABLE given
    ERROR_VARIABLE said RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT given MATCHES "^[0-9]+$")
    message(FATAL_ERROR "the probe wrote '${given}' and '${said}' (status ${result})")
endif()
math(EXPR overhead "${left} - ${given}")

# The output through a file: execute_process would turn its 0x0D 0x0A into 0x0A.
function(run_with memory)
    execute_process(COMMAND "${RUNNER}" "${LAUNCHER}" --memory ${memory} "${PROGRAM}" PEOPLE.DBF
        OUTPUT_FILE "${SCRATCH}/out" ERROR_FILE "${SCRATCH}/err" RESULT_VARIABLE status)
    file(READ "${SCRATCH}/out" output HEX)
    file(READ "${SCRATCH}/err" errors HEX)
    set(status "${status}" PARENT_SCOPE)
    set(output "${output}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY "${SCRATCH}")
file(READ "${GOLDEN}" golden HEX)
string(REPLACE "0a" "0d0a" golden "${golden}")
string(HEX "Kelvor: not enough memory.\r\n" refusal)
math(EXPR exact "${needed} + ${overhead}")
run_with(${exact})
if(NOT status EQUAL 0 OR NOT output STREQUAL golden OR NOT errors STREQUAL "")
    message(FATAL_ERROR "with exactly the ${needed} paragraphs it needs (${exact} left by the launcher): status ${status}, standard error (hex) ${errors}, standard output (hex) ${output}")
endif()
math(EXPR short "${exact} - 1")
run_with(${short})
if(NOT status EQUAL 255 OR NOT output STREQUAL "" OR NOT errors STREQUAL refusal)
    message(FATAL_ERROR "with one paragraph less than the ${needed} it needs: status ${status}, errors ${errors}\n${output}")
endif()
message(STATUS "${needed} paragraphs: listed; ${needed} - 1: refused")
