#!/usr/bin/env bash
# scripts/run.sh started from a folder of the user's, as the README tells: the build stays
# in the project's own build folder, and the program keeps its journal in the folder
# run.sh was started from. Usage: e2e_run_script.sh PROJECT_ROOT
set -euo pipefail
root=$(realpath "$1")
source "$root/scripts/lib.sh"

# Built beforehand, so that the wait for the window does not take in a whole build.
(cd "$root" && build_preset release >/dev/null) ||
    { echo "FAIL: the release build failed"; exit 1; }

program="$root/scripts/run.sh"
source "$(dirname "$0")/lib.sh"
[[ "$PWD" != "$root"* ]] || fail "the scratch folder lies inside the project"
start_program
[[ $(readlink "/proc/$program_pid/cwd") == "$PWD" ]] ||
    fail "the program runs in $(readlink "/proc/$program_pid/cwd"), not in $PWD"

xdotool key Tab Return     # to the button, Start
click_save
wait_for_file research.txt
grep -q $'^ начало: [0-9.]* [0-9:]*\r$' research.txt || fail "research.txt is $(xxd research.txt)"
echo "1 passed, 0 failed"
