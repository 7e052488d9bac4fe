#!/usr/bin/env bash
# What watching research.txt for other writers costs: the real program's processor time (user
# and system, from /proc) over SECONDS (60 by default) idle after a load, while it watches the
# file and its folder and looks at the file every two seconds, beside the same span idle before
# the load, when it watches nothing, in one run under Xvfb on the real X11 platform, as a share
# of one core (goal: the watch costs under 0.5 % of one core).
# Usage: bench/watch_cost.sh [PROGRAM]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
seconds=${SECONDS_MEASURED:-60}
bench_on_x11 app/timejournal "$@"

ticks() { awk '{print $14 + $15}' "/proc/$program_pid/stat"; }
hz=$(getconf CLK_TCK)

python3 -c 'import sys; sys.stdout.buffer.write("Опыт начало: 23.03.2011 9:05:07\r\n".encode() * 20000)' >research.txt
start_program
sleep 3 # start-up done
before=$(ticks)
sleep "$seconds"
idle=$(( $(ticks) - before ))
xdotool key ctrl+o
sleep 3 # the load done
before=$(ticks)
sleep "$seconds"
watching=$(( $(ticks) - before ))
kill "$program_pid"

share() { echo "scale=3; 100 * $1 / ($hz * $seconds)" | bc -l; }
cost=$(echo "scale=3; $(share "$watching") - $(share "$idle")" | bc -l)
printf '%-60s %10s %10s %10s %6s\n' "case" "watching" "idle" "cost" "goal"
printf '%-60s %8s %% %8s %% %8s %% %4s %%%s\n' "processor time over ${seconds} s, share of one core" \
    "$(share "$watching")" "$(share "$idle")" "$cost" "0.5" "$(over_goal "$cost" 0.5)"
