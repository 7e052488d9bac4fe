#!/usr/bin/env bash
# Totals of a period in the real program: a measurement made today with Start and Stop, lines of
# earlier days put into research.txt before it, and "Сегодня" and "Эта неделя" chosen from the
# keyboard in "Итоги…"; the procedures' totals copied to the clipboard must be those of the
# days each period holds (weeks from Monday, as the Russian locale has them).
# Usage: e2e_totals.sh PROGRAM
# With a launcher (E2E_LAUNCHER=wine), the Windows program runs under it.
set -euo pipefail
program=$(realpath "$1")
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"

# The totals window, by id: under Wine xdotool's name match takes the main window too.
totals_window() {
    local id
    for id in $(look search --onlyvisible --pid "$program_pid" --name "^Итоги$"); do
        [[ "$(look getwindowname "$id")" == "Итоги" ]] && echo "$id" && return 0
    done
    return 1
}
totals_shown() { program_alive; totals=$(totals_window); }

# Whether the clipboard holds the procedures' totals the file $work/expected.$1 names: one
# "name seconds" line each, the measured one with 1 to 3 seconds.
copied_totals_are() {
    timeout 10 xclip -o -selection clipboard >"$work/copied" 2>/dev/null || return 1
    python3 - "$work/copied" "$work/expected.$1" <<'PY'
import sys
rows = open(sys.argv[1], encoding="utf-8", newline="").read().split("\r\n")
if not rows[0].startswith("Процедура\tИзмерений\tВсего\tВсего, с"):
    sys.exit(1)
got = {cells[0]: int(cells[3]) for cells in (row.split("\t") for row in rows[1:] if row)}
expected = dict(line.split() for line in open(sys.argv[2]))
measured = got.pop("probe", None)
sys.exit(0 if measured is not None and 1 <= measured <= 3 and got == {k: int(v) for k, v in expected.items()} else 1)
PY
}

# Whether the memo shows the loaded journal, copied whole through the clipboard.
memo_holds_earlier_days() {
    xdotool mousemove --window "$window" 150 150 click 1 key ctrl+a ctrl+c
    timeout 10 xclip -o -selection clipboard 2>/dev/null | grep -q "^older начало: "
}

# Chooses the period N places down from the one shown, and copies the procedures' totals.
choose_and_copy() {
    timeout 10 xdotool windowfocus --sync "$totals" 2>/dev/null || true
    xdotool key shift+Tab                   # from the procedures to the period
    for (( i = 0; i < $1; ++i )); do xdotool key Down; done
    xdotool key Tab ctrl+c                  # back to the procedures, copied
}

rm -f research.txt
start_program
xdotool type --delay 20 probe
xdotool key Tab space                       # Start
wait_for_copy " начало: "
sleep 1.2
xdotool key space                           # Stop
wait_for_copy "Всего веремни"
click_save
wait_for_file research.txt

# Earlier days before today's measurement, in the settings it was written with (dd.MM.yyyy and
# hours with a leading zero in Russian), and the totals each period must show.
python3 - research.txt "$work" <<'PY'
import datetime, sys
path, work = sys.argv[1], sys.argv[2]
today = datetime.date.today()
monday = today - datetime.timedelta(days=today.weekday())
earlier = [(0, 600), (1, 1200), (3, 2400), (10, 4800), (40, 9600)]
lines = []
for back, seconds in earlier:
    day = (today - datetime.timedelta(days=back)).strftime("%d.%m.%Y")
    lines += ["older начало: %s 00:00:01" % day,
              "            Конец: %s 00:00:02" % day,
              "            Всего веремни:  %d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)]
data = open(path, "rb").read()
open(path, "wb").write(("\r\n".join(lines) + "\r\n").encode() + data)
week = sum(s for back, s in earlier if today - datetime.timedelta(days=back) >= monday)
open(work + "/expected.today", "w").write("older 600\n")
open(work + "/expected.week", "w").write("older %d\n" % week)
PY
click_load
wait_for "the journal with earlier days shown" 90 memo_holds_earlier_days

xdotool mousemove --window "$window" 192 10 click 1   # "Итоги…"
wait_for "the totals window" 90 totals_shown
choose_and_copy 1                           # "Сегодня"
wait_for "today's totals on the clipboard" 60 copied_totals_are today
choose_and_copy 2                           # "Вчера", then "Эта неделя"
wait_for "this week's totals on the clipboard" 60 copied_totals_are week
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "1 passed, 0 failed"
