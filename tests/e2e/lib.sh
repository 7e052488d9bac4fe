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

fail() { echo "FAIL: $*"; exit 1; }

# Xvfb picks a free display and tells us which.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u "$displayfd" number
export DISPLAY=":$number"
# The program's data, recovery copies included, stay in the scratch directory.
export XDG_DATA_HOME="$work/data"
mkdir -p "$work/run"
cd "$work/run"

# Starts the program in the locale program_locale (Russian unless set); sets program_pid and
# window.
start_program() {
    local locale=${program_locale:-ru_RU.UTF-8}
    LANG=$locale LC_ALL=$locale ${launcher[@]+"${launcher[@]}"} "$program" >>"$work/program.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    # By process: the window of a program just killed may not be gone from the server yet.
    # A window found while the toolkit is still settling it may vanish again: try anew.
    for _ in $(seq 40); do
        window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" --name "^Фиксация времени" | head -n1)
        [[ -n "$window" ]] || fail "the window did not appear"
        xdotool windowfocus --sync "$window" 2>/dev/null && return 0
        sleep 0.25
    done
    fail "the window could not be focused"
}

# The program's message box: a visible window with the program's name as its caption, not the
# main window and not the tiny leader window the toolkit keeps under the same name.
find_box() {
    local id WIDTH=0 HEIGHT=0 X Y SCREEN
    for id in $(xdotool search --onlyvisible --pid "$program_pid" --name '^timejournal$' 2>/dev/null); do
        [[ "$id" != "$window" ]] || continue # xdotool's name match takes the main window too
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        if (( WIDTH > 10 && HEIGHT > 10 )); then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# Waits for a message box of the program and presses keys, again if need be, until the box is
# gone: a box just shown may not take keys yet.
answer_box() {
    local box=""
    for _ in $(seq 100); do box=$(find_box) && break; sleep 0.2; done
    [[ -n "$box" ]] || fail "no message box appeared"
    for _ in $(seq 20); do
        xdotool windowfocus --sync "$box" key "$@" 2>/dev/null || true
        sleep 0.3
        find_box >/dev/null || return 0
    done
    fail "the message box did not go away"
}

click_save() { xdotool mousemove --window "$window" 30 10 click 1; }
click_load() { xdotool mousemove --window "$window" 125 10 click 1; }

wait_for_file() {
    for _ in $(seq 50); do [[ -s "$1" ]] && return 0; sleep 0.1; done
    fail "$1 was not written"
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
