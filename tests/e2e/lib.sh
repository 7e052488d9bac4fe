# Shared by the end-to-end tests: the X session of scripts/x-session.sh (a private X server, a
# scratch directory, the program started on it), and what the tests do with the program there.
# Sourced with `program` set, and `launcher` (an array, say (wine)) when the program needs one;
# leaves DISPLAY, work and the helpers of both.

for tool in xclip import python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/setup.sh test installs it)"; exit 1; }
done

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/x-session.sh"

under_wine=false
[[ "${launcher[*]-}" != wine ]] || under_wine=true
# Where the program keeps its recovery copies, as a pattern: Wine has a data folder of its own.
if $under_wine; then
    recovery_copies="$WINEPREFIX/drive_c/users/*/AppData/Local/timejournal/recovery/*.journal"
else
    recovery_copies="$XDG_DATA_HOME/timejournal/recovery/*.journal"
fi

# Under Wine: the next program starts a Wine server of its own, on this test's display, as
# after a restart with nothing else running. Nothing elsewhere.
fresh_wine_server() {
    if $under_wine; then
        wineserver -k 2>/dev/null || true
        wineserver -w
    fi
}
# Under Wine, after fresh_wine_server: back to the one server the other tests share, started
# without this test's output, which it would otherwise hold open, and on the display that
# outlives this test.
back_to_the_shared_wine_server() {
    if $under_wine; then
        fresh_wine_server
        wineserver -p >/dev/null 2>&1 </dev/null
        DISPLAY=${WINE_ENV_DISPLAY:-$DISPLAY} wine cmd.exe /c exit >/dev/null 2>&1 </dev/null
    fi
}

box_shown() {
    program_alive
    box=$("${box_finder:-find_box}")
}
box_gone() { ! "${box_finder:-find_box}" >/dev/null; }

# Waits for a message box of the program and presses keys until the box is gone. A box just
# shown may not take keys yet, so they are pressed again, but only after the box had ample time
# to close: a second press that reached the main window would edit the journal.
answer_box() { answer_window "a message box" find_box "$@"; }

# The same for any window of the program that FINDER prints the id of; WHAT names it.
# Usage: answer_window WHAT FINDER KEYS...
answer_window() {
    local what=$1 finder=$2 try
    shift 2
    box_finder=$finder
    box=""
    wait_for "$what" 90 box_shown
    for try in 1 2 3 4; do
        # Made active where a window manager runs, so that nothing that took the keyboard
        # meanwhile (under Wine, its tray) keeps it; given the keyboard otherwise.
        timeout 10 xdotool windowactivate --sync "$box" key "$@" 2>/dev/null ||
            timeout 10 xdotool windowfocus --sync "$box" key "$@" 2>/dev/null || true
        local deadline=$((SECONDS + 5 * try))
        while (( SECONDS < deadline )); do
            box_gone && return 0
            sleep 0.1
        done
        box=$("$box_finder") || return 0
    done
    # Which window was taken for it, and where the keyboard was: a window of the program's
    # other than the one meant would look the same from here.
    local WIDTH=0 HEIGHT=0 X=0 Y=0 SCREEN=0
    eval "$(look getwindowgeometry --shell "$box")" || true
    fail "$what did not go away after the keys $*: window $box '$(look getwindowname "$box")' ${WIDTH}x${HEIGHT} at $X,$Y, the keyboard on $(look getwindowfocus) '$(look getwindowname "$(look getwindowfocus)")', active $(look getactivewindow)"
}

# Waits until the program's recovery copy holds TEXT (its bytes, anywhere in the copy).
wait_for_copy() {
    copy_text=$1
    wait_for "a recovery copy holding '$1'" 60 copy_holds
}
# The copies the pattern finds, a line each: a folder's name may hold spaces.
copy_files() { compgen -G "$recovery_copies" || true; }
copy_holds() {
    local copy
    while IFS= read -r copy; do
        grep -qsF -- "$copy_text" "$copy" && return 0
    done < <(copy_files)
    return 1
}
no_copies() { ! compgen -G "$recovery_copies" >/dev/null; }
any_copy() { ! no_copies; }

# Waits until the program has taken every key sent before: the keys it takes in order, so once
# it has copied the focused field or memo, selected whole, to the clipboard, it holds TEXT
# there. Leaves the whole text selected.
wait_for_typed() {
    typed_text=$1
    xdotool key ctrl+a ctrl+c
    wait_for "the program to hold '$1' (read back through the clipboard)" 60 clipboard_holds
}
clipboard_holds() { [[ "$(timeout 10 xclip -o -selection clipboard 2>/dev/null)" == "$typed_text" ]]; }

# A window of the program by its exact title, by id: under Wine xdotool's name match takes the
# main window too, and the title says which is which.
window_titled() {
    local id
    for id in $(look search --onlyvisible --pid "$program_pid" --name "^$1\$"); do
        [[ "$(look getwindowname "$id")" == "$1" ]] && echo "$id" && return 0
    done
    return 1
}
versions_window() { window_titled "Прежние версии"; }
totals_window() { window_titled "Итоги"; }


# Fails, saying WHAT, unless FILE holds exactly one measurement of the procedure NAME (none
# unless given) as the recorder writes it (a start, an end and a total line, in any regional
# settings) of LEAST to MOST seconds.
# Usage: expect_one_measurement FILE WHAT [LEAST [MOST [NAME]]]
expect_one_measurement() {
    python3 - "$1" "${3:-0}" "${4:-359999}" "${5-}" <<'PY' || fail "$2: $(xxd "$1")"
import re, sys
data, least, most = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3])
name = re.escape(sys.argv[4].encode())
stamp = rb"[0-9./]+ [0-9:]+"
shape = (name + rb" \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x9a\xd0\xbe\xd0\xbd\xd0\xb5\xd1\x86: " + stamp + rb"\r\n"
         + rb" {12}\xd0\x92\xd1\x81\xd0\xb5\xd0\xb3\xd0\xbe \xd0\xb2\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xbd\xd0\xb8:  ([0-9]+):([0-9][0-9]):([0-9][0-9])\r\n")
m = re.fullmatch(shape, data)
if not m or not least <= int(m.group(1)) * 3600 + int(m.group(2)) * 60 + int(m.group(3)) <= most:
    sys.exit("got %r" % data)
PY
}

wait_for_file() {
    wait_for "$1 to be written" 60 test -s "$1"
}

# Makes Save fail (research.txt a directory), answers the error box with Cancel, and checks that
# the program ended at once with exit code 0.
expect_cancel_ends_program() {
    rm -rf research.txt
    mkdir research.txt
    click_save
    answer_box Escape
    local status=0
    wait "$program_pid" || status=$?
    [[ $status -eq 0 ]] || fail "Cancel ended the program with status $status"
}

# More than one window of the program at once, each by a name of the test's: open_window NAME
# LEFT starts one and puts it LEFT pixels from the screen's left edge, apart from the others,
# so that a click on one never lands on another; use_window NAME makes it active, with the
# keyboard, and sets window and program_pid to it.
declare -A window_of=() pid_of=()
open_window() {
    local name=$1 left=$2
    start_program
    window_of[$name]=$window
    pid_of[$name]=$program_pid
    # Where the frame puts it exactly is the window manager's: near the place is enough.
    placed() {
        local X=-1 Y WIDTH HEIGHT SCREEN
        look windowmove "$window" "$left" "$((left / 2))" &&
            eval "$(look getwindowgeometry --shell "$window")" && ((X >= left && X < left + 60))
    }
    wait_for "window $name in its place" 60 placed
}
use_window() {
    window=${window_of[$1]}
    program_pid=${pid_of[$1]}
    active() { look windowactivate "$window" && [[ "$(look getactivewindow)" == "$window" ]]; }
    wait_for "window $1 active" 60 active
}
# A measurement of a second of the procedure NAME in the window WINDOW, by a click on the button;
# measure_and_save saves it too. Each click or key is given again, after ample time for it to
# show, until the title shows it: under load a key may be lost to a window that took the
# keyboard meanwhile (under Wine, the tray's icon of a measurement just started).
# Usage: measure WINDOW NAME; measure_and_save WINDOW NAME
measure() {
    use_window "$1"
    xdotool mousemove --window "$window" 250 45 click 1 key ctrl+a
    xdotool type --delay 20 "$2"
    press_until "$2 running in window $1" title_is_running "$2" -- mousemove --window "$window" 350 45 click 1
    sleep 1.1 # a measurement of a second: its end is not its start
    press_until "$2 stopped in window $1" title_is_idle -- mousemove --window "$window" 350 45 click 1
}
measure_and_save() {
    measure "$@"
    press_until "window $1 saved" title_is_saved -- key ctrl+s
}
title_is_running() { [[ "$(look getwindowname "$window")" == [0-9]*:[0-9][0-9]:[0-9][0-9]" $1 — "* ]]; }
title_is_idle() { [[ "$(look getwindowname "$window")" == "Фиксация времени"* ]]; }
title_is_saved() { [[ "$(look getwindowname "$window")" != *"*" ]]; }
# Usage: press_until WHAT CHECK [ARGS...] -- XDOTOOL-COMMAND...
press_until() {
    local what=$1 check=() try
    shift
    while [[ $1 != -- ]]; do check+=("$1"); shift; done
    shift
    for try in 1 2 3; do
        active() { look windowactivate "$window" && [[ "$(look getactivewindow)" == "$window" ]]; }
        wait_for "the window active for $what" 60 active
        xdotool "$@"
        local deadline=$((SECONDS + 10 * try))
        until "${check[@]}"; do
            (( SECONDS < deadline )) || continue 2
            sleep 0.1
        done
        return 0
    done
    fail "$what: xdotool $* never showed in the title '$(look getwindowname "$window")'"
}
