#!/usr/bin/env bash
# Signing out of Windows with unsaved changes and a measurement running: the program ends at
# once, asking nothing, with its recovery copy and the measurement kept; the next start offers
# the journal back, and Stop writes the end and the real total.
# Usage: e2e_windows_signout.sh PROGRAM.exe
set -euo pipefail
program=$(realpath "$1")
launcher=(wine)
source "$(dirname "$0")/../e2e/lib.sh"

program_gone() { ! kill -0 "$program_pid" 2>/dev/null; }

rm -f research.txt
start_program
xdotool key Tab space                        # Start
wait_for_copy " начало: "
timeout 120 wineboot --end-session >>"$work/wineboot.log" 2>&1 &
signout=$!
# A question would keep the program, and the sign-out with it, waiting.
wait_for "the program to end with the session, asking nothing" 60 program_gone
wait "$signout" || fail "the sign-out did not finish: $(cat "$work/wineboot.log")"
wait_for_copy " начало: "

start_program
answer_box Return                            # "Восстановить"
xdotool key Tab space                        # Stop
click_save
wait_for "research.txt to hold the measurement" 60 grep -qF " Конец: " research.txt
expect_one_measurement research.txt "the measurement after the sign-out"
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "1 passed, 0 failed"
