#!/usr/bin/env bash
# Totals of a period in the real program: a measurement made today with Start and Stop, lines of
# earlier days put into research.txt before it, and "Сегодня" and "Эта неделя" chosen from the
# keyboard in "Итоги…" and saved as CSV under the name offered; the procedures' totals must be
# those of the days each period holds (weeks from Monday, as the Russian locale has them), and
# the name must carry the period's dates. A note typed under today's earlier measurement comes
# back in the CSV as one cell, and the week's PDF report (Ctrl+P) holds the period, the
# measurements, the note and the page numbers, read back by a PDF reader.
# Usage: e2e_totals.sh PROGRAM
# With a launcher (E2E_LAUNCHER=wine), the Windows program runs under it.
set -euo pipefail
program=$(realpath "$1")
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"
# The journal's folder, where the CSV and the report are offered to go, named in Cyrillic.
mkdir -p "Иван Петров/Журнал"
cd "Иван Петров/Журнал"

totals_shown() { program_alive; totals=$(totals_window); }

# The save dialogs of the totals: the CSV's and the report's.
save_dialog() { window_titled "Сохранить итоги"; }
report_dialog() { window_titled "Сохранить отчёт"; }

# Chooses the period N places down from the one shown (the period has the keyboard) and saves its totals under the name the
# dialog offers, which must be FILE; its procedures must be those of $work/expected.NAME: one
# "name seconds" line each, besides the measurement made with the button, of 1 to 3 seconds.
# The clipboard is not used: Wine shares none with X here.
# Usage: choose_and_save N FILE NAME
choose_and_save() {
    timeout 10 xdotool windowfocus --sync "$totals" 2>/dev/null || true
    for (( i = 0; i < $1; ++i )); do xdotool key Down; done
    xdotool key ctrl+s                      # "Сохранить CSV…"
    answer_window "the save dialog" save_dialog Return
    wait_for_file "$2"
    python3 - "$2" "$work/expected.$3" <<'PY' || fail "$2: $(cat "$2")"
import csv, io, sys
text = open(sys.argv[1], encoding="utf-8-sig", newline="").read()
procedures = text.split("\r\n\r\n")[0]
separator = procedures[len("Процедура")]
rows = list(csv.reader(io.StringIO(procedures, newline=""), delimiter=separator))
assert rows[0][:4] == ["Процедура", "Измерений", "Всего", "Всего, с"], rows[0]
got = {row[0]: int(row[3]) for row in rows[1:]}
expected = {name: int(seconds) for name, seconds in (line.split() for line in open(sys.argv[2]))}
measured = got.pop("probe", None)
if measured is None or not 1 <= measured <= 3 or got != expected:
    sys.exit("got %r, expected %r and the measurement" % (got, expected))
PY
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
    if back == 0:
        lines.append("осадок 2 мм; «реактив», \"новый\"")
data = open(path, "rb").read()
open(path, "wb").write(("\r\n".join(lines) + "\r\n").encode() + data)
week = sum(s for back, s in earlier if today - datetime.timedelta(days=back) >= monday)
open(work + "/expected.today", "w").write("older 600\n")
open(work + "/expected.week", "w").write("older %d\n" % week)
open(work + "/names", "w").write("итоги %s.csv\nитоги %s - %s.csv\n" % (
    today.isoformat(), monday.isoformat(), (monday + datetime.timedelta(days=6)).isoformat()))
PY
mapfile -t offered <"$work/names"
click_load

xdotool mousemove --window "$window" 192 10 click 1   # "Итоги…"
wait_for "the totals window" 90 totals_shown
timeout 10 xdotool windowfocus --sync "$totals" key alt+Cyrillic_ie   # П&ериод: the period has the keyboard
choose_and_save 1 "${offered[0]}" today     # "Сегодня"
choose_and_save 2 "${offered[1]}" week      # "Вчера", then "Эта неделя"
note='осадок 2 мм; «реактив», "новый"'
python3 - "${offered[1]}" "$note" <<'PY' || fail "the note is not one cell of its measurement in ${offered[1]}"
import csv, io, sys
text = open(sys.argv[1], encoding="utf-8-sig", newline="").read()
measurements = text.split("\r\n\r\n")[1]
separator = measurements[len("Процедура")]
rows = list(csv.reader(io.StringIO(measurements, newline=""), delimiter=separator))
assert rows[0][-1] == "Заметка", rows[0]
assert [row[-1] for row in rows[1:] if row[-1]] == [sys.argv[2]], rows
PY

timeout 10 xdotool windowfocus --sync "$totals" 2>/dev/null || true
xdotool key ctrl+p                          # "Сохранить PDF…"
answer_window "the report's save dialog" report_dialog Return
report=${offered[1]%.csv}.pdf
wait_for_file "$report"
pdftotext -layout "$report" "$work/report.txt"
for said in "Итоги измерений" "Эта неделя: " probe older "$note" "Страница 1 из "; do
    grep -qF -- "$said" "$work/report.txt" || fail "$report lacks '$said': $(cat "$work/report.txt")"
done
pdffonts "$report" >"$work/fonts"
if awk 'NR > 2 && $(NF - 4) != "yes"' "$work/fonts" | grep . >/dev/null; then
    fail "$report has fonts not embedded: $(cat "$work/fonts")"
fi
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "1 passed, 0 failed"
