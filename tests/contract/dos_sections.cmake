# The paragraphs a DOS program's memory block must hold, worked out from its
# linked sections, apart from the linker script's own formula: the PSP and
# the image (the sections start after the PSP at 0x100 and are laid out from
# there), the BSS, then the stack of the size that dos.ld states, on a
# paragraph's boundary.
#   kelvor_paragraphs_from_sections(OBJDUMP linked-program dos.ld result-variable)
function(kelvor_paragraphs_from_sections objdump linked layout result)
    execute_process(COMMAND "${objdump}" -h "${linked}" OUTPUT_VARIABLE sections RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${objdump} -h ${linked} failed")
    endif()
    string(REGEX MATCHALL "\n +[0-9]+ [.][a-z_.]+ +[0-9a-f]+ +[0-9a-f]+" rows "${sections}")
    set(end 0)
    foreach(row IN LISTS rows)
        string(REGEX MATCH "[.][a-z_.]+ +([0-9a-f]+) +([0-9a-f]+)" found "${row}")
        math(EXPR section_end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")
        if(section_end GREATER end)
            set(end ${section_end})
        endif()
    endforeach()
    file(STRINGS "${layout}" stated REGEX "^kelvorStackSize = [0-9]+K;$")
    if(NOT rows OR NOT stated MATCHES "= ([0-9]+)K")
        message(FATAL_ERROR "no sections in ${linked}, or no stack size in ${layout}")
    endif()
    math(EXPR paragraphs "(${end} + 15) / 16 + ${CMAKE_MATCH_1} * 1024 / 16")
    set(${result} ${paragraphs} PARENT_SCOPE)
endfunction()

# The paragraphs that the program states it needs (kelvorParagraphs).
function(kelvor_paragraphs_stated nm linked result)
    execute_process(COMMAND "${nm}" "${linked}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    string(REGEX MATCH "([0-9a-f]+) A kelvorParagraphs" found "${symbols}")
    if(NOT status EQUAL 0 OR NOT found)
        message(FATAL_ERROR "no kelvorParagraphs in ${linked}")
    endif()
    math(EXPR paragraphs "0x${CMAKE_MATCH_1}")
    set(${result} ${paragraphs} PARENT_SCOPE)
endfunction()

# Run as a script: each program's stated need is what its sections take.
#   cmake -DOBJDUMP=objdump -DNM=nm -DLAYOUT=dos.ld -DPROGRAMS=linked|... -P dos_sections.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    string(REPLACE "|" ";" programs "${PROGRAMS}")
    foreach(linked IN LISTS programs)
        kelvor_paragraphs_from_sections("${OBJDUMP}" "${linked}" "${LAYOUT}" from_sections)
        kelvor_paragraphs_stated("${NM}" "${linked}" stated)
        if(NOT stated EQUAL from_sections)
            message(FATAL_ERROR "${linked} states that it needs ${stated} paragraphs; its sections and stack take ${from_sections}")
        endif()
        message(STATUS "${linked}: ${stated} paragraphs")
    endforeach()
endif()
