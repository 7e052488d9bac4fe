#!/usr/bin/env bash
# Sets up, builds and runs every benchmark; each prints its cases beside their floors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench
for program in journal_bench memo_bench startup_bench; do
    [[ -x build/bench/bench/$program ]] || continue
    echo "== $program"
    QT_QPA_PLATFORM=offscreen build/bench/bench/$program --benchmark_color=false "$@"
done
