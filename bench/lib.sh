# Sourced by the benchmark scripts: the steps before and around a measurement, each written once,
# so that a script says only what it measures. Builds on scripts/lib.sh, and on
# scripts/x-session.sh for the private X server.

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/lib.sh"

# Sets program to PROGRAM, made absolute; without one, to PATH under build/bench, its last part
# the target of the bench preset that is built first. Installs what a run under Xvfb needs (the
# X server, the panel, the accessibility bus), and what the build needs when there is one.
# Usage: bench_program PATH [PROGRAM]
bench_program() {
    "$timejournal_root/scripts/setup.sh" test >&2 || return
    if [[ -n "${2-}" ]]; then
        program=$(realpath "$2")
        return
    fi
    "$timejournal_root/scripts/setup.sh" bench >&2 &&
        (cd "$timejournal_root" && build_preset bench --target "${1##*/}" >&2) &&
        program="$timejournal_root/build/bench/$1"
}

# The private X server and scratch directory the end-to-end tests run in too, the current
# directory from then on, with their helpers: start_panel, start_program, wait_for, fail, and the
# rest of scripts/x-session.sh. The programs started from then on run on the real X11 platform,
# whatever the caller's QT_QPA_PLATFORM (scripts/bench.sh sets offscreen for the benchmarks that
# need no screen). Call it after bench_program, whose PROGRAM may be a path relative to where the
# script started.
bench_display() {
    # A plain statement, so that the caller's set -e holds in every step of the sourced file.
    source "$timejournal_root/scripts/x-session.sh"
    export QT_QPA_PLATFORM=xcb
}

# bench_program, then bench_display.
# Usage: bench_on_x11 PATH [PROGRAM]
bench_on_x11() {
    bench_program "$@" || return
    bench_display
}

# Prints the median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Prints a row's mark when its figure MEASURED is over its GOAL, and nothing otherwise.
# Usage: over_goal MEASURED GOAL
over_goal() {
    if (( $(echo "$1 > $2" | bc -l) )); then echo "  OVER"; fi
}
