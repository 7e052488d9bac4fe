# The cache of what the scripts that build for Windows make from Debian's sources, outside the
# repository (~/.cache/timejournal, or TIMEJOURNAL_SDK_CACHE), a folder for each build named
# after what shapes it. Sourced by those scripts, which define `say`.
# shellcheck shell=bash

build_cache=${TIMEJOURNAL_SDK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/timejournal}

# Claims the build of FOLDER: one build at a time, so that a second run (another clone's CI, a
# developer's own) waits here for the first and then uses what it built, rather than build into
# the same work folder. The claim lasts as long as the script. True when FOLDER is complete.
# Usage: claim_build FOLDER
claim_build() {
    mkdir -p "$build_cache"
    exec {build_lock}>"$1.lock"
    if ! flock -n "$build_lock"; then
        say "another build holds $1.lock; waiting for it"
        flock "$build_lock"
    fi
    [[ -f "$1/.complete" ]]
}

# Moves the finished STAGE to FOLDER and marks it complete: a folder without the mark is a move
# that was cut short, and the next claim builds it again.
# Usage: finish_build STAGE FOLDER
finish_build() {
    rm -rf "$2"
    mv "$1" "$2"
    touch "$2/.complete"
}
