#!/usr/bin/env bash
# bench/selection_bench (selecting a whole 30 MB journal by keys and by a drag, beside the same
# in 1 kB) on the real X11 platform under Xvfb, where every selection becomes the primary
# selection.
# Usage: bench/selection.sh [PROGRAM]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
"$root/scripts/setup.sh" test >&2
if [[ -z "${1-}" ]]; then
    "$root/scripts/setup.sh" bench >&2
    cd "$root"
    build_preset bench --target selection_bench >&2
fi
program=$(realpath "${1:-$root/build/bench/bench/selection_bench}")
source "$root/tests/e2e/lib.sh"

QT_QPA_PLATFORM=xcb "$program"
