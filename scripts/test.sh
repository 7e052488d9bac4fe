#!/usr/bin/env bash
# Usage: scripts/test.sh [quick | repeat N [LABEL|REGEX] [PRESET]]
#
# quick: the loop while working, a few minutes: the debug build, and the core's and the
# window's tests (ctest -L 'core|window'); no end-to-end runs, sanitizers, fuzzers or Wine.
#
# repeat: runs the tests chosen (a label: core, window, e2e, package, windows; else a regular
# expression of test names; all when none is given) of PRESET's build (debug unless given:
# sanitize, tsan, windows) N times, and prints how many runs failed and, of each failure,
# which test and its first lines, which name the case, the seed or the scenario. BUSY_CORES=K
# keeps K cores busy meanwhile (stress-ng), as on a loaded CI machine. The proof that a test
# cannot fail by chance: `BUSY_CORES=4 scripts/test.sh repeat 50 e2e_running sanitize`.
#
# Without an argument, what CI runs. Sets up, builds and runs every test: the whole suite, then
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the core's tests
# (two threads saving at once among them) and the window's (with the recovery copy's writer
# thread) under ThreadSanitizer, then the fuzzers for a bounded time (FUZZ_SECONDS each, 60 by
# default), then the Windows build's tests under Wine (the first run on a machine builds Qt for
# Windows first, about 35 minutes on two cores).
set -euo pipefail
source "$(dirname "$0")/say-what-failed.sh"
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

case "${1-}" in
    "") ;;
    quick)
        scripts/setup.sh test
        build_preset debug
        ctest --preset debug -L '^(core|window)$'
        exit ;;
    repeat)
        exec scripts/repeat-tests.sh "${@:2}" ;;
    *) echo "test.sh: unknown argument '$1' (quick, repeat, or none for every test)" >&2; exit 2 ;;
esac

scripts/setup.sh test

build_preset debug
ctest --preset debug

build_preset sanitize
ctest --preset sanitize

# Qt's libraries are not built for ThreadSanitizer: the locking inside them (posting an event
# from the writer thread to the window's, the test runner's watchdog) is invisible to it, so
# the preset has it ignore what those libraries do themselves
# (ignore_noninstrumented_modules=1). Everything of ours, and every lock it takes, is checked.
# A test may start a program of its own (the report's PDF read back): the child only starts it,
# so it is let go on after the fork (die_after_fork=0).
build_preset tsan
ctest --preset tsan

scripts/fuzz.sh

scripts/windows-test.sh
