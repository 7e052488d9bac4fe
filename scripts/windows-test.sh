#!/usr/bin/env bash
# Sets up, builds and runs the Windows tests: the static Qt for Windows once per machine
# (scripts/windows-sdk.sh), then timejournal.exe and its tests, run under Wine on a private
# X server in a scratch Wine prefix. A failure under Wine is a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh windows

TIMEJOURNAL_WINDOWS_SDK=$(scripts/windows-sdk.sh | tail -n1)
export TIMEJOURNAL_WINDOWS_SDK
cmake --preset windows >/dev/null
cmake --build --preset windows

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
read -r -t 20 -u "$displayfd" number
export DISPLAY=":$number"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No prompts to install Wine's Mono or Gecko: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >"$work/wineboot.log" 2>&1
wineserver -w
# One server for all the tests, so that each program starts in about a second; and Wine's
# own background programs started now, not by the first test, whose output they would hold
# open until the test runner gave up on it.
wineserver -p
wine cmd.exe /c exit >"$work/warm-up.log" 2>&1 </dev/null

ctest --preset windows

# The downloads: the zip holds the program and its read-me; the installer installs, starts
# and uninstalls cleanly.
mapfile -t packages < <(scripts/package-windows.sh "$work/packages")
[[ "$(unzip -Z1 "${packages[0]}" | sort | tr '\n' ' ')" == "README.txt timejournal.exe " ]] ||
    { echo "FAIL: ${packages[0]} holds $(unzip -Z1 "${packages[0]}")"; exit 1; }
version=$(sed -n 's/^project(timejournal VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
tests/windows/installer_test.sh "${packages[1]}" "$version"
