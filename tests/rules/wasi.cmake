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
        kelvor_test(NAME wasi.NpmPackageListsTheSample LABELS wasi TIMEOUT ${kelvor_run_time_limit}
            COMMAND ${CMAKE_COMMAND} -DTARBALL=${kelvor_wasi_dir}/kelvor-${PROJECT_VERSION}.tgz
                -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/golden/PEOPLE.txt
                -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/npm -DTOP=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/web/tests/npm_package.cmake)
        # The runner's names: each path the C library asks for taken back to
        # the name the system opens, on Linux and on Windows (node's win32
        # paths work on any system); the program's start with a PWD not
        # absolute; the hosts' cases, run by the native program too.
        kelvor_test(NAME wasi.RunnerOpensEachNameAsTheSystemDoes LABELS wasi
            ENVIRONMENT "KELVOR_WASM=${kelvor_wasi_dir}/kelvor.wasm;KELVOR_NATIVE=${PROJECT_BINARY_DIR}/kelvor"
            COMMAND node --test ${PROJECT_SOURCE_DIR}/web/tests/runner.test.mjs)
    endif()
else()
    kelvor_skipped_test(wasi.SKIPPED_needs_wasi-libc
        "needs wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32 and libclang-rt-14-dev-wasm32: the wasi program is not built or run")
endif()
