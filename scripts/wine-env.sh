# Sourced by the scripts that run the Windows build: a private X server and Wine in a scratch
# prefix, with one Wine server kept up for all the programs started afterwards; both go when
# the sourcing script ends. Sets work (a scratch folder), DISPLAY and WINEPREFIX.

work=$(mktemp -d)
xvfb=""
cleanup() {
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    [[ -z "$xvfb" ]] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 60 -u "$displayfd" number
export DISPLAY=":$number"
# For a test that restarts Wine's server on a display of its own, to start it here again.
export WINE_ENV_DISPLAY=$DISPLAY
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No prompts to install Wine's Mono or Gecko: the program needs neither. No menu entries of
# the host's made for the shortcuts the installer test creates.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# Wine links the user's Documents and the like to folders in HOME: scratch ones here, so that a
# program the tests start through a shortcut saves nothing in the real home.
mkdir -p "$work/home/Documents"
HOME="$work/home" wineboot --init >"$work/wineboot.log" 2>&1
wineserver -w
# One server for all the tests, so that each program starts in about a second; and Wine's
# own background programs started now, not by the first test, whose output they would hold
# open until the test runner gave up on it.
wineserver -p
wine cmd.exe /c exit >"$work/warm-up.log" 2>&1 </dev/null
