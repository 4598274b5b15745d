# The judgements of tools/release/check-debian, sourced by it and by its
# test (tests/release/debian_checks_test), each on what it is given: each
# says why it refuses on standard error and returns 1.

# Whether CHANGELOG is dated no later than the release time that TARBALL
# (the source release of VERSION) holds. dpkg-buildpackage takes the
# changelog's date for SOURCE_DATE_EPOCH, and clamps the files' times only
# down to it: a date after the build leaves every file with its own time,
# so that no two builds are the same.
changelog_not_after_release() {
    local changelog=$1 tarball=$2 version=$3 changelog_time release_time
    changelog_time=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
    release_time=$(tar -xzOf "$tarball" "kelvor-$version/packaging/release-time")
    if [ "$changelog_time" -gt "$release_time" ]; then
        echo "check-debian: debian/changelog is dated $(date -u -d "@$changelog_time"), after the release's" \
            "$(date -u -d "@$release_time"): every build would differ" >&2
        return 1
    fi
}

# Whether lintian, at --pedantic with the info and experimental tags, finds
# in PACKAGE (a .changes, .deb or .dsc) no error and no warning but
# initial-upload-closes-no-bugs (debian/README.source says why). Its tags go
# to REPORT and to standard output.
lintian_passes() {
    local package=$1 report=$2 status=0 said
    said=$(mktemp)
    # lintian says that it runs as root on its error stream, with no name.
    lintian --pedantic --display-info --display-experimental --fail-on none "$package" >"$report" 2>"$said" || status=$?
    sed 's/^/lintian: /' "$said" >&2
    rm -f "$said"
    if [ "$status" -ne 0 ]; then
        echo "check-debian: lintian ended with status $status" >&2
        return 1
    fi
    cat "$report"
    if grep -E '^[EW]: ' "$report" | grep -v ' initial-upload-closes-no-bugs '; then
        echo "check-debian: lintian found the errors or warnings above" >&2
        return 1
    fi
}

# Whether blhc finds every compiler and linker line of the build log LOG,
# for ARCHITECTURE, with Debian's flags.
blhc_passes() {
    local architecture=$1 log=$2
    if ! blhc --arch="$architecture" "$log"; then
        echo "check-debian: blhc found compiler or linker lines without Debian's flags in $log" >&2
        return 1
    fi
}
