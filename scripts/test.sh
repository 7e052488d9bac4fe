#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzers for a bounded time
# (FUZZ_SECONDS each, 60 by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh test

cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

scripts/fuzz.sh
