#!/usr/bin/env bash
# Edits a loaded journal in the real program with real keys, and checks the saved bytes: lines
# the keys did not touch keep their breaks and their bytes, undo gives back exactly what was
# loaded, and a load over unsaved work can be undone.
# Usage: e2e_editing.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

# Saves the journal and checks research.txt against the bytes given as printf escapes.
save_and_expect() {
    rm -f research.txt
    click_save
    wait_for "research.txt to be written" 60 test -e research.txt
    printf "$1" >"$work/expected"
    cmp research.txt "$work/expected" || fail "$2: research.txt is $(xxd -p research.txt)"
}

# Whether the memo's lines 2 to 4 are painted white.
memo_blank_below_first_line() {
    import -window "$window" "$work/shot.png" 2>/dev/null || return 1
    [[ "$(convert "$work/shot.png" -crop 360x40+6+78 +repage -format '%[fx:minima]' info:)" == 1 ]]
}

mixed='\xef\xbb\xbfkeep1\r\nunix line\nbad \xff\xfe\rkeep2\r\n'
printf "$mixed" >research.txt
start_program
click_load
xdotool key Tab Tab                           # name field, button, memo
xdotool key ctrl+Home Down shift+Down Delete  # the LF line, whole
save_and_expect '\xef\xbb\xbfkeep1\r\nbad \xff\xfe\rkeep2\r\n' "a deleted line"
xdotool key ctrl+z
save_and_expect "$mixed" "undo after the delete"

# Joining two lines and undoing the join; selecting everything, typing and undoing.
xdotool key ctrl+Home End Delete ctrl+z ctrl+a x ctrl+z
save_and_expect "$mixed" "undo after a join and after typing over everything"

# Work typed into the journal, then another program writes research.txt: the window joins its
# line above the work (the byte-order mark it took away stays away). A load over that, and
# one undo brings the joined work back.
xdotool key ctrl+End
xdotool type --delay 20 'work'
wait_for_copy "work"                          # typed in before research.txt changes below
printf 'other\r\n' >research.txt
wait_for_copy "other"                         # the join, seen in the copy of the unsaved journal
click_load
# The one line loaded is all the memo shows: none of the longer journal's lines stay painted
# below it. The window's image, lines 2 to 4 of the memo: white.
wait_for "the loaded journal painted alone" 30 memo_blank_below_first_line
xdotool key ctrl+z
save_and_expect 'other\r\nkeep1\r\nunix line\nbad \xff\xfe\rkeep2\r\nwork' "undo after a load over a join"
echo "1 passed, 0 failed"
