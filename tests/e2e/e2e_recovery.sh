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

# Ends the program with SIGKILL, and waits until it is gone: while it lives, its copies are
# no orphans.
kill_program() {
    kill -9 "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}

# Ends the program as a logout does, and waits until it is gone.
term_program() {
    kill -TERM "$program_pid"
    local status=0
    wait "$program_pid" 2>/dev/null || status=$?
    return $status
}

start_program
xdotool key Tab space                        # from the name field to the button: Start
wait_for_copy " начало: "                    # written at once after a Start
kill_program

start_program
answer_box Return                            # "Восстановить"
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
wait_for_copy "note"                         # within a second of the edit
kill_program

start_program
answer_box Return
after=$(save_and_read | xxd -p)
[[ "$after" == "${before}6e6f7465" ]] || fail "the restored journal after an edit is $after"

# A click on the button after the save, then death: "Позже" keeps the copy for the next
# start, "Удалить" ends it.
xdotool key Tab space                        # name field, button
wait_for "a recovery copy after the click" 60 any_copy
kill_program
start_program
answer_box Escape                            # "Позже"
term_program
start_program
answer_box Tab space                         # "Удалить"
wait_for "the declined copy to be removed" 60 no_copies
term_program
start_program
sleep 1
if find_box >/dev/null; then
    fail "a removed copy was offered again"
fi

# A logout or shutdown sends SIGTERM: an edit made just before it is not lost.
xdotool key Tab Tab                          # name field, button, memo
xdotool type --delay 20 'term'
wait_for_typed term                          # taken in, the copy likely not yet written
status=0
term_program || status=$?
[[ $status -eq 0 ]] || fail "SIGTERM ended the program with status $status"
start_program
answer_box Return
[[ "$(save_and_read)" == "term" ]] || fail "the journal at SIGTERM was not kept"
term_program || true

# Two folders: a journal killed unsaved in X is never taken into Y, whose research.txt stays
# as it was, and X still gets it back.
mkdir -p "$work/x" "$work/y"
cd "$work/x"
printf 'X journal\r\n' >research.txt
start_program
click_load
xdotool key Tab space                        # name field, button: Start
wait_for_copy " начало: "
kill_program

cd "$work/y"
printf 'Y journal\nkept as it is' >research.txt
cp research.txt "$work/y-before"
start_program
answer_box Return                            # the word about the journal waiting in X
term_program || true
cmp research.txt "$work/y-before" || fail "Y's research.txt changed"

cd "$work/x"
start_program
answer_box Return                            # "Восстановить"
python3 - <(save_and_read) <<'PY' || fail "X's journal did not come back in X"
import re, sys
data = open(sys.argv[1], "rb").read()
if not re.fullmatch(rb"X journal\r\n \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\r\n", data):
    sys.exit("got %r" % data)
PY
echo "1 passed, 0 failed"
