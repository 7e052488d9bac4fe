#!/usr/bin/env bash
# Sets up, builds and starts the program. Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release
exec "$root/build/release/app/timejournal" "$@"
