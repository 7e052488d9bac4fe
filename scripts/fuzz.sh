#!/usr/bin/env bash
# Sets up, builds and runs each fuzzer for a bounded time on a fresh copy of its seeds.
# FUZZ_SECONDS sets the time per fuzzer (60 by default). Whatever a fuzzer finds is kept in
# build/fuzz/findings/<fuzzer>/; rerun a finding with build/fuzz/fuzz/<fuzzer> <file>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/lib.sh

seconds=${FUZZ_SECONDS:-60}
if [[ ! "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz: FUZZ_SECONDS must be a whole number of seconds, not '$seconds'" >&2
    exit 2
fi

scripts/setup.sh fuzz
build_preset fuzz

build=build/fuzz
work=$build/runs
findings=$build/findings
rm -rf "$work"
mkdir -p "$work"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

passed=0
failed=0

# fuzz <name> <max_len> <seed>...
fuzz() {
    local name=$1 max_len=$2
    shift 2
    local corpus=$work/$name/corpus log=$work/$name/log
    mkdir -p "$corpus" "$findings/$name"
    cp "$@" "$corpus/"
    local status=0
    "$build/fuzz/$name" -max_total_time="$seconds" -max_len="$max_len" \
        -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/$name/" "$corpus" >"$log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [[ $status -eq 0 ]]; then
        echo "$name: ${runs:-?} executions in ${seconds} s, 0 crashes"
        passed=$((passed + 1))
    else
        local found
        found=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
        echo "$name: FAILED (exit $status) after ${runs:-?} executions${found:+, input saved as $found}"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|memo_fuzzer|version_fuzzer|measurements_fuzzer|[^ ]*: runtime error)' "$log" | sed -n 1,20p || true
        echo "  full log: $log"
        failed=$((failed + 1))
    fi
}

fuzz memo_fuzzer 4096 fuzz/corpus/memo/*
fuzz version_fuzzer 65536 fuzz/corpus/version/* "$build/fuzz/version_seed"
fuzz measurements_fuzzer 8192 fuzz/corpus/measurements/*

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
