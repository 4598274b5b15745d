# What the release's scripts share, sourced by each from the project's top
# folder: the version, the CR LF copy of a text file and the reproducible zip.

# Whether the current folder, the project's top, is the top of a git work
# tree of its own: a clone, not a source release unpacked somewhere inside
# another work tree (a home folder kept in git, a monorepo, a vendor folder),
# whose commits and changes are not the project's.
own_clone() {
    local top
    top=$(git rev-parse --show-toplevel 2>/dev/null) || return 1
    [ "$(cd "$top" && pwd -P)" = "$(pwd -P)" ]
}

# The project's version, as CMakeLists.txt states it.
kelvor_version() {
    sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1
}

# FILE with each line ending in 0x0D 0x0A, as DOS and Windows text is.
crlf() {
    sed 's/$/\r/' "$1"
}

# Writes ZIP of FILES (below the current folder), in the order given: -X, no
# extra fields (owners, times beyond the DOS one); -D, no folder entries. A
# zip holds local times: the release's, read in UTC, set for the zip alone
# (so that a script that forgets its own time zone shows when the release
# is made in another).
reproducible_zip() {
    local zip=$1
    shift
    rm -f "$zip"
    TZ=UTC zip -q -X -D "$zip" "$@"
}
