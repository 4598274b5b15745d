# The npm package installed as a user installs it, from its tarball into a
# fresh folder, and the sample that it holds listed by the command it puts
# in node_modules/.bin, through `npx --no-install kelvor` (which runs only
# what is installed) and through `npm exec`.
# Then its API (web/tests/notes-api.test.mjs).
# cmake -DTARBALL=… -DGOLDEN=… -DSCRATCH=… -DTOP=… -P npm_package.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND npm install --offline --no-audit --no-fund --silent "${TARBALL}"
    WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "npm could not install ${TARBALL}: ${installed}")
endif()
set(sample node_modules/kelvor/PEOPLE.DBF)
file(READ "${GOLDEN}" golden)
string(REPLACE "database : PEOPLE.DBF" "database : ${sample}" golden "${golden}")
foreach(command "npx;--no-install;kelvor" "npm;exec;--offline;--;kelvor")
    execute_process(COMMAND ${command} ${sample} WORKING_DIRECTORY "${SCRATCH}"
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT listing STREQUAL golden)
        list(JOIN command " " shown)
        message(FATAL_ERROR "${shown} ${sample}: status ${status}, errors:\n${errors}\nlisting:\n${listing}")
    endif()
endforeach()
# And its second command, kelvor-notes, on the same sample.
execute_process(COMMAND npx --no-install kelvor-notes ${sample} WORKING_DIRECTORY "${SCRATCH}"
    OUTPUT_VARIABLE notes ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT notes MATCHES "^${sample}:\nversion: 0x83: a dBASE III PLUS table")
    message(FATAL_ERROR "npx --no-install kelvor-notes ${sample}: status ${status}, errors:\n${errors}\nnotes:\n${notes}")
endif()
# Its API, `import { notes } from 'kelvor'`, over the notes' cases, where it
# is installed.
execute_process(COMMAND /usr/bin/python3 ${TOP}/tests/notes/run_cases --lay-out "${SCRATCH}/cases" RESULT_VARIABLE laid)
if(NOT laid EQUAL 0)
    message(FATAL_ERROR "the notes' cases could not be laid out: ${laid}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env KELVOR_INSTALLED=${SCRATCH} KELVOR_CASES=${SCRATCH}/cases
        node --test ${TOP}/web/tests/notes-api.test.mjs
    RESULT_VARIABLE tested OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT tested EQUAL 0)
    message(FATAL_ERROR "the package's API fails its test:\n${said}")
endif()
