#!/usr/bin/env bash
# Sets up, builds and runs the Windows tests: the static Qt for Windows once per machine
# (scripts/windows-sdk.sh), then timejournal.exe and its tests, run under Wine on a private
# X server in a scratch Wine prefix. A failure under Wine is a failure.
set -euo pipefail
source "$(dirname "$0")/say-what-failed.sh"
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh windows

use_windows_sdk
build_preset windows

# Wine in a scratch prefix on a private X server; sets work.
source scripts/wine-env.sh

ctest --preset windows

# The downloads: the zip holds the program and its read-me; the installer installs, starts,
# upgrades and uninstalls cleanly.
mapfile -t packages < <(scripts/package-windows.sh "$work/packages")
[[ "$(unzip -Z1 "${packages[0]}" | sort | tr '\n' ' ')" == "README.txt timejournal.exe " ]] ||
    { echo "FAIL: ${packages[0]} holds $(unzip -Z1 "${packages[0]}")"; exit 1; }
version=$(project_version)
tests/windows/installer_test.sh "${packages[1]}" "${packages[0]}" "$version" build/windows/read_shortcut.exe
