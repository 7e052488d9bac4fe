#!/usr/bin/env bash
# bench/running_memory (the resident memory after 10,000 seconds of a running measurement
# shown, beside after 10) on the real X11 platform, under a panel with a tray so that the
# tray's icon and tooltip count too.
# Usage: bench/running_memory.sh [PROGRAM]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_on_x11 bench/running_memory "$@"

start_panel
"$program"
