# The DOS program, KELVOR.COM, under DOSBox, and its memory, sections and
# instructions.
# DOSBox, headless, started once for each run by tests/contract/dosbox-run.
kelvor_target(dos PRESET dos KIND dos PROGRAM KELVOR.COM CONTRACT tests/contract/CONTRACT.COM
    CLOSE_FAILS tests/contract/CLOSEFAI.COM
    RUNNER ${CMAKE_CURRENT_SOURCE_DIR}/contract/dosbox-run <build>/tests/contract/LAUNCH.COM
    TOOLS i686-linux-gnu-g++ dosbox)
if(TARGET kelvor_dos)
    # The memory check at its boundary, through the launcher and a probe
    # of the block a program gets.
    find_program(KELVOR_NM NAMES i686-linux-gnu-nm nm)
    find_program(KELVOR_OBJDUMP NAMES i686-linux-gnu-objdump objdump)
    set(dos_layout ${PROJECT_SOURCE_DIR}/src/dos/dos.ld)
    kelvor_test(NAME dos.ABlockOfExactlyTheMemoryNeeded LABELS dos TIMEOUT ${kelvor_run_time_limit}
        COMMAND ${CMAKE_COMMAND} -DRUNNER=${CMAKE_CURRENT_SOURCE_DIR}/contract/dosbox-run
            -DLAUNCHER=${kelvor_dos_dir}/tests/contract/LAUNCH.COM -DPROBE=${kelvor_dos_dir}/tests/contract/PROBE.COM
            -DPROGRAM=${kelvor_dos_dir}/KELVOR.COM -DLINKED=${kelvor_dos_dir}/kelvor -DLAYOUT=${dos_layout}
            -DOBJDUMP=${KELVOR_OBJDUMP} -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/golden/PEOPLE.txt
            -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/dos_memory -P ${CMAKE_CURRENT_SOURCE_DIR}/contract/dos_memory.cmake
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/examples)
    # What each program states it needs, which its entry checks, is what
    # its sections and its stack take.
    set(contract_dir ${kelvor_dos_dir}/tests/contract)
    kelvor_test(NAME dos.EachProgramNeedsTheMemoryItsSectionsTake LABELS dos
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KELVOR_OBJDUMP} -DNM=${KELVOR_NM} -DLAYOUT=${dos_layout}
            "-DPROGRAMS=${kelvor_dos_dir}/kelvor|${contract_dir}/kelvor_system_call_contract|${contract_dir}/kelvor_close_fails|${contract_dir}/kelvor_dos_launcher"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/contract/dos_sections.cmake)
    kelvor_rules_test(dos)
    # Real mode on a 386: nothing in the program of a later processor.
    kelvor_test(NAME dos.NoInstructionLaterThanThe386 LABELS dos
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=${kelvor_dos_dir}/kelvor
            -P ${CMAKE_CURRENT_SOURCE_DIR}/contract/no_later_than_386.cmake)
endif()
