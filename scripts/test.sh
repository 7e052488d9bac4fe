#!/usr/bin/env bash
# Usage: scripts/test.sh [quick]
#
# quick: the loop while working, a few minutes: the debug build, and the core's and the
# window's tests (ctest -L 'core|window'); no end-to-end runs, sanitizers, fuzzers or Wine.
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
    *) echo "test.sh: unknown argument '$1' (quick, or none for every test)" >&2; exit 2 ;;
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
build_preset tsan
ctest --preset tsan

scripts/fuzz.sh

scripts/windows-test.sh
