#!/usr/bin/env bash
# Makes the Windows downloads from the Windows build, into OUTPUT_DIR (build/windows-packages
# by default): timejournal-<version>-windows-x64.zip, the program and a short read-me, and
# timejournal-<version>-windows-x64-setup.exe, an installer for the user who runs it, with an
# entry in that user's Start menu and an uninstaller. Prints the two paths.
# Usage: scripts/package-windows.sh [OUTPUT_DIR]
set -euo pipefail
source "$(dirname "$0")/say-what-failed.sh"
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/windows-packages}")
cd "$root"
scripts/setup.sh windows-package

use_windows_sdk
build_preset windows --target timejournal >&2

version=$(project_version)
name="timejournal-$version-windows-x64"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# The debugging data is half the file and of no use to the people who download it.
x86_64-w64-mingw32-strip -o "$stage/timejournal.exe" build/windows/timejournal.exe
sed 's/$/\r/' resources/README-windows.txt >"$stage/README.txt"

mkdir -p "$out"
rm -f "$out/$name.zip" "$out/$name-setup.exe"
(cd "$stage" && zip -q -X "$out/$name.zip" timejournal.exe README.txt)
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$root/resources/timejournal.ico" \
    -DOUTFILE="$out/$name-setup.exe" resources/installer.nsi >&2
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
