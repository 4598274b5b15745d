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

# The tags of the wheel for SYSTEM (linux-x86_64, linux-aarch64 or
# windows-x86_64), as its name holds them: any Python 3, no Python ABI, and
# for Linux, since the program is fully static, any distribution of glibc or
# musl as old as manylinux2014's.
wheel_systems=(linux-x86_64 linux-aarch64 windows-x86_64)
wheel_tag() {
    case $1 in
    linux-x86_64 | linux-aarch64)
        local machine=${1#linux-}
        echo "py3-none-manylinux_2_17_$machine.manylinux2014_$machine.musllinux_1_1_$machine"
        ;;
    windows-x86_64) echo py3-none-win_amd64 ;;
    *)
        echo "wheel_tag: the release has no wheel for $1" >&2
        return 1
        ;;
    esac
}

# The project's version, as CMakeLists.txt states it.
kelvor_version() {
    sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1
}

# FILE with each line ending in 0x0D 0x0A, as DOS and Windows text is.
crlf() {
    sed 's/$/\r/' "$1"
}

# Writes TARBALL (.tar.gz) of NAME below FOLDER, with TAR_OPTIONS...: each
# folder's entries in the order of their names, each owned by 0/0 whoever
# made the files, and no name or time of the builder's in gzip's header.
reproducible_tarball() {
    local tarball=$1 folder=$2 name=$3
    shift 3
    tar -c -C "$folder" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner "$@" "$name" | gzip -9 -n >"$tarball"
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
