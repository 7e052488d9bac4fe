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
python3 - research.txt <<'PY' || fail "the measurement after the sign-out: $(xxd research.txt)"
import re, sys
data = open(sys.argv[1], "rb").read()
stamp = rb"[0-9./]+ [0-9:]+"
shape = (rb" \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x9a\xd0\xbe\xd0\xbd\xd0\xb5\xd1\x86: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x92\xd1\x81\xd0\xb5\xd0\xb3\xd0\xbe \xd0\xb2\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xbd\xd0\xb8:  0?0:[0-9][0-9]:[0-9][0-9]\r\n")
if not re.fullmatch(shape, data):
    sys.exit("got %r" % data)
PY
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "1 passed, 0 failed"
