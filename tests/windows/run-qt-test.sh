#!/usr/bin/env bash
# Runs a Qt Test program of the Windows build under Wine and shows its results: Qt Test
# writes them to a file, since its console output does not reach the host.
# Usage: run-qt-test.sh PROGRAM.exe [ARGS...]
set -uo pipefail
program=$1
shift
results=$(mktemp --suffix=.txt)
trap 'rm -f "$results"' EXIT
wine "$program" -o "$(winepath -w "$results"),txt" "$@"
status=$?
cat "$results"
exit $status
