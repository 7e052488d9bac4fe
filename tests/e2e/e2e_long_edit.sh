#!/usr/bin/env bash
# A letter typed at the end of a long journal of the recorder's lines, loaded in the real
# program: Загрузить, a click in the journal, Ctrl+End, a letter, Ctrl+S. research.txt must then
# be the journal and the letter, byte for byte, at 6 and at 30 MB. Each journal ends two lines
# after the start of the last slice the load shows, where a slice's line break meets the last
# run of lines the journal is kept in.
# Usage: e2e_long_edit.sh PROGRAM
# With a launcher (E2E_LAUNCHER=wine), the Windows program runs under it.
set -euo pipefail
program=$(realpath "$1")
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"

title() { look getwindowname "$window"; }
unsaved() { [[ "$(title)" == *"*" ]]; }
saved_size_is_not() { [[ -e research.txt && "$(stat -c %s research.txt)" != "$1" ]]; }

# Writes a journal of MEGABYTES of measurements, cut as the load slices it (96 KiB slices, each
# ending after a line break), to FILE.
write_journal() {
    python3 - "$1" "$2" <<'PY'
import sys
megabytes, path = int(sys.argv[1]), sys.argv[2]
slice_bytes = 96 << 10
group = ("Отстаивание %d начало: 23.03.2011 9:05:07\r\n"
         "            Конец: 23.03.2011 9:07:49\r\n"
         "            Всего веремни:  0:02:42\r\n")
parts, size, i = [], 0, 0
while size < megabytes << 20:
    part = (group % (i % 40)).encode()
    parts.append(part)
    size += len(part)
    i += 1
journal = b"".join(parts)
last = 0
while True:
    nxt = journal.find(b"\n", last + slice_bytes)
    if nxt < 0 or nxt + 1 >= len(journal):
        break
    last = nxt + 1
journal = journal[:journal.find(b"\n", journal.find(b"\n", last) + 1) + 1]
open(path, "wb").write(journal)
PY
}

for megabytes in 6 30; do
    write_journal "$megabytes" "$work/journal"
    cp "$work/journal" research.txt
    # A program of its own for each journal: one that showed the last would take the new file
    # in as another program's change, and a letter typed meanwhile would be joined into it.
    if [[ -n "${program_pid:-}" ]]; then
        kill "$program_pid"
        wait "$program_pid" 2>/dev/null || true
    fi
    start_program
    size=$(stat -c %s "$work/journal")
    click_load
    # A click and keys while the load holds the window reach nothing, and the focus then goes
    # back to the name field: clicked and pressed again until the letter shows in the title's
    # mark, each time after ample time for it to show.
    for try in 1 2 3 4 5 6; do
        xdotool mousemove --window "$window" 100 100 click 1 key ctrl+End a
        wait_for_marked=$((SECONDS + 20))
        until unsaved || (( SECONDS >= wait_for_marked )); do sleep 0.1; done
        unsaved && break
    done
    unsaved || fail "$megabytes MB: the letter typed never marked the journal unsaved"
    xdotool key ctrl+s
    wait_for "$megabytes MB: research.txt saved" 120 saved_size_is_not "$size"
    printf 'a' >>"$work/journal"
    cmp research.txt "$work/journal" ||
        fail "$megabytes MB: research.txt is not the journal and the letter: $(cmp research.txt "$work/journal" || true)"
    echo "$megabytes MB: saved as the journal and the letter"
done
echo "1 passed, 0 failed"
