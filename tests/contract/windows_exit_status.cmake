# The exit statuses of the Windows program as a Windows parent reads them: a
# batch file's ERRORLEVEL holds the whole int that main returned, so a failed
# close must show 255 there, not -1.
# cmake -DWINE_ENVIRONMENT=… -DPROGRAM=kelvor.exe -DCLOSE_FAILS=… -DSAMPLE=… -DSCRATCH=… -P windows_exit_status.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${PROGRAM}" "${CLOSE_FAILS}" "${SAMPLE}" DESTINATION "${SCRATCH}")
get_filename_component(program "${PROGRAM}" NAME)
get_filename_component(close_fails "${CLOSE_FAILS}" NAME)
file(WRITE "${SCRATCH}/status.bat" "@echo off\r
${program} PEOPLE.DBF > NUL\r
echo listed %ERRORLEVEL%\r
${program} MISSING.DBF > NUL\r
echo missing %ERRORLEVEL%\r
${close_fails} PEOPLE.DBF > NUL\r
echo close-failed %ERRORLEVEL%\r
")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${WINE_ENVIRONMENT} wine cmd /c status.bat
    WORKING_DIRECTORY "${SCRATCH}" OUTPUT_VARIABLE statuses RESULT_VARIABLE result)
string(REPLACE "\r" "" statuses "${statuses}")
if(NOT statuses STREQUAL "listed 0\nmissing 1\nclose-failed 255\n")
    message(FATAL_ERROR "cmd read these statuses (result ${result}):\n${statuses}")
endif()
