#!/usr/bin/env bash
# Day two in one folder, in the real program under a window manager: a measurement made and
# saved, the window closed. Started again a day later, the empty window shows that
# research.txt is there (its note painted in the memo's empty space) and loads nothing; a
# measurement made and saved without loading puts yesterday's journal among the earlier
# versions, and "Прежние версии…", "Объединить с журналом", "Сохранить" leave research.txt
# holding yesterday's bytes, then today's lines.
# Usage: e2e_day_two.sh PROGRAM
# With a launcher (E2E_LAUNCHER=wine), the Windows program runs under it.
set -euo pipefail
program=$(realpath "$1")
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"
# A day later for the program alone, the same process: its windows carry its number.
clock_library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketimeMT\.so\.1$') ||
    fail "missing library: libfaketime (scripts/setup.sh test installs faketime)"

start_window_manager

# Keys to the main window, made active first: under Wine the tray that comes with a running
# measurement takes the keyboard.
keys() { xdotool windowactivate --sync "$window" key "$@"; }
title() { look getwindowname "$window"; }
running() { [[ "$(title)" == [0-9]*:[0-9][0-9]:[0-9][0-9]" Titration — "* ]]; }
idle() { [[ "$(title)" == "Фиксация времени"* ]]; }
ends_with_total() { [[ "$(tail -n 1 research.txt 2>/dev/null)" == *"Всего веремни"* ]]; }
# How much is painted in the memo's empty space: the mean darkness of a strip below its top.
memo_ink() {
    import -window "$window" "$work/shot.png"
    convert "$work/shot.png" -crop 360x50+15+82 +repage -colorspace gray -format '%[fx:1-mean]' info:
}
measure() {
    # Typed, not pasted: under Wine here the clipboard is that of another display.
    xdotool windowactivate --sync "$window" type --delay 20 Titration
    keys Tab space                             # Start
    wait_for "the measurement to run" 60 running
    sleep 1
    keys space                                 # Stop
    wait_for "the measurement to end" 60 idle
    keys ctrl+s
}

# Day one.
start_program
empty_ink=$(memo_ink)
measure
wait_for "research.txt to hold day one's measurement" 60 ends_with_total
cp research.txt "$work/day-one"
keys alt+F4
wait_for "the program to end" 60 bash -c "! kill -0 $program_pid 2>/dev/null"

# Day two: the next morning, nothing loaded, the note in the empty window.
# AddressSanitizer's allocator deadlocks under libfaketime: a program built with it starts
# the same day, and only the day's date goes unchecked.
# The build says whether it is one (E2E_SANITIZED, from CMake).
a_day_later=true
[[ "${E2E_SANITIZED:-OFF}" != ON ]] || a_day_later=false
if $a_day_later; then
    launcher=(env LD_PRELOAD="$clock_library" FAKETIME=+1d FAKETIME_DONT_FAKE_MONOTONIC=1 ${launcher[@]+"${launcher[@]}"})
fi
start_program
noted() { (( $(echo "$(memo_ink) > $empty_ink + 0.01" | bc -l) )); }
wait_for "the note on research.txt in the empty window" 60 noted
measure
changed() { ! cmp -s research.txt "$work/day-one" && ends_with_total; }
wait_for "research.txt to hold day two's measurement alone" 60 changed
cp research.txt "$work/day-two"
cmp -s <(head -c "$(stat -c %s "$work/day-one")" research.txt) "$work/day-one" &&
    fail "day two's save kept day one's lines: the journal was loaded by itself"
expect_one_measurement "$work/day-two" "day two's journal" 1 359999 "Titration"
start_date() { sed -n '1s/.* начало: \([^ ]*\) .*/\1/p' "$1"; }
! $a_day_later || [[ "$(start_date "$work/day-one")" != "$(start_date "$work/day-two")" ]] ||
    fail "day two's measurement carries day one's date, $(start_date "$work/day-one")"

# The forgotten load mended: the version first, then today's journal, saved.
click_versions
wait_for "the earlier versions window" 60 versions_window
xdotool windowactivate --sync "$(versions_window)" key Tab Tab Tab space   # "Объединить с журналом"
wait_for "the earlier versions window to close" 60 bash -c "! xdotool search --onlyvisible --name '^Прежние версии$' >/dev/null 2>&1"
keys ctrl+s
cat "$work/day-one" "$work/day-two" >"$work/joined"
joined() { cmp -s research.txt "$work/joined"; }
wait_for "research.txt to hold day one's bytes, then day two's: $(xxd research.txt | tail -n 3)" 60 joined
echo "1 passed, 0 failed"
