#!/usr/bin/env bash
# Drives the real program under Xvfb as a person would: a Cyrillic name, Start, Stop,
# "Сохранить", then the file byte for byte; then the error box, its OK and its Cancel.
# Usage: e2e_test.sh PROGRAM EXPECTED_VERSION SCREENSHOT.png
set -euo pipefail
program=$(realpath "$1") version=$2 screenshot=$(realpath -m "$3")

for tool in Xvfb xdotool xclip import python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/setup.sh test installs it)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and tells us which.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u "$displayfd" number
export DISPLAY=":$number"

fail() { echo "FAIL: $*"; exit 1; }

cd "$work"
LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Фиксация времени" | head -n1)
title=$(xdotool getwindowname "$window")
[[ "$title" == "Фиксация времени $version альфа" ]] || fail "title is '$title'"
xdotool windowfocus --sync "$window"

printf 'Опыт 1' | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+v
sleep 0.3
xdotool key Tab space      # to the button, Start
sleep 1.2
xdotool key space          # Stop
sleep 0.3
xdotool mousemove --window "$window" 30 10 click 1   # "Сохранить" on the menu bar
for _ in $(seq 50); do [[ -s research.txt ]] && break; sleep 0.1; done

python3 - research.txt <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
stamp = rb"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d"
shape = (rb"\xd0\x9e\xd0\xbf\xd1\x8b\xd1\x82 1 \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x9a\xd0\xbe\xd0\xbd\xd0\xb5\xd1\x86: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x92\xd1\x81\xd0\xb5\xd0\xb3\xd0\xbe \xd0\xb2\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xbd\xd0\xb8:  00:00:0[1-3]\r\n")
if not re.fullmatch(shape, data):
    sys.exit("FAIL: research.txt is %r" % data)
PY

geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"

# A save that fails shows the error box; OK goes on, Cancel ends the program with 0.
rm research.txt
mkdir research.txt
xdotool mousemove --window "$window" 30 10 click 1
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^timejournal$' | head -n1)
xdotool windowfocus --sync "$box" key Return
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "OK ended the program"
xdotool mousemove --window "$window" 30 10 click 1
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^timejournal$' | head -n1)
xdotool windowfocus --sync "$box" key Escape
status=0
wait "$program_pid" || status=$?
[[ $status -eq 0 ]] || fail "Cancel ended the program with status $status"
echo "1 passed, 0 failed"
