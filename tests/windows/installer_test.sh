#!/usr/bin/env bash
# The Windows installer under Wine, silent as an administrator would run it: the program lands
# in Program Files with its Start-menu entry and starts with its title; the silent uninstaller
# removes what was installed and leaves a journal kept beside the program alone.
# Usage: installer_test.sh SETUP.exe EXPECTED_VERSION (with WINEPREFIX set up)
set -euo pipefail
setup=$(realpath "$1") version=$2
launcher=(wine)
source "$(dirname "$0")/../e2e/lib.sh"

wine "$setup" /S
folder=$(winepath -u 'C:\Program Files\timejournal')
program="$folder/timejournal.exe"
shortcut="$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Фиксация времени.lnk"
[[ -f "$program" ]] || fail "nothing installed in $folder"
[[ -f "$shortcut" ]] || fail "no Start-menu entry"

start_program
title=$(xdotool getwindowname "$window")
[[ "$title" == "Фиксация времени $version альфа" ]] || fail "the installed program's title is '$title'"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
# A program still running keeps its file from being removed: wait until Wine has ended it.
installed_program_gone() { ! pgrep -f 'Program Files.timejournal.timejournal\.exe' >/dev/null; }
wait_for "Wine to end the installed program" 60 installed_program_gone

printf 'kept\r\n' >"$folder/research.txt"
wine "$folder/uninstall.exe" /S
# The uninstaller runs from a copy of itself and returns at once.
for _ in $(seq 600); do [[ -e "$program" || -e "$folder/uninstall.exe" || -e "$shortcut" ]] || break; sleep 0.2; done
for left in "$program" "$folder/uninstall.exe" "$shortcut"; do
    [[ ! -e "$left" ]] || fail "the uninstaller left $left"
done
[[ "$(cat "$folder/research.txt")" == $'kept\r' ]] || fail "the uninstaller took a journal"
echo "1 passed, 0 failed"
