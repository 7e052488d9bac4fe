#!/usr/bin/env bash
# Drives the real program under Xvfb as a person would: a Cyrillic name, Start, Stop, the
# title marking the journal unsaved, "Сохранить", then the file byte for byte; then the error box, its OK and its Cancel.
# Usage: e2e_test.sh PROGRAM EXPECTED_VERSION SCREENSHOT.png
set -euo pipefail
program=$(realpath "$1") version=$2 screenshot=$(realpath -m "$3")

source "$(dirname "$0")/lib.sh"
start_program
title=$(xdotool getwindowname "$window")
[[ "$title" == "Фиксация времени $version альфа" ]] || fail "title is '$title'"

printf 'Опыт 1' | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+v
started=$SECONDS
xdotool key Tab space      # to the button, Start
wait_for_copy " начало: "  # written at once: the measurement runs from here
sleep 1.2
xdotool key space          # Stop
# Unsaved, the title says so with the platform's mark; saved, the mark goes.
marked() { [[ "$(look getwindowname "$window")" == "Фиксация времени $version альфа*" ]]; }
wait_for "the title to mark the unsaved journal" 60 marked
click_save
wait_for_file research.txt
unmarked() { [[ "$(look getwindowname "$window")" == "Фиксация времени $version альфа" ]]; }
wait_for "the title without the mark once saved" 60 unmarked

# The total: at least the second slept, at most the seconds the test took around it.
python3 - research.txt 1 $((SECONDS - started + 1)) <<'PY'
import re, sys
data, least, most = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3])
stamp = rb"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d"
shape = (rb"\xd0\x9e\xd0\xbf\xd1\x8b\xd1\x82 1 \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x9a\xd0\xbe\xd0\xbd\xd0\xb5\xd1\x86: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x92\xd1\x81\xd0\xb5\xd0\xb3\xd0\xbe \xd0\xb2\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xbd\xd0\xb8:  (\d\d):(\d\d):(\d\d)\r\n")
m = re.fullmatch(shape, data)
if not m or not least <= int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3]) <= most:
    sys.exit("FAIL: research.txt is %r" % data)
PY

geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"

# A save that fails shows the error box; OK goes on, Cancel ends the program with 0.
rm research.txt
mkdir research.txt
click_save
answer_box Return
# The program takes a click after OK: it goes on.
rmdir research.txt
click_save
wait_for_file research.txt
expect_cancel_ends_program
echo "1 passed, 0 failed"
