#!/usr/bin/env bash
# The running measurement in the real program, under a window manager and a panel with a tray:
# its time and name lead the title while it runs, the tray's icon is there only then and its
# menu stops it; closed with "Сохранить" while one runs, or saved and then killed, the next
# start offers it back, with its name, and Stop writes the real time since the Start below its
# start line. Offered back nine hours later, it says in the title that it has run longer than
# the 8 hours after which Stop asks, the tray's notification says so too, and Stop asks: Enter
# gives the time, offered at the start plus the procedure's usual length, which Enter takes.
# Usage: e2e_running.sh PROGRAM
# With a launcher (E2E_LAUNCHER=wine), the Windows program runs under it, its tray icon in the
# same panel.
set -euo pipefail
program=$(realpath "$1")
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"

start_window_manager
start_panel
# Under Wine the tray's icons are those of Wine's explorer, on the display its server started
# on: a server of this test's own, once the panel is up; the one the other tests share comes
# back at the end.
fresh_wine_server

idle_title="^Фиксация времени [0-9.]+ альфа\\*?$"
title() { look getwindowname "$window"; }
title_matches() { [[ "$(title)" =~ $1 ]]; }
running_title() { title_matches "^[0-9]+:[0-9]{2}:[0-9]{2} Отстаивание — Фиксация времени [0-9.]+ альфа\\*?$"; }
long_run_title() { title_matches "^9:[0-9]{2}:[0-9]{2} Отстаивание — идёт дольше 8 ч — Фиксация времени [0-9.]+ альфа\\*?$"; }
idle() { title_matches "$idle_title"; }

# The program's small windows other than the main one, as "id width height": the tray's icon
# and the tray's menu. Under Wine the icon is explorer's.
small_windows() {
    local id owner WIDTH HEIGHT X Y SCREEN owners=("$program_pid")
    ! $under_wine || owners+=($(pgrep -f 'explorer\.exe' || true))
    for id in $(for owner in "${owners[@]}"; do look search --onlyvisible --pid "$owner"; done); do
        [[ "$id" != "$window" ]] || continue
        eval "$(look getwindowgeometry --shell "$id")" || continue
        echo "$id $WIDTH $HEIGHT"
    done
}
# The first window that fits, printed; fails when none does. The windows are listed whole
# before awk stops at the first fit, so that its early exit cannot fail the listing.
first_small_window() {
    local listed found
    listed=$(small_windows)
    found=$(awk "$1 {print \$1; exit}" <<<"$listed")
    [[ -n "$found" ]] && echo "$found"
}
tray_icon() { first_small_window '$2 <= 64 && $3 <= 64 && $2 > 4'; }
tray_menu() { first_small_window '$2 > 64 && $3 < 200'; }
# The tray's notification: the toolkit's balloon on Linux, explorer's under Wine.
notification() { first_small_window '$2 > 120 && $3 > 40 && $3 < 200'; }
no_tray_icon() { ! tray_icon >/dev/null; }
time_box() { window_titled "Закончить в…"; }
click_button() { xdotool mousemove --window "$window" 350 45 click 1; }

start_program
no_tray_icon || fail "a tray icon while nothing runs"
printf 'Отстаивание' | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+v
click_button                                   # Start
wait_for "the running time in the title" 60 running_title
wait_for "the tray's icon" 60 tray_icon
icon=$(tray_icon)
xdotool mousemove --window "$icon" 5 5 click 3
wait_for "the tray's menu" 60 tray_menu
xdotool mousemove --window "$(tray_menu)" 30 10 click 1   # its first item: Stop
wait_for "the title without a measurement" 60 idle
wait_for "the tray's icon to go" 60 no_tray_icon
wait_for_copy "Всего веремни"

# Closed with "Сохранить" while a measurement runs: kept, and Stop at the next start ends it.
# The bound of its total counts from before the click: the program takes its start there, and
# a loaded machine may show the title a second or more later.
started=$SECONDS
click_button                                   # Start again
wait_for "the running time in the title" 60 running_title
xdotool windowfocus --sync "$window" key alt+F4
answer_box Return                              # "Сохранить"
wait_for "the program to end" 60 bash -c "! kill -0 $program_pid 2>/dev/null"
grep -q 'Отстаивание начало: ' research.txt || fail "the start line was not saved: $(xxd research.txt)"
sleep 2                                        # the measurement runs on meanwhile

start_program
answer_box Return                              # "Восстановить"
wait_for "the restored measurement in the title" 60 running_title
xdotool key ctrl+a ctrl+c                      # the name field has the keyboard
clipboard_name() { [[ "$(timeout 10 xclip -o -selection clipboard 2>/dev/null)" == "Отстаивание" ]]; }
wait_for "the name field to show the measurement's name" 60 clipboard_name
click_button                                   # Stop
wait_for "the title without a measurement" 60 idle
click_save
most=$((SECONDS - started + 1))
stopped() { [[ "$(tail -n 1 research.txt)" == *"Всего веремни"* ]]; }
wait_for "research.txt to hold the second measurement" 60 stopped
# The first measurement, then the second: its start, end and total right after it.
tail -n 3 research.txt >"$work/closed"
expect_one_measurement "$work/closed" "the measurement across the close" 2 "$most" "Отстаивание"

# Start, Ctrl+S, then a kill, as a power cut: nothing is unsaved, and the measurement is still
# offered back, its Stop right below its start.
started=$SECONDS
click_button                                   # Start
wait_for "the running time in the title" 60 running_title
# Wine's explorer gives the keyboard to its tray when the icon comes: the window takes it back.
xdotool windowactivate --sync "$window" key ctrl+s
saved_start() { [[ "$(tail -n 1 research.txt)" == *"Отстаивание начало: "* ]]; }
wait_for "research.txt to end with the start" 60 saved_start
kill -9 "$program_pid"
wait "$program_pid" 2>/dev/null || true
start_program
answer_box Return                              # "Восстановить"
wait_for "the restored measurement in the title" 60 running_title
click_button                                   # Stop
wait_for "the title without a measurement" 60 idle
click_save
most=$((SECONDS - started + 1))
wait_for "research.txt to hold the measurement stopped after the kill" 60 stopped
tail -n 3 research.txt >"$work/killed"
expect_one_measurement "$work/killed" "the measurement stopped after a save and a kill" 0 "$most" "Отстаивание"

# Left running overnight: offered back nine hours later, it says so. AddressSanitizer's
# allocator deadlocks under libfaketime (E2E_SANITIZED, from CMake): a sanitized build skips it.
if [[ "${E2E_SANITIZED:-OFF}" != ON ]]; then
    clock_library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketimeMT\.so\.1$') ||
        fail "missing library: libfaketime (scripts/setup.sh test installs faketime)"
    click_button                               # Start
    wait_for "the running time in the title" 60 running_title
    xdotool windowactivate --sync "$window" key ctrl+s
    wait_for "research.txt to end with the start" 60 saved_start
    kill -9 "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    launcher=(env LD_PRELOAD="$clock_library" FAKETIME=+9h FAKETIME_DONT_FAKE_MONOTONIC=1 ${launcher[@]+"${launcher[@]}"})
    start_program
    answer_box Return                          # "Восстановить"
    wait_for "the title to say the measurement has run long" 60 long_run_title
    wait_for "the tray's notification of the long run" 60 notification
    [[ -z "${E2E_LOOK:-}" ]] || { sleep 2; import -window root "$E2E_LOOK"; }
    click_button                               # Stop, which asks after 8 hours
    answer_box Return                          # its default, "Указать время…"
    answer_window "the time box" time_box Return   # the end offered: the start and the usual time
    wait_for "the title without a measurement" 60 idle
    usual_end() { [[ "$(tail -n 1 research.txt)" == *"Всего веремни:  00:00:0"[0-9]* ]]; }
    click_save
    wait_for "research.txt to end in the usual few seconds, not nine hours: $(tail -n 3 research.txt)" 60 usual_end
fi
if $under_wine; then
    kill -TERM "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    back_to_the_shared_wine_server
fi
echo "1 passed, 0 failed"
