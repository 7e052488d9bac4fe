# Sourced by the end-to-end tests (tests/e2e/lib.sh) and by the benchmarks that need a screen
# (bench/lib.sh): a private X server, a scratch directory, the program started on it and the
# waits around it. Sourced with `program` set, and `launcher` (an array, say (wine)) when the
# program needs one; leaves DISPLAY, work (the scratch directory, its folder run the current
# directory from then on) and the helpers below.

for tool in Xvfb xdotool; do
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
    # What the test itself has to say of where it stood, when it says anything.
    if declare -F on_fail >/dev/null; then
        on_fail || true
    fi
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
# Every wait of the tests and the benchmarks is one of these, never a fixed sleep, so that a
# busy machine only makes them slower.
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
    window=$(look search --all --onlyvisible --pid "$program_pid" --name "^Фиксация времени" | sed -n 1p) || true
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
    for id in $(look search --all --onlyvisible --pid "$program_pid" --name '^timejournal$'); do
        [[ "$id" != "$window" ]] || continue # xdotool's name match takes the main window too
        eval "$(look getwindowgeometry --shell "$id")" || continue
        if (( WIDTH > 64 && HEIGHT > 40 )); then
            echo "$id"
            return 0
        fi
    done
    return 1
}

click_save() { xdotool mousemove --window "$window" 30 10 click 1; }
click_load() { xdotool mousemove --window "$window" 125 10 click 1; }
click_versions() { xdotool mousemove --window "$window" 290 10 click 1; }
