# Install rules and the Debian and RPM packages, made with CPack.

# The manual page and the README name the folders of the install prefix
# given at configure time.
configure_file(doc/kelvor.1.in kelvor.1 @ONLY)
configure_file(doc/kelvor-notes.1.in kelvor-notes.1 @ONLY)
configure_file(doc/README.in README @ONLY)

# The project has no mailbox and no site of its own yet: a packager sets
# real ones.
set(KELVOR_PACKAGE_MAINTAINER "Kelvor developers <maintainers@kelvor.invalid>"
    CACHE STRING "The packages' maintainer, as Name <address>")
set(KELVOR_PACKAGE_URL "https://kelvor.invalid/" CACHE STRING "The packages' home page")

# NEWS.md is the changelog, written in the forms Debian's and RPM's tools read.
set(CPACK_RPM_PACKAGE_RELEASE 1)
foreach(format debian rpm)
    set(output changelog)
    if(format STREQUAL "rpm")
        set(output rpm-changelog)
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DCHANGELOG=${output} -DFORMAT=${format}
            -DRELEASE=${CPACK_RPM_PACKAGE_RELEASE}
            "-DMAINTAINER=${KELVOR_PACKAGE_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/news_to_changelog.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/cmake/news_to_changelog.cmake VERBATIM)
endforeach()

# Manual page and changelog compressed as distributions want them: gzip -n
# leaves out the name and the time, so the bytes depend on the text alone.
find_program(GZIP gzip)
set(KELVOR_MAN_PAGES ${PROJECT_BINARY_DIR}/kelvor.1 ${PROJECT_BINARY_DIR}/kelvor-notes.1)
set(KELVOR_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
if(GZIP)
    foreach(page kelvor.1 kelvor-notes.1)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${GZIP} -9 -n -c ${page} > ${page}.gz
            DEPENDS ${PROJECT_BINARY_DIR}/${page} VERBATIM)
    endforeach()
    add_custom_command(OUTPUT changelog.gz
        COMMAND ${GZIP} -9 -n -c changelog > changelog.gz
        DEPENDS ${KELVOR_CHANGELOG} VERBATIM)
    add_custom_target(kelvor_docs ALL DEPENDS kelvor.1.gz kelvor-notes.1.gz changelog.gz rpm-changelog)
    set(KELVOR_MAN_PAGES ${PROJECT_BINARY_DIR}/kelvor.1.gz ${PROJECT_BINARY_DIR}/kelvor-notes.1.gz)
    set(KELVOR_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
else()
    add_custom_target(kelvor_docs ALL DEPENDS changelog rpm-changelog)
endif()

# What every install holds; then the upstream NEWS and licence, which a
# plain install and the RPM hold (the licence where RPM keeps licences,
# share/licenses/kelvor); and Debian's own files, which only the
# .deb holds: the licence in Debian's copyright format, NEWS as a Debian
# changelog, and the lintian override.
install(TARGETS kelvor kelvor-notes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KELVOR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/README doc/kelvor-notes.schema.json DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/PEOPLE.DBF examples/PEOPLE.DBT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT upstream)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/kelvor COMPONENT upstream)
install(FILES packaging/copyright ${KELVOR_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME kelvor COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME kelvor)
set(CPACK_PACKAGE_VENDOR "the Kelvor developers")
set(CPACK_PACKAGE_CONTACT "${KELVOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lists the structure of a DBF table file")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KELVOR_PACKAGE_URL}")
# Lines of at most 80 columns: the package tools show them as they stand.
set(CPACK_PACKAGE_DESCRIPTION "kelvor reads the header and the field descriptors of a dBASE III table
file (DBF) and prints its structure: the number of records, the date of the
last update, each field's name, type, width and decimal places, and the
record length. It never reads the data records and never changes the file.
Its exit status (0, 1 or 255) tells scripts how the run ended, and its
output is the same bytes on every system but for the line ends (0x0D 0x0A
on Windows and DOS), so listings of many tables can be compared and kept.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The packages install where the build was configured to (tools/release/check-package: /usr).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The .deb is the default files and Debian's; the RPM, like a plain install,
# the default files and the upstream ones.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A static program depends on no shared library.
if(NOT KELVOR_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Databases")
# RPM's summary begins with a capital, Debian's synopsis does not.
set(CPACK_RPM_PACKAGE_SUMMARY "Lists the structure of a DBF table file")
set(CPACK_RPM_PACKAGE_URL "${KELVOR_PACKAGE_URL}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
# Directories that belong to the system, not to this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    ${CPACK_PACKAGING_INSTALL_PREFIX}/share/man ${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man1
    ${CPACK_PACKAGING_INSTALL_PREFIX}/share/licenses)
set(CPACK_RPM_USER_FILELIST "%license ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/licenses/kelvor/LICENSE")
# The same package from the same commit, wherever and whenever it is built:
# the build time is SOURCE_DATE_EPOCH, every file's time is at most that,
# and the build host is a fixed word.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${KELVOR_PACKAGE_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
# The source release is tools/release/source-release: exactly the tracked files.
# CMake's own source package would take the whole tree, builds included.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\.git/")
include(CPack)
