# Shared by the end-to-end tests: a private X server, a scratch directory, and the program.
# Sourced with `program` set, and `launcher` (an array, say (wine)) when the program needs one;
# leaves DISPLAY, work and the helpers below.

for tool in Xvfb xdotool xclip import python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/setup.sh test installs it)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    # What was on the screen: a failure on a loaded machine is otherwise hard to tell apart.
    local id
    echo "--- the windows shown:"
    for id in $(look search --onlyvisible --name '.'); do
        echo "  $id pid $(look getwindowpid "$id") '$(look getwindowname "$id")'"
    done
    if [[ -s "$work/program.log" ]]; then
        echo "--- the program's output:"
        tail -n 20 "$work/program.log"
    fi
    exit 1
}

# Runs COMMAND until it succeeds, for at most SECONDS; then fails, saying what it waited for.
# Every wait of these tests is one of these, never a fixed sleep, so that a busy machine only
# makes them slower.
# Usage: wait_for WHAT SECONDS COMMAND...
wait_for() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        (( SECONDS < deadline )) || fail "waited ${seconds} s for $what"
        sleep 0.1
    done
}

# xdotool asks the X server about each window it meets, and Xlib ends it with an error when
# one vanishes meanwhile (a box closing, the toolkit replacing a window). Its looks are
# therefore quiet and may fail: the waits above look again.
look() { xdotool "$@" 2>/dev/null; }

# Xvfb picks a free display and tells us which.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
disown $! # ended at exit without a word from the shell
read -r -t 60 -u "$displayfd" number || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$number"
# The program's data, recovery copies included, stay in the scratch directory.
export XDG_DATA_HOME="$work/data"
under_wine=false
[[ "${launcher[*]-}" != wine ]] || under_wine=true
# Where the program keeps its recovery copies, as a pattern: Wine has a data folder of its own.
if $under_wine; then
    recovery_copies="$WINEPREFIX/drive_c/users/*/AppData/Local/timejournal/recovery/*.journal"
else
    recovery_copies="$XDG_DATA_HOME/timejournal/recovery/*.journal"
fi
mkdir -p "$work/run"
cd "$work/run"

# A window manager, for the tests where the frame, Alt+F4 or a window made active matter;
# returns once it manages the screen, so that the first window shown is framed.
start_window_manager() {
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    window_manager_up() { look search --class openbox >/dev/null; }
    wait_for "the window manager" 60 window_manager_up
}

# A panel with a system tray; returns once it is up.
start_panel() {
    tint2 >"$work/tint2.log" 2>&1 &
    pids+=($!)
    panel_up() { look search --class tint2 >/dev/null; }
    wait_for "the panel's tray" 60 panel_up
}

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

program_alive() {
    kill -0 "$program_pid" 2>/dev/null && return 0
    local status=0
    wait "$program_pid" 2>/dev/null || status=$?
    fail "the program ended with status $status while the test waited for it"
}

# Sets window to the program's main window once it is shown and has the keyboard, or a
# question the program asks at once (a recovery copy offered) holds it: the keyboard never
# comes back to the main window while that is open, and on a loaded machine the question may
# come before the window was first given it. By process: the window of a program just killed
# may not be gone from the server yet.
main_window_focused() {
    program_alive
    window=$(look search --onlyvisible --pid "$program_pid" --name "^Фиксация времени" | sed -n 1p) || true
    [[ -n "$window" ]] || return 1
    find_box >/dev/null && return 0
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null
}

# Starts the program in the locale program_locale (Russian unless set); sets program_pid and
# window.
start_program() {
    local locale=${program_locale:-ru_RU.UTF-8}
    LANG=$locale LC_ALL=$locale ${launcher[@]+"${launcher[@]}"} "$program" >>"$work/program.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    wait_for "the main window to appear and take the keyboard" 90 main_window_focused
}

# The program's message box: a visible window with the program's name as its caption, not the
# main window, not the tiny leader window the toolkit keeps under the same name, and not the
# tray's icon while a measurement runs.
find_box() {
    local id WIDTH=0 HEIGHT=0 X Y SCREEN
    for id in $(look search --onlyvisible --pid "$program_pid" --name '^timejournal$'); do
        [[ "$id" != "$window" ]] || continue # xdotool's name match takes the main window too
        eval "$(look getwindowgeometry --shell "$id")" || continue
        if (( WIDTH > 64 && HEIGHT > 40 )); then
            echo "$id"
            return 0
        fi
    done
    return 1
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

click_save() { xdotool mousemove --window "$window" 30 10 click 1; }
click_load() { xdotool mousemove --window "$window" 125 10 click 1; }
click_versions() { xdotool mousemove --window "$window" 290 10 click 1; }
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
