#!/usr/bin/env bash
# Start-up of timejournal.exe under Wine beside a minimal Qt Widgets program with the same
# controls built with the same Qt: the time from starting each to its window being mapped,
# the median of RUNS runs (9 by default) taken in turns, and the ratio (goal 1.2); and the
# size of the executable, as built and stripped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/lib.sh
runs=${RUNS:-9}
scripts/setup.sh windows
use_windows_sdk
build_preset windows --target timejournal startup_minimal >&2
source scripts/wine-env.sh
cd "$work"

# Milliseconds from start to the first window of the program mapped.
time_to_window() {
    local start end pid
    start=$(date +%s%N)
    wine "$1" >/dev/null 2>&1 &
    pid=$!
    xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
    end=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000000))
}

program="$root/build/windows/timejournal.exe"
floor="$root/build/windows/startup_minimal.exe"
time_to_window "$program" >/dev/null # the first start of all pays for loading Wine itself
measured=() floors=()
for _ in $(seq "$runs"); do
    measured+=("$(time_to_window "$program")")
    floors+=("$(time_to_window "$floor")")
done
m=$(printf '%s\n' "${measured[@]}" | median)
f=$(printf '%s\n' "${floors[@]}" | median)
x86_64-w64-mingw32-strip -o "$work/stripped.exe" "$program"
printf '%-44s %10s %10s %7s %5s\n' "case" "measured" "floor" "ratio" "goal"
printf '%-44s %8s ms %8s ms %7.2f %5s\n' "start-up under Wine: start to window mapped" "$m" "$f" \
    "$(echo "$m / $f" | bc -l)" "1.2"
printf 'timejournal.exe: %.1f MB as built, %.1f MB stripped\n' \
    "$(echo "$(stat -c %s "$program") / 1048576" | bc -l)" "$(echo "$(stat -c %s "$work/stripped.exe") / 1048576" | bc -l)"
