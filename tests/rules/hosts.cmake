# What the hosts do on their own, beside the program: the page's builder in
# node, and the QGIS plugin headless in QGIS.

# The page builder's splice and its checks (what would end a script element
# early, a module's form left over, a name declared twice, the policy's
# hashes, the template's parts) need node alone.
find_program(KELVOR_TEST_NODE node)
if(KELVOR_TEST_NODE)
    add_test(NAME web.PageBuilderChecksWhatItSplices
        COMMAND ${KELVOR_TEST_NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/build-page.test.mjs)
    set_tests_properties(web.PageBuilderChecksWhatItSplices PROPERTIES LABELS web)
else()
    kelvor_skipped_test(web.SKIPPED_needs_node "needs node (Debian: nodejs): the page builder and the WASI layout check are not tried")
endif()

# The QGIS plugin, headless in Debian's QGIS, running the program built here.
execute_process(COMMAND /usr/bin/python3 -c "import qgis.core"
    RESULT_VARIABLE kelvor_qgis_python OUTPUT_QUIET ERROR_QUIET)
if(kelvor_qgis_python EQUAL 0 AND EXISTS /usr/share/qgis/python/plugins/processing)
    add_test(NAME qgis.StructureListsTablesHeadless
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/qgis/run_plugin_test ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/qgis)
    set_tests_properties(qgis.StructureListsTablesHeadless PROPERTIES LABELS qgis TIMEOUT 300)
else()
    kelvor_skipped_test(qgis.SKIPPED_needs_qgis_python3-qgis
        "needs Debian's qgis and python3-qgis (for /usr/bin/python3): the QGIS plugin is not tried")
endif()
