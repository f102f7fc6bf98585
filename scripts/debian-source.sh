#!/usr/bin/env bash
# Fetches and unpacks Debian source packages from the archives this system's apt is set up with,
# through a private sources list and lists folder: the system's apt configuration is left as it is.
# Meant to be sourced:
#
#   . scripts/debian-source.sh
#   debian_source_state=WORK/apt                    # the private apt folders (made once)
#   debian_source_fetch DIR PACKAGE=VERSION         # downloads PACKAGE's source into DIR
#   debian_source_versions PACKAGE                  # the versions offered, newest first
#   debian_source_unpack DIR                        # unpacks every .dsc there into NAME.src
#
# The deb-src lines are derived from the system's own deb entries (their URIs, suites and
# components, in the one-line format or the deb822 one: apt reads both and tells them through
# `apt-get indextargets`), so a machine set up with another mirror fetches from that mirror.

debian_source_lines() {
    apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT) $(IDENTIFIER)' |
        awk '$1 == "deb" && $5 == "Packages" && $3 != "" { print "deb-src " $2 " " $3 " " $4 }' |
        sort -u
}

# The private apt folders, made and updated once.
debian_source_apt() {
    local state=$debian_source_state
    if [ ! -f "$state/sources.list" ]; then
        mkdir -p "$state/lists/partial" "$state/archives/partial"
        debian_source_lines > "$state/sources.list"
        if [ ! -s "$state/sources.list" ]; then
            echo "debian-source: this system's apt has no deb entries to take the sources from" >&2
            return 1
        fi
        apt-get "${debian_source_options[@]}" -qq update
    fi
}

debian_source_set_options() {
    local state=${debian_source_state:?set debian_source_state first}
    debian_source_options=(
        -o "Dir::Etc::SourceList=$state/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$state/lists" -o "Dir::Cache::Archives=$state/archives"
        -o "Dir::Cache=$state/cache" -o APT::Sandbox::User=root
    )
}

# A mirror may list a version whose files it no longer (or not yet) holds: callers try these in
# turn.
debian_source_versions() {
    debian_source_set_options
    debian_source_apt &&
        apt-cache "${debian_source_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' |
        sort -u -r -V
}

debian_source_fetch() {
    local dir=$1 package=$2
    debian_source_set_options
    mkdir -p "$dir"
    debian_source_apt &&
        (cd "$dir" && apt-get "${debian_source_options[@]}" -q --download-only source "$package")
}

debian_source_unpack() {
    local dir=$1 dsc
    for dsc in "$dir"/*.dsc; do
        [ -e "$dsc" ] || continue
        if [ -n "$(ls "$(dirname "$dsc")"/*.orig.tar.* 2>/dev/null)" ]; then
            dpkg-source --no-check -x "$dsc" "${dsc%.dsc}.src" >/dev/null
        fi
    done
}
