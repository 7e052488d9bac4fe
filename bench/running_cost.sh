#!/usr/bin/env bash
# What showing a running measurement costs: the real program's processor time (user and
# system, from /proc) over SECONDS (60 by default) of a running measurement beside the same
# span idle, in one run under Xvfb on the real X11 platform with a panel that has a tray, as
# a share of one core (goal: the display costs under 0.5 % of one core).
# Usage: bench/running_cost.sh [PROGRAM]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
seconds=${SECONDS_MEASURED:-60}
bench_on_x11 app/timejournal "$@"

start_panel

ticks() { awk '{print $14 + $15}' "/proc/$program_pid/stat"; }
hz=$(getconf CLK_TCK)

start_program
sleep 3 # start-up done
before=$(ticks)
sleep "$seconds"
idle=$(( $(ticks) - before ))
xdotool key Tab space # Start
running_title() { [[ "$(look getwindowname "$window")" =~ ^[0-9]+:[0-9]{2}:[0-9]{2}\ — ]]; }
wait_for "the running time in the title" 60 running_title
before=$(ticks)
sleep "$seconds"
running=$(( $(ticks) - before ))
kill "$program_pid"

share() { echo "scale=3; 100 * $1 / ($hz * $seconds)" | bc -l; }
cost=$(echo "scale=3; $(share "$running") - $(share "$idle")" | bc -l)
printf '%-60s %10s %10s %10s %6s\n' "case" "running" "idle" "cost" "goal"
printf '%-60s %8s %% %8s %% %8s %% %4s %%%s\n' "processor time over ${seconds} s, share of one core" \
    "$(share "$running")" "$(share "$idle")" "$cost" "0.5" "$(over_goal "$cost" 0.5)"
