# Another build of the program, made from its preset in a folder of the
# suite's own (below this build, so that a user's build/<preset> stays as the
# user configured it), with warnings as errors, and run by the same cases:
#   kelvor_target(NAME PRESET preset [KIND kind] [PROGRAM file] [CONTRACT file] [CLOSE_FAILS file] [WIDE_LAUNCHER file]
#                 [RUNNER words...] [TOOLS programs the build and the runner need...]
#                 [FIXTURES ...] [ALSO_BUILD targets...] [NOTES file])
# NOTES names the build's kelvor-notes, which is built and run by the notes'
# cases too.
# PROGRAM, CONTRACT, CLOSE_FAILS and WIDE_LAUNCHER are named within the build's folder (by
# default kelvor and tests/contract/kelvor_system_call_contract and
# kelvor_close_fails); a RUNNER word that names one of the TOOLS becomes
# that tool's path, and <build> in a RUNNER word stands for the build's
# folder, which is kelvor_NAME_dir after the call. KIND is posix by default.
function(kelvor_target name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "LAGGING_TOO" "PRESET;KIND;PROGRAM;CONTRACT;CLOSE_FAILS;WIDE_LAUNCHER;NOTES"
        "RUNNER;TOOLS;FIXTURES;ALSO_BUILD")
    set(missing "")
    foreach(tool IN LISTS arg_TOOLS)
        find_program(KELVOR_TOOL_${tool} ${tool})
        if(NOT KELVOR_TOOL_${tool})
            list(APPEND missing ${tool})
        endif()
    endforeach()
    if(missing)
        list(JOIN missing "_and_" words)
        list(JOIN missing " and " reason)
        kelvor_skipped_test(${name}.SKIPPED_needs_${words} "needs ${reason}: the ${name} program is not built or run")
        return()
    endif()
    set(binary_dir ${PROJECT_BINARY_DIR}/programs/${arg_PRESET})
    set(kelvor_${name}_dir ${binary_dir} PARENT_SCOPE)
    if(arg_NOTES)
        list(APPEND arg_ALSO_BUILD kelvor-notes)
    endif()
    # Under make, the sub-build is a make of the same job pool, so it runs as
    # many jobs as the top build was given and no more; otherwise it takes
    # CMAKE_BUILD_PARALLEL_LEVEL from the environment, as any build does.
    if(CMAKE_GENERATOR MATCHES "Makefiles")
        set(build_command $(MAKE) -C ${binary_dir} kelvor kelvor_test_programs ${arg_ALSO_BUILD})
    else()
        set(build_command ${CMAKE_COMMAND} --build ${binary_dir} --target kelvor kelvor_test_programs ${arg_ALSO_BUILD})
    endif()
    ExternalProject_Add(kelvor_${name}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${binary_dir}
        CONFIGURE_COMMAND ${CMAKE_COMMAND} --preset ${arg_PRESET} -S ${PROJECT_SOURCE_DIR} -B ${binary_dir}
            -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
        BUILD_COMMAND ${build_command}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
    # A changed preset configures the build again.
    ExternalProject_Add_StepDependencies(kelvor_${name} configure ${PROJECT_SOURCE_DIR}/CMakePresets.json)
    add_dependencies(kelvor_end_to_end_tests kelvor_${name})
    set(runner "")
    foreach(word IN LISTS arg_RUNNER)
        if(word IN_LIST arg_TOOLS)
            set(word ${KELVOR_TOOL_${word}})
        endif()
        string(REPLACE "<build>" "${binary_dir}" word "${word}")
        list(APPEND runner ${word})
    endforeach()
    if(NOT arg_PROGRAM)
        set(arg_PROGRAM kelvor)
    endif()
    if(NOT arg_CONTRACT)
        set(arg_CONTRACT tests/contract/kelvor_system_call_contract)
    endif()
    if(NOT arg_CLOSE_FAILS)
        set(arg_CLOSE_FAILS tests/contract/kelvor_close_fails)
    endif()
    if(NOT arg_KIND)
        set(arg_KIND posix)
    endif()
    set(wide_launcher "")
    if(arg_WIDE_LAUNCHER)
        set(wide_launcher WIDE_LAUNCHER ${binary_dir}/${arg_WIDE_LAUNCHER})
    endif()
    set(lagging "")
    if(arg_LAGGING_TOO)
        set(lagging LAGGING_TOO)
    endif()
    kelvor_end_to_end(${name} KIND ${arg_KIND} PROGRAM ${binary_dir}/${arg_PROGRAM} CONTRACT ${binary_dir}/${arg_CONTRACT}
        CLOSE_FAILS ${binary_dir}/${arg_CLOSE_FAILS} ${wide_launcher} RUNNER ${runner} FIXTURES ${arg_FIXTURES} ${lagging})
    if(arg_NOTES)
        # Under Wine a process takes a second to start: one run for all cases.
        if(arg_KIND STREQUAL "windows")
            kelvor_notes_cases(${name} PROGRAM ${binary_dir}/${arg_NOTES} ONE_RUN CRLF RUNNER ${runner})
            set(notes_test ${name}.NotesOfAllCasesInOneRun)
        else()
            kelvor_notes_cases(${name} PROGRAM ${binary_dir}/${arg_NOTES} EACH ONE_RUN RUNNER ${runner})
            set(notes_test ${name}.NotesOfEachCase ${name}.NotesOfAllCasesInOneRun)
        endif()
        if(arg_FIXTURES)
            set_tests_properties(${notes_test} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
        endif()
    endif()
endfunction()

# The suite's own build of PRESET, in a folder built before a change to the
# port's rules (its toolchain file and flags), takes the change:
#   kelvor_rules_test(PRESET)
function(kelvor_rules_test preset)
    kelvor_test(NAME ${preset}.AFolderBuiltBeforeTakesAChangeToItsRules LABELS ${preset}
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/rules_${preset}
            -DPRESET=${preset} -P ${CMAKE_CURRENT_SOURCE_DIR}/build_rules_test.cmake)
endfunction()
