# Install rules and the Debian and RPM packages, made with CPack.

configure_file(doc/kelvor.1.in kelvor.1 @ONLY)

# The project has no mailbox of its own yet: a packager sets a real one.
set(KELVOR_PACKAGE_MAINTAINER "Kelvor developers <maintainers@kelvor.invalid>"
    CACHE STRING "The packages' maintainer, as Name <address>")

# NEWS.md is the changelog, written in the form Debian's tools read.
add_custom_command(OUTPUT changelog
    COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DCHANGELOG=changelog
        "-DMAINTAINER=${KELVOR_PACKAGE_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/news_to_changelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/cmake/news_to_changelog.cmake VERBATIM)

# Manual page and changelog compressed as distributions want them: gzip -n
# leaves out the name and the time, so the bytes depend on the text alone.
find_program(GZIP gzip)
set(KELVOR_MAN_PAGE ${PROJECT_BINARY_DIR}/kelvor.1)
set(KELVOR_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
if(GZIP)
    add_custom_command(OUTPUT kelvor.1.gz
        COMMAND ${GZIP} -9 -n -c kelvor.1 > kelvor.1.gz
        DEPENDS ${KELVOR_MAN_PAGE} VERBATIM)
    add_custom_command(OUTPUT changelog.gz
        COMMAND ${GZIP} -9 -n -c changelog > changelog.gz
        DEPENDS ${KELVOR_CHANGELOG} VERBATIM)
    add_custom_target(kelvor_docs ALL DEPENDS kelvor.1.gz changelog.gz)
    set(KELVOR_MAN_PAGE ${PROJECT_BINARY_DIR}/kelvor.1.gz)
    set(KELVOR_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
else()
    add_custom_target(kelvor_docs ALL DEPENDS changelog)
endif()

install(TARGETS kelvor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KELVOR_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/README packaging/copyright ${KELVOR_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/PEOPLE.DBF examples/PEOPLE.DBT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME kelvor)

set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME kelvor)
set(CPACK_PACKAGE_VENDOR "the Kelvor developers")
set(CPACK_PACKAGE_CONTACT "${KELVOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lists the structure of a DBF table file")
# Lines of at most 80 columns: the package tools show them as they stand.
set(CPACK_PACKAGE_DESCRIPTION "kelvor reads the header and the field descriptors of a dBASE III table
file (DBF) and prints its structure: the number of records, the date of the
last update, each field's name, type, width and decimal places, and the
record length. It never reads the data records and never changes the file.
Its exit status (0, 1 or 255) tells scripts how the run ended, and its
output is the same byte for byte on every system, so listings of many
tables can be compared and kept.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A static program depends on no shared library.
if(NOT KELVOR_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Databases")
set(CPACK_RPM_PACKAGE_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# Directories that belong to the system, not to this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/lintian /usr/share/lintian/overrides)
# The same package from the same commit, wherever and whenever it is built:
# the build time is SOURCE_DATE_EPOCH, every file's time is at most that,
# and the build host is a fixed word.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
include(CPack)
