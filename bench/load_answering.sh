#!/usr/bin/env bash
# How quickly the real program answers the accessibility bus, as a screen reader or the desktop
# asks it, while it loads a 30 MB journal, beside the same window with nothing to do: the
# longest answer to the same question asked every 50 ms, the median of RUNS runs (3 by default),
# the ratio (goal 100: an idle window answers in a millisecond or two), and the longest answer
# during the load against the 300 ms a user would notice.
# Under Xvfb on the real X11 platform, the release build of the bench preset.
# Usage: bench/load_answering.sh [PROGRAM]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-3}
if [[ -z "${TIMEJOURNAL_BENCH_BUS-}" ]]; then
    bench_program app/timejournal "$@"
    # A session bus of its own, on which the accessibility bus starts.
    exec dbus-run-session -- env TIMEJOURNAL_BENCH_BUS=1 "$0" "$program"
fi
program=$1 # built above
bench_display
answering="$timejournal_root/scripts/answering.py"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

line='Опыт номер 17 начало: 23.03.2011 9:05:07\r\n            Конец: 23.03.2011 9:07:49\r\n            Всего веремни:  0:02:42\r\n'
printf "$line" >"$work/group"
for _ in $(seq 16); do cat "$work/group" "$work/group" >"$work/double"; mv "$work/double" "$work/group"; done
cat "$work/group" "$work/group" "$work/group" >"$work/journal" # about 30 MB

idle=() loading=()
for _ in $(seq "$runs"); do
    cp "$work/journal" research.txt
    start_program
    idle+=("$(/usr/bin/python3 "$answering" idle "Сохранить" 3)")
    click_load
    read -r longest _ _ < <(/usr/bin/python3 "$answering" load "Сохранить" 300) ||
        fail "the load was never seen, or never ended"
    loading+=("$longest")
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
done
m=$(printf '%s\n' "${loading[@]}" | median)
f=$(printf '%s\n' "${idle[@]}" | median)
printf '%-60s %10s %10s %8s %6s\n' "case" "measured" "floor" "ratio" "goal"
ratio=$(echo "m = $m; f = $f; if (f < 0.1) f = 0.1; m / f" | bc -l) # 0.0 ms: under a twentieth
printf '%-60s %7s ms %7s ms %8.1f %6s%s\n' "longest answer during a 30 MB load (floor: idle)" "$m" "$f" \
    "$ratio" "100" "$(over_goal "$ratio" 100)"
printf '%-60s %7s ms %10s %8s %3s ms%s\n' "longest answer during a 30 MB load, against a time" "$m" "" "" "300" \
    "$(over_goal "$m" 300)"
echo "runs: during the load ${loading[*]} ms; idle ${idle[*]} ms"
