#!/usr/bin/env bash
# bench/selection_bench (selecting a whole 30 MB journal by keys and by a drag, beside the same
# in 1 kB) on the real X11 platform under Xvfb, where every selection becomes the primary
# selection.
# Usage: bench/selection.sh [PROGRAM]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_on_x11 bench/selection_bench "$@"

"$program"
