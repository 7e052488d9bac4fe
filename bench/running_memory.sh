#!/usr/bin/env bash
# bench/running_memory (the resident memory after 10,000 seconds of a running measurement
# shown, beside after 10) on the real X11 platform, under a panel with a tray so that the
# tray's icon and tooltip count too.
# Usage: bench/running_memory.sh [PROGRAM]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
"$root/scripts/setup.sh" test >&2
if [[ -z "${1-}" ]]; then
    "$root/scripts/setup.sh" bench >&2
    cd "$root"
    build_preset bench --target running_memory >&2
fi
program=$(realpath "${1:-$root/build/bench/bench/running_memory}")
source "$root/tests/e2e/lib.sh"

start_panel
QT_QPA_PLATFORM=xcb "$program"
