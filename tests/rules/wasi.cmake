# The WASI program, and what carries it to users: the npm package (under
# node here and under the Windows build of node in Wine) and the page (its
# worker in node, the page itself in Chromium, Firefox and WebKit).

# The WASI program under node's own WASI, through the runner beside it;
# its cases once more with a reader that lags, since node may put a pipe
# on standard output into non-blocking mode.
find_file(KELVOR_WASI_LIBC libc.a PATHS /usr/lib/wasm32-wasi NO_DEFAULT_PATH)
if(KELVOR_WASI_LIBC)
    kelvor_target(wasi PRESET wasi KIND wasi PROGRAM kelvor.mjs CONTRACT tests/contract/kelvor_system_call_contract.mjs
        CLOSE_FAILS tests/contract/kelvor_close_fails.mjs RUNNER node TOOLS clang++ wasm-ld node npm
        ALSO_BUILD kelvor_page kelvor_npm_package LAGGING_TOO NOTES kelvor-notes.mjs)
    if(TARGET kelvor_wasi)
        kelvor_rules_test(wasi)
        # The npm package, installed from its tarball, lists the sample.
        add_test(NAME wasi.NpmPackageListsTheSample
            COMMAND ${CMAKE_COMMAND} -DTARBALL=${kelvor_wasi_dir}/kelvor-${PROJECT_VERSION}.tgz
                -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/golden/PEOPLE.txt
                -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/npm -DTOP=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/web/tests/npm_package.cmake)
        set_tests_properties(wasi.NpmPackageListsTheSample PROPERTIES LABELS wasi TIMEOUT ${kelvor_run_time_limit})
        # The runner's names: each path the C library asks for taken back to
        # the name the system opens, on Linux and on Windows (node's win32
        # paths work on any system); the program's start with a PWD not
        # absolute; the hosts' cases, run by the native program too.
        add_test(NAME wasi.RunnerOpensEachNameAsTheSystemDoes
            COMMAND node --test ${PROJECT_SOURCE_DIR}/web/tests/runner.test.mjs)
        set_tests_properties(wasi.RunnerOpensEachNameAsTheSystemDoes PROPERTIES LABELS wasi
            ENVIRONMENT "KELVOR_WASM=${kelvor_wasi_dir}/kelvor.wasm;KELVOR_NATIVE=${PROJECT_BINARY_DIR}/kelvor")
        # The page's worker held to the system calls' contract in node, and
        # the page in each engine, from disk and from 127.0.0.1: its
        # listings and its own logic, each a test of its own so that a
        # fault costs its own time-outs alone. The drivers come from
        # web/package-lock.json (${kelvor_npm_install} in web/).
        add_test(NAME web.WorkerKeepsTheSystemCallContract
            COMMAND node --test ${PROJECT_SOURCE_DIR}/web/tests/worker.test.mjs)
        set(page_environment "KELVOR_PAGE=${kelvor_wasi_dir}/kelvor.html;KELVOR_NATIVE=${PROJECT_BINARY_DIR}/kelvor"
            "KELVOR_WASM=${kelvor_wasi_dir}/kelvor.wasm;KELVOR_PAGE_WASM=${kelvor_wasi_dir}/kelvor-page.wasm"
            "KELVOR_CONTRACT_WASM=${kelvor_wasi_dir}/tests/contract/kelvor_system_call_contract.wasm")
        set_tests_properties(web.WorkerKeepsTheSystemCallContract PROPERTIES LABELS web ENVIRONMENT "${page_environment}")
        # The notes' cases through the page's module on the page's own host,
        # each read as the page reads it.
        kelvor_notes_cases(web PROGRAM ${kelvor_wasi_dir}/kelvor-page.wasm EACH ONE_RUN
            RUNNER node ${PROJECT_SOURCE_DIR}/web/tests/notes-through-the-page.mjs)
        # The page's runs, its reads and its worker's life, in node.
        add_test(NAME web.RunsReadAsFarAsAskedAndOutliveAWorker COMMAND node --test ${PROJECT_SOURCE_DIR}/web/tests/runs.test.mjs)
        set_tests_properties(web.RunsReadAsFarAsAskedAndOutliveAWorker PROPERTIES LABELS web ENVIRONMENT "${page_environment}")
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
                add_test(NAME web.${engine}.Page_${part} COMMAND node --test
                    ${PROJECT_SOURCE_DIR}/web/tests/page-${part}.test.mjs)
                set_tests_properties(web.${engine}.Page_${part} PROPERTIES LABELS web TIMEOUT ${kelvor_end_to_end_time_limit}
                    ENVIRONMENT "${page_environment};KELVOR_ENGINE=${engine}")
            endforeach()
        endforeach()
    else()
        kelvor_skipped_test(web.SKIPPED_needs_the_wasi_program
            "needs the wasi program and node (see wasi.SKIPPED_needs_…): the page is not built or tried")
    endif()
else()
    kelvor_skipped_test(wasi.SKIPPED_needs_wasi-libc
        "needs wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32 and libclang-rt-14-dev-wasm32: the wasi program is not built or run")
endif()
