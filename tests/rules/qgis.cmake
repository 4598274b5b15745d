# The QGIS plugin, headless in Debian's QGIS, running the program built here.
execute_process(COMMAND /usr/bin/python3 -c "import qgis.core"
    RESULT_VARIABLE kelvor_qgis_python OUTPUT_QUIET ERROR_QUIET)
if(kelvor_qgis_python EQUAL 0 AND EXISTS /usr/share/qgis/python/plugins/processing)
    kelvor_test(NAME qgis.StructureListsTablesHeadless LABELS qgis TIMEOUT 300
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/qgis/run_plugin_test ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/qgis)
else()
    kelvor_skipped_test(qgis.SKIPPED_needs_qgis_python3-qgis
        "needs Debian's qgis and python3-qgis (for /usr/bin/python3): the QGIS plugin is not tried")
endif()
