# The page and what it is made of. In node alone: the builder's splice and
# its checks (what would end a script element early, a module's form left
# over, a name declared twice, the policy's hashes, the template's parts),
# and which picked, dropped or folder-picked files are tables. Where the
# WASI build is (rules/wasi.cmake): the worker on the programs' own host,
# the page's runs, the notes' cases through the page's module, and the page
# itself in Chromium, Firefox and WebKit.
find_program(KELVOR_TEST_NODE node)
if(KELVOR_TEST_NODE)
    kelvor_test(NAME web.PageBuilderChecksWhatItSplices LABELS web
        COMMAND ${KELVOR_TEST_NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/build-page.test.mjs)
    kelvor_test(NAME web.PicksTellTablesFromTheFilesBesideThem LABELS web
        COMMAND ${KELVOR_TEST_NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/picks.test.mjs)
else()
    kelvor_skipped_test(web.SKIPPED_needs_node "needs node (Debian: nodejs): the page builder and the WASI layout check are not tried")
endif()

if(TARGET kelvor_wasi)
    # The page's worker held to the system calls' contract in node, and
    # the page in each engine, from disk and from 127.0.0.1: its
    # listings and its own logic, each a test of its own so that a
    # fault costs its own time-outs alone. The drivers come from
    # web/package-lock.json (${kelvor_npm_install} in web/).
    set(page_environment "KELVOR_PAGE=${kelvor_wasi_dir}/kelvor.html;KELVOR_NATIVE=${PROJECT_BINARY_DIR}/kelvor"
        "KELVOR_WASM=${kelvor_wasi_dir}/kelvor.wasm;KELVOR_PAGE_WASM=${kelvor_wasi_dir}/kelvor-page.wasm"
        "KELVOR_CONTRACT_WASM=${kelvor_wasi_dir}/tests/contract/kelvor_system_call_contract.wasm")
    kelvor_test(NAME web.WorkerKeepsTheSystemCallContract LABELS web ENVIRONMENT "${page_environment}"
        COMMAND node --test ${PROJECT_SOURCE_DIR}/web/tests/worker.test.mjs)
    # The notes' cases through the page's module on the page's own host,
    # each read as the page reads it.
    kelvor_notes_cases(web PROGRAM ${kelvor_wasi_dir}/kelvor-page.wasm EACH ONE_RUN
        RUNNER node ${PROJECT_SOURCE_DIR}/web/tests/notes-through-the-page.mjs)
    # The page's runs, its reads and its worker's life, in node.
    kelvor_test(NAME web.RunsReadAsFarAsAskedAndOutliveAWorker LABELS web
        ENVIRONMENT "${page_environment}" COMMAND node --test ${PROJECT_SOURCE_DIR}/web/tests/runs.test.mjs)
    find_program(KELVOR_CHROMIUM NAMES chromium chromium-browser)
    find_program(KELVOR_FIREFOX NAMES firefox-esr firefox)
    find_program(KELVOR_WEBKIT_WEBDRIVER WebKitWebDriver)
    find_program(KELVOR_XVFB Xvfb)
    file(GLOB KELVOR_MINIBROWSER /usr/lib/*-linux-gnu/webkit2gtk-4.1/MiniBrowser)
    foreach(engine IN ITEMS chromium firefox webkit)
        set(driver_chromium playwright-core)
        set(driver_firefox puppeteer-core)
        set(driver_webkit selenium-webdriver)
        set(missing "")
        if(engine STREQUAL "chromium" AND NOT KELVOR_CHROMIUM)
            set(missing chromium "chromium (Debian: chromium)")
        elseif(engine STREQUAL "firefox" AND NOT KELVOR_FIREFOX)
            set(missing firefox-esr "firefox-esr (Debian: firefox-esr)")
        elseif(engine STREQUAL "webkit" AND (NOT KELVOR_WEBKIT_WEBDRIVER OR NOT KELVOR_MINIBROWSER OR NOT KELVOR_XVFB))
            set(missing webkit2gtk-driver_xvfb "WebKitWebDriver, MiniBrowser and Xvfb (Debian: webkit2gtk-driver, xvfb)")
        elseif(NOT EXISTS ${PROJECT_SOURCE_DIR}/web/node_modules/${driver_${engine}})
            set(missing ${driver_${engine}} "${driver_${engine}} (${kelvor_npm_install} in web/)")
        endif()
        if(missing)
            list(GET missing 0 name)
            list(GET missing 1 what)
            kelvor_skipped_test(web.${engine}.SKIPPED_needs_${name} "needs ${what}: the page is not tried in ${engine}")
            continue()
        endif()
        foreach(part IN ITEMS hosts listings logic look notes)
            kelvor_test(NAME web.${engine}.Page_${part} LABELS web TIMEOUT ${kelvor_end_to_end_time_limit}
                ENVIRONMENT "${page_environment};KELVOR_ENGINE=${engine}" COMMAND node --test
                ${PROJECT_SOURCE_DIR}/web/tests/page-${part}.test.mjs)
        endforeach()
    endforeach()
elseif(KELVOR_WASI_LIBC)
    kelvor_skipped_test(web.SKIPPED_needs_the_wasi_program
        "needs the wasi program and node (see wasi.SKIPPED_needs_…): the page is not built or tried")
endif()
