#!/usr/bin/env bash
# Kills the real program (SIGKILL, no chance to save) after a Start and after an edit, and
# checks that the next start offers back exactly the journal as it was.
# Usage: e2e_recovery.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

# The journal the recovered program holds, as it saves it.
save_and_read() {
    rm -f research.txt
    click_save
    wait_for_file research.txt
    cat research.txt
}

start_program
xdotool key Tab space                        # from the name field to the button: Start
sleep 0.3                                    # the copy is written at once; give X a moment
kill -9 "$program_pid"

start_program
answer_box Return                            # "Восстановить"
sleep 0.3
python3 - <(save_and_read) <<'PY' || fail "the restored journal after a Start differs"
import re, sys
data = open(sys.argv[1], "rb").read()
if not re.fullmatch(rb" \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\r\n", data):
    sys.exit("got %r" % data)
PY
before=$(xxd -p research.txt)

# An edit in the memo, then death a little over a second later.
xdotool key Tab Tab                          # name field, button, memo
xdotool key ctrl+End
xdotool type --delay 20 'note'
sleep 1.5
kill -9 "$program_pid"

start_program
answer_box Return
sleep 0.3
after=$(save_and_read | xxd -p)
[[ "$after" == "${before}6e6f7465" ]] || fail "the restored journal after an edit is $after"

# An unsaved Stop, then death: "Позже" keeps the copy for the next start, "Удалить" ends it.
xdotool key Tab space                        # memo, name field, button: Stop
sleep 0.3
kill -9 "$program_pid"
start_program
answer_box Escape                            # "Позже"
sleep 0.3
kill "$program_pid"
start_program
answer_box Tab space                         # "Удалить"
sleep 0.5
kill "$program_pid"
start_program
sleep 1
if find_box >/dev/null; then
    fail "a removed copy was offered again"
fi

# A logout or shutdown sends SIGTERM: an edit made just before it is not lost.
xdotool key Tab Tab                          # name field, button, memo
xdotool type --delay 20 'term'
kill -TERM "$program_pid"
status=0
wait "$program_pid" 2>/dev/null || status=$?
[[ $status -eq 0 ]] || fail "SIGTERM ended the program with status $status"
start_program
answer_box Return
sleep 0.3
[[ "$(save_and_read)" == "term" ]] || fail "the journal at SIGTERM was not kept"
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true

# Two folders: a journal killed unsaved in X is never taken into Y, whose research.txt stays
# as it was, and X still gets it back.
mkdir -p "$work/x" "$work/y"
cd "$work/x"
printf 'X journal\r\n' >research.txt
start_program
click_load
sleep 0.3
xdotool key Tab space                        # name field, button: Start
sleep 0.3
kill -9 "$program_pid"

cd "$work/y"
printf 'Y journal\nkept as it is' >research.txt
cp research.txt "$work/y-before"
start_program
answer_box Return                            # the word about the journal waiting in X
sleep 0.3
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
cmp research.txt "$work/y-before" || fail "Y's research.txt changed"

cd "$work/x"
start_program
answer_box Return                            # "Восстановить"
sleep 0.3
python3 - <(save_and_read) <<'PY' || fail "X's journal did not come back in X"
import re, sys
data = open(sys.argv[1], "rb").read()
if not re.fullmatch(rb"X journal\r\n \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\r\n", data):
    sys.exit("got %r" % data)
PY
echo "1 passed, 0 failed"
