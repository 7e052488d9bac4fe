#!/usr/bin/env bash
# The menu without a mouse, in the real program under a window manager: F10 takes the keyboard
# to the menu bar, the arrows move along it and Enter runs the command there; Escape gives the
# keyboard back; Alt and a command's underlined letter runs it, as its shortcut does; and none
# of those keys reaches the journal or the name field.
# Usage: e2e_keyboard.sh PROGRAM
# With a launcher (E2E_LAUNCHER=wine), the Windows program runs under it.
set -euo pipefail
program=$(realpath "$1")
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"

start_window_manager
# A Russian user's keyboard, the Russian layout on: its letters on keys of their own, as the
# toolkits look up a letter under Alt in the layout in use. (Wine reads the layout once, at
# the start: a letter xdotool maps onto a spare key for the moment would reach it as whatever
# that key was before.)
setxkbmap -layout ru,us
printf 'Опыт 1 начало: 30.12.2026 09:00:00\r\n            Конец: 30.12.2026 09:10:00\r\n            Всего веремни:  00:10:00\r\n' >research.txt
cp research.txt "$work/journal"

keys() { xdotool windowactivate --sync "$window" key "$@"; }
title() { look getwindowname "$window"; }
unsaved() { [[ "$(title)" == *"*" ]]; }
saved() { ! unsaved; }

start_program
# Something typed in the journal, then research.txt loaded over it by the keyboard alone: the
# first command is Сохранить, one to the right Загрузить.
keys shift+Tab x
wait_for "the journal to show unsaved changes" 60 unsaved
keys F10 Right Return
wait_for "F10, Right, Enter to load research.txt" 60 saved

# Escape leaves the bar, and the keyboard is back where it was: the name field here.
keys Tab F10 Escape
xdotool windowactivate --sync "$window" type --delay 20 Титрование

# Alt+И and Ctrl+T: the totals; Alt+П and Ctrl+H: the earlier versions.
for command in alt+Cyrillic_i ctrl+t; do
    keys "$command"
    answer_window "the totals after $command" totals_window Escape
done
for command in alt+Cyrillic_pe ctrl+h; do
    keys "$command"
    answer_window "the earlier versions after $command" versions_window Escape
done

# Alt+З loads what another program wrote meanwhile.
printf 'Заметка\r\n' >>"$work/journal"
cp "$work/journal" research.txt
keys shift+Tab x
wait_for "the journal to show unsaved changes again" 60 unsaved
keys alt+Cyrillic_ze
wait_for "Alt+З to load research.txt" 60 saved

# Alt+С saves: a Start (the button two steps on from the journal), then research.txt, the
# journal just loaded with the start line after it.
keys Tab Tab space
started() { grep -qs "^Титрование начало: " research.txt; }
keys alt+Cyrillic_es
wait_for "Alt+С to save the start of Титрование: $(xxd research.txt | tail -n 2)" 60 started
cmp -s <(head -c "$(stat -c %s "$work/journal")" research.txt) "$work/journal" ||
    fail "not the journal loaded by Alt+З, or changed by the keys: $(xxd research.txt)"
[[ "$(wc -l <research.txt)" == "$(( $(wc -l <"$work/journal") + 1 ))" ]] ||
    fail "more than the start line after the journal: $(xxd research.txt)"

# Stopped, saved and closed, so that nothing of this test is kept for a later one to be offered
# (under Wine the data folder is the one the Windows tests share).
keys space
stopped() { [[ "$(tail -n 1 research.txt)" == *"Всего веремни"* ]]; }
keys ctrl+s
wait_for "the measurement stopped and saved" 60 stopped
keys alt+F4
wait_for "the program to end" 60 bash -c "! kill -0 $program_pid 2>/dev/null"
echo "1 passed, 0 failed"
