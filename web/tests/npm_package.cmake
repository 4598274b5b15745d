# The npm package installed as a user installs it, from its tarball into a
# fresh folder, and the sample listed through `npx kelvor`.
# cmake -DTARBALL=… -DSAMPLE=… -DGOLDEN=… -DSCRATCH=… -P npm_package.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${SAMPLE}" DESTINATION "${SCRATCH}")
execute_process(COMMAND npm install --offline --no-audit --no-fund --silent "${TARBALL}"
    WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "npm could not install ${TARBALL}: ${installed}")
endif()
execute_process(COMMAND npx --no-install kelvor PEOPLE.DBF WORKING_DIRECTORY "${SCRATCH}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ "${GOLDEN}" golden)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT listing STREQUAL golden)
    message(FATAL_ERROR "npx kelvor PEOPLE.DBF: status ${status}, errors:\n${errors}\nlisting:\n${listing}")
endif()
