#!/usr/bin/env bash
# The journal's history in the real program, with kills at the worst moments: a restored
# journal survives an undo and a redo, and yesterday's research.txt, replaced by a save that
# forgot to load it, comes back through "Прежние версии…", byte for byte.
# Usage: e2e_history.sh PROGRAM [ROADS]
# ROADS is "restore versions measurement recorder" unless given; with a launcher (E2E_LAUNCHER=wine),
# the Windows program runs under it.
set -euo pipefail
program=$(realpath "$1")
roads=${2:-restore versions measurement recorder}
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"

kill_program() {
    kill -9 "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}

# Saves, and waits until research.txt holds the bytes of the file $1; $2 says what they are.
save_and_compare() {
    expected_file=$1
    click_save
    wait_for "research.txt to hold $2" 60 research_holds_expected
}
research_holds_expected() { cmp -s research.txt "$expected_file"; }


# Road 1: a restored journal, then Ctrl+Z and Ctrl+Y, and a kill a second later: the copy is
# still the restored journal.
if [[ " $roads " == *" restore "* ]]; then
printf 'disk line\r\n' >research.txt
start_program
click_load
xdotool key Tab Tab ctrl+End                 # name field, button, memo
xdotool type --delay 20 'two hours'
wait_for_copy "two hours"
kill_program
printf 'disk line\r\ntwo hours' >"$work/restored"
for keys in ctrl+z "ctrl+z ctrl+y"; do
    start_program
    answer_box Return                        # "Восстановить"
    xdotool key Tab Tab                      # to the memo
    # shellcheck disable=SC2086
    xdotool key $keys
    sleep 1.5                                # past the second within which a copy follows
    kill_program
done
start_program
answer_box Return
save_and_compare "$work/restored" "the journal restored after undo and redo"
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
fi

# Road 2: yesterday's journal, a day's measurement without a load, Save, and a kill right
# after it; then yesterday comes back through the earlier versions.
if [[ " $roads " == *" versions "* ]]; then
printf 'yesterday \377\r\n' >research.txt
cp research.txt "$work/yesterday"
start_program
xdotool key Tab space                        # Start
wait_for_copy " начало: "
xdotool key space                            # Stop
rm -f "$work/today"
click_save
today_saved() { ! cmp -s research.txt "$work/yesterday" && [[ -s research.txt ]]; }
wait_for "the day's journal to replace research.txt" 60 today_saved
cp research.txt "$work/today"
kill_program

start_program
click_versions
answer_window "the earlier versions window" versions_window Return # "Загрузить эту версию": the newest, yesterday
save_and_compare "$work/yesterday" "yesterday's journal loaded from the earlier versions"
# And the day's journal that this save replaced is there in turn.
click_versions
answer_window "the earlier versions window" versions_window Return
save_and_compare "$work/today" "the day's journal loaded from the earlier versions"
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
fi
# Road 3: a measurement running at the kill runs on in the restored journal; Stop writes the
# end and the real total.
# Under Wine, each program here is the first of a fresh Wine server, as after a restart with
# nothing else running: Wine then gives the second the process number of the one killed.
if [[ " $roads " == *" measurement "* ]]; then
# The recovery copies' names.
copy_names() {
    local copy
    while IFS= read -r copy; do basename "$copy"; done < <(copy_files)
}
rm -f research.txt
fresh_wine_server
start_program
xdotool key Tab space                        # Start
wait_for_copy " начало: "
sleep 2                                      # the measurement runs at least this long
killed_copy=$(copy_names)
kill_program
fresh_wine_server
start_program
answer_box Return                            # "Восстановить"
if $under_wine; then
    # The restored journal's copy, named by this program's own process number: the killed
    # one's again. "<number>-<random>.journal"
    number_repeats() {
        local others
        others=$(copy_names | grep -vxF "$killed_copy") || return 1
        grep -q "^${killed_copy%%-*}-" <<<"$others"
    }
    wait_for "the restarted program to have process number ${killed_copy%%-*} again, the case this road is for" 60 number_repeats
fi
xdotool key Tab space                        # the button, which reads Stop again
click_save
wait_for_file research.txt
expect_one_measurement research.txt "the measurement restored and stopped" 2
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
back_to_the_shared_wine_server
fi
# Road 4: the button follows undo. A Start undone gives Start back, so the next press starts
# anew; a Stop undone gives Stop back with the first start, and after a kill and a restore the
# Stop a while later writes the real time since that start.
if [[ " $roads " == *" recorder "* ]]; then
no_end_in_copy() { ! copy_holds_text " Конец: "; }
copy_holds_text() { copy_text=$1; copy_holds; }
rm -f research.txt
start_program
xdotool key Tab space                        # Start
wait_for_copy " начало: "
xdotool key Tab ctrl+z                       # the memo; the Start undone, nothing unsaved
wait_for "the copy to go with the undone Start" 60 no_copies
# The bound of its total counts from before the key: the program takes its start there.
first_start=$SECONDS
xdotool key shift+Tab space                  # the button: Start again, not Stop
wait_for_copy " начало: "
xdotool key space                            # Stop
wait_for_copy " Конец: "
xdotool key Tab ctrl+z                       # the Stop undone: the measurement runs again
wait_for "the undone Stop's copy" 60 no_end_in_copy
sleep 2.5
kill_program
start_program
answer_box Return                            # "Восстановить"
xdotool key Tab space                        # the button reads Stop: Stop
click_save
wait_for "research.txt to hold the measurement" 60 grep -qF " Конец: " research.txt
expect_one_measurement research.txt "the measurement stopped after undo, kill and restore" 2 $((SECONDS - first_start + 1))
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
fi
echo "1 passed, 0 failed"
