#!/usr/bin/env bash
# Sets up, builds and starts the program. Extra arguments go to the program.
# Works from any folder: the build stays in the project's own build folder, while the
# program starts in the folder this was called from, where its research.txt lives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
"$root/scripts/setup.sh" run
# CMake reads the presets from the folder it runs in.
(
    cd "$root"
    build_preset release
)
exec "$root/build/release/app/timejournal" "$@"
