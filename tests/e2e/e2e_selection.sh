#!/usr/bin/env bash
# Selects the whole of a 30 MB journal in the real program on X11 and reads the primary
# selection as another program's middle click would: the journal's text, as a copy gives it;
# from the second line to the end with Shift+Ctrl+End; and still the text selected after the
# journal was typed over.
# Usage: e2e_selection.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

# About 30 MB of measurements, then a byte that is no UTF-8, a no-break space and bare breaks.
python3 - <<'PY'
line = "Опыт номер 17 начало: 23.03.2011 9:05:07\r\n            Конец: 23.03.2011 9:07:49\r\n            Всего веремни:  0:02:42\r\n".encode()
journal = line * (3 << 16) + b"bad \xff byte\r\nno-break\xc2\xa0space\rbare CR\nlast"
open("research.txt", "wb").write(journal)
# As a copy gives it: each line break an LF, the no-break space a space, the stray byte U+FFFD.
text = journal.replace(b"\r\n", b"\n").replace(b"\r", b"\n").replace(b"\xc2\xa0", b" ").replace(b"\xff", "\ufffd".encode())
open("whole", "wb").write(text)
open("from-line-2", "wb").write(text[text.index(b"\n") + 1:])
PY

primary_owned() { timeout 60 xclip -o -selection primary >/dev/null 2>&1; }
primary_is() {
    timeout 120 xclip -o -selection primary >"$work/primary" 2>/dev/null && cmp -s "$work/primary" "$expected"
}
expect_primary() {
    expected=$1
    wait_for "the primary selection to hold $2" 300 primary_is
}

start_program
click_load
# Once the journal is shown, a click puts the keyboard in the memo, and Ctrl+A selects it all.
select_all() {
    xdotool mousemove --window "$window" 200 150 click 1 key ctrl+a
    primary_owned
}
wait_for "the loaded journal selected whole" 300 select_all
expect_primary whole "the whole journal"

xdotool key ctrl+Home Down shift+ctrl+End
expect_primary from-line-2 "the journal from its second line"

# Typed over, the journal is one letter, unsaved; what was selected stays what another program
# gets.
xdotool key ctrl+a x
unsaved() { [[ "$(look getwindowname "$window")" == *"*" ]]; }
wait_for "the journal typed over" 120 unsaved
expected=whole
primary_is || fail "typing over the selection changed the primary selection: $(head -c 200 "$work/primary")"
echo "1 passed, 0 failed"
