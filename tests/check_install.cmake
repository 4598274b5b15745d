# Installs into a fresh prefix and runs the installed program on the sample.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
# The programs, their manual pages, the README, the notes' schema, NEWS, the
# licence (where RPM keeps licences) and the sample; none of Debian's own
# files, which only the .deb holds. The README keeps to 80 columns.
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected bin/kelvor bin/kelvor-notes share/doc/kelvor/NEWS.md share/doc/kelvor/README
    share/doc/kelvor/examples/PEOPLE.DBF share/doc/kelvor/examples/PEOPLE.DBT share/doc/kelvor/kelvor-notes.schema.json
    share/licenses/kelvor/LICENSE share/man/man1/kelvor-notes.1.gz share/man/man1/kelvor.1.gz)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "cmake --install installs:\n${installed}\nnot:\n${expected}")
endif()
file(STRINGS "${PREFIX}/share/doc/kelvor/README" wide REGEX "^.................................................................................")
if(wide)
    message(FATAL_ERROR "the installed README has lines wider than 80 columns:\n${wide}")
endif()
execute_process(COMMAND "${PREFIX}/bin/kelvor" PEOPLE.DBF
    WORKING_DIRECTORY "${EXAMPLES}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ "${GOLDEN}" golden)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT listing STREQUAL golden)
    message(FATAL_ERROR "installed kelvor: status ${status}, errors '${errors}', listing:\n${listing}")
endif()
execute_process(COMMAND "${PREFIX}/bin/kelvor-notes" PEOPLE.DBF
    WORKING_DIRECTORY "${EXAMPLES}"
    OUTPUT_VARIABLE notes ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT notes MATCHES "^PEOPLE.DBF:\nversion: 0x83: ")
    message(FATAL_ERROR "installed kelvor-notes: status ${status}, errors '${errors}', notes:\n${notes}")
endif()
