#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh test
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug
