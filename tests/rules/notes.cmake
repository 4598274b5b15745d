# kelvor-notes on the cases of tests/notes/cases.json, in both
# forms, each JSON line checked against doc/kelvor-notes.schema.json, with
# Debian's Python and its python3-jsonschema.
execute_process(COMMAND /usr/bin/python3 -c "import jsonschema"
    RESULT_VARIABLE kelvor_jsonschema OUTPUT_QUIET ERROR_QUIET)
if(kelvor_jsonschema EQUAL 0)
    set(kelvor_notes_schema "")
    kelvor_test(NAME notes.SchemaRefusesABrokenRecord LABELS notes
        COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/notes/schema_test)
else()
    set(kelvor_notes_schema --no-schema)
    kelvor_skipped_test(notes.SKIPPED_needs_python3-jsonschema
        "needs Debian's /usr/bin/python3 with python3-jsonschema: the notes' records are not checked against their schema")
endif()

# The runner of the cases runs once more what Wine could not start.
kelvor_test(NAME notes.RunCasesRunsOnceMoreWhatWineCouldNotStart LABELS notes
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/notes/run_cases_test)

# The cases against one build of kelvor-notes, a run each (NAME.NotesOfEachCase)
# or all in one run (NAME.NotesOfAllCasesInOneRun): its runner's words first,
# if any; CRLF for a program whose text streams end lines so.
#   kelvor_notes_cases(NAME PROGRAM program [EACH] [ONE_RUN] [CRLF] [RUNNER words...])
function(kelvor_notes_cases name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "EACH;ONE_RUN;CRLF" "PROGRAM" "RUNNER")
    set(options ${kelvor_notes_schema})
    if(arg_CRLF)
        list(APPEND options --crlf)
    endif()
    set(script ${CMAKE_CURRENT_SOURCE_DIR}/notes/run_cases)
    if(arg_EACH)
        kelvor_test(NAME ${name}.NotesOfEachCase LABELS "${name};notes" TIMEOUT 300 COMMAND /usr/bin/python3 ${script} ${options} ${arg_RUNNER} ${arg_PROGRAM})
    endif()
    if(arg_ONE_RUN)
        kelvor_test(NAME ${name}.NotesOfAllCasesInOneRun LABELS "${name};notes" TIMEOUT 300
            COMMAND /usr/bin/python3 ${script} ${options} --one-run ${arg_RUNNER} ${arg_PROGRAM})
    endif()
endfunction()

# Tables made by the DBF writers Debian has get the notes their bytes call
# for and no other.
find_program(KELVOR_OGR2OGR ogr2ogr)
find_program(KELVOR_DBFCREATE dbfcreate)
find_program(KELVOR_SOFFICE soffice)
execute_process(COMMAND /usr/bin/python3 -c "import shapefile"
    RESULT_VARIABLE kelvor_pyshp OUTPUT_QUIET ERROR_QUIET)
if(TARGET kelvor-notes AND KELVOR_OGR2OGR AND KELVOR_DBFCREATE AND KELVOR_SOFFICE AND kelvor_pyshp EQUAL 0)
    kelvor_test(NAME notes.RealWritersGetNoFalseNote LABELS notes TIMEOUT 300
        COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/notes/real_writers_test $<TARGET_FILE:kelvor-notes>)
elseif(TARGET kelvor-notes)
    kelvor_skipped_test(notes.SKIPPED_needs_gdal-bin_shapelib_python3-pyshp_libreoffice
        "needs gdal-bin, shapelib, python3-pyshp, libreoffice-calc-nogui and libreoffice-base-drivers: tables of real writers are not tried")
endif()
