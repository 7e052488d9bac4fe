#!/usr/bin/env bash
# Sets up, builds and runs every benchmark; each prints its cases beside their floors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/lib.sh
scripts/setup.sh bench
build_preset bench
export QT_QPA_PLATFORM=offscreen
for program in journal_bench memo_bench load_bench; do
    echo "== $program"
    "build/bench/bench/$program" --benchmark_color=false "$@"
done
echo "== totals_bench"
build/bench/bench/totals_bench
echo "== load_shapes"
build/bench/bench/load_shapes
echo "== startup_bench"
build/bench/bench/startup_bench
echo "== load_answering"
bench/load_answering.sh build/bench/app/timejournal
echo "== running_cost"
bench/running_cost.sh build/bench/app/timejournal
echo "== watch_cost"
bench/watch_cost.sh build/bench/app/timejournal
echo "== running_memory"
bench/running_memory.sh build/bench/bench/running_memory
echo "== selection"
bench/selection.sh build/bench/bench/selection_bench
