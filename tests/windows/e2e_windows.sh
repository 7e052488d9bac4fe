#!/usr/bin/env bash
# The Windows executable under Wine, driven as a person would: the title, a measurement and
# Save, the file byte for byte in a Russian and in an English locale; then research.txt held
# open without sharing by another program: Save and Load show their errors and the file stays
# as it was; and Cancel in the error box ends the program with exit code 0.
# Usage: e2e_windows.sh PROGRAM.exe HOLD_FILE.exe EXPECTED_VERSION
set -euo pipefail
program=$(realpath "$1") holder=$(realpath "$2") version=$3
launcher=(wine)
source "$(dirname "$0")/../e2e/lib.sh"

# A measurement of about a second, saved; research.txt must match the three lines with the
# date, time and total hours patterns given (Python regular expressions over bytes), the
# total at least the second slept and at most the seconds the test took around it.
measure() {
    local locale=$1 date=$2 time=$3 hours=$4 started
    program_locale=$locale start_program
    title=$(xdotool getwindowname "$window")
    [[ "$title" == "Фиксация времени $version альфа" ]] || fail "title is '$title'"
    started=$SECONDS
    xdotool key Tab space                   # to the button, Start
    wait_for_copy " начало: "               # written at once: the measurement runs from here
    sleep 1.2
    xdotool key space                       # Stop
    rm -f research.txt
    click_save
    wait_for_file research.txt
    local most=$((SECONDS - started + 1))
    python3 - research.txt "$date" "$time" "$hours" 1 "$most" <<'PY' || fail "research.txt in $locale"
import re, sys
data = open(sys.argv[1], "rb").read()
date, time, hours = (s.encode() for s in sys.argv[2:5])
least, most = int(sys.argv[5]), int(sys.argv[6])
stamp = date + b" " + time
shape = (b" \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: " + stamp + b"\r\n"
         + b" {12}\xd0\x9a\xd0\xbe\xd0\xbd\xd0\xb5\xd1\x86: " + stamp + b"\r\n"
         + b" {12}\xd0\x92\xd1\x81\xd0\xb5\xd0\xb3\xd0\xbe \xd0\xb2\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xbd\xd0\xb8:  (" + hours + b"):(\\d\\d):(\\d\\d)\r\n")
m = re.fullmatch(shape, data)
if not m or not least <= int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3]) <= most:
    sys.exit("research.txt is %r" % data)
PY
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}

# Wine takes the locale's items from LANG: ru-RU writes dd.MM.yyyy and hours with a leading
# zero, en-US M/d/yyyy and hours without one.
measure ru_RU.UTF-8 '\d\d\.\d\d\.\d{4}' '\d\d:\d\d:\d\d' '\d\d'
measure en_US.UTF-8 '\d{1,2}/\d{1,2}/\d{4}' '\d{1,2}:\d\d:\d\d' '\d'

printf 'held journal\r\n' >research.txt
cp research.txt "$work/held-before"
wine "$holder" research.txt >>"$work/holder.log" 2>&1 &
holder_pid=$!
pids+=("$holder_pid")
wait_for "the holder to take research.txt" 60 test -e research.txt.held
start_program
click_save
answer_box Return                           # "Unable to create file "research.txt""
click_load
answer_box Return                           # "Unable to open file "research.txt""
kill "$holder_pid"
cmp research.txt "$work/held-before" || fail "research.txt held by another program changed"

rm -f research.txt.held
expect_cancel_ends_program
echo "1 passed, 0 failed"
