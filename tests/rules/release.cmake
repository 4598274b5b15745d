# The release's own tools and CI's checks, held to their word.
if(KELVOR_TEST_TARGETS)
    # The wheels for pip and pipx, made from the static programs and
    # kelvor.exe built above, as tools/release/make-release makes them, and installed.
    if(TARGET kelvor_musl AND TARGET kelvor_aarch64 AND TARGET kelvor_windows)
        find_program(KELVOR_TWINE twine)
        find_program(KELVOR_PIPX pipx)
        execute_process(COMMAND /usr/bin/python3 -c "import ensurepip, venv, wheel, packaging.tags"
            RESULT_VARIABLE kelvor_python_modules OUTPUT_QUIET ERROR_QUIET)
        if(NOT kelvor_python_modules EQUAL 0 OR NOT KELVOR_TWINE OR NOT KELVOR_PIPX)
            kelvor_skipped_test(release.SKIPPED_needs_python3-venv_python3-wheel_python3-packaging_twine_pipx
                "needs Debian's /usr/bin/python3 with python3-venv, python3-wheel and python3-packaging, twine and pipx: the wheels are not tried")
        else()
            kelvor_test(NAME release.WheelsInstallWithPipAndPipx LABELS release TIMEOUT 300
                ENVIRONMENT "TMPDIR=${CMAKE_CURRENT_BINARY_DIR}"
                COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/wheels_test ${kelvor_musl_dir}/kelvor
                    ${kelvor_aarch64_dir}/kelvor ${kelvor_windows_dir}/kelvor.exe)
        endif()
    endif()
endif()

# The Debian stage's own checks (check-debian's judgements, debian/rules'
# nocheck filter, debian/tests/sample) held to their word on small inputs,
# without a package build.
find_program(KELVOR_LINTIAN lintian)
find_program(KELVOR_BLHC blhc)
find_program(KELVOR_DPKG_BUILDFLAGS dpkg-buildflags)
execute_process(COMMAND unshare --map-root-user --mount true RESULT_VARIABLE kelvor_mount_namespace OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/debian/rules)
    kelvor_skipped_test(release.SKIPPED_DebianChecksRefuseBrokenInputs
        "does not apply: this tree holds no debian/ (the source release does not), whose checks are tried")
elseif(KELVOR_LINTIAN AND KELVOR_BLHC AND KELVOR_DPKG_BUILDFLAGS AND kelvor_mount_namespace EQUAL 0)
    kelvor_test(NAME release.DebianChecksRefuseBrokenInputs LABELS release COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/debian_checks_test)
elseif(NOT kelvor_mount_namespace EQUAL 0)
    kelvor_skipped_test(release.SKIPPED_DebianChecksRefuseBrokenInputs
        "does not apply: no mount namespace may be made here (unshare --map-root-user --mount), in which the installed sample is laid out")
else()
    kelvor_skipped_test(release.SKIPPED_needs_lintian_blhc_dpkg-dev
        "needs lintian, blhc and dpkg-dev: the Debian stage's checks are not held to their word")
endif()

# The check of a program's listing of the sample, which CI runs on the
# README's commands' programs, held to its word.
kelvor_test(NAME release.SampleCheckHoldsStatusAndBytes LABELS release
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/lists_sample_test $<TARGET_FILE:kelvor>)

# CI's stage of the whole suite, held to its word: it fails a skip for want
# of a tool, since CI installs every tool.
kelvor_test(NAME ci.SuiteFailsOnASkipForWantOfATool LABELS ci COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/ci/suite_test)
# What CI shows of a suite run whose output went to a log.
kelvor_test(NAME ci.FailedTestsShowTheirOwnOutput LABELS ci COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/ci/failed_tests_test)

find_program(KELVOR_GIT git)
# The release's time and source tarball in a clone, a snapshot and inside
# another work tree, and the build step's refusal outside a release's tree.
if(KELVOR_GIT)
    kelvor_test(NAME release.TimeAndSourceAreTheProjectsOwnInAnyTree LABELS release COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/release_trees_test)
else()
    kelvor_skipped_test(release.SKIPPED_needs_git "needs git (Debian: git): the release's time and tarball are not tried in a clone")
endif()

# The README's recipe for git's diff driver, as written, with the program
# built here; and the manual page's, where mandoc can show it.
find_program(MANDOC mandoc)
if(KELVOR_GIT)
    set(kelvor_man_page_example "")
    if(MANDOC)
        set(kelvor_man_page_example ${PROJECT_BINARY_DIR}/kelvor.1 ${MANDOC})
    endif()
    kelvor_test(NAME git.DiffDriverShowsTheFieldsThatChanged LABELS git
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/git_diff_driver_test ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}
            ${kelvor_man_page_example})
else()
    kelvor_skipped_test(git.SKIPPED_needs_git "needs git (Debian: git): the README's diff driver for tables is not tried")
endif()
