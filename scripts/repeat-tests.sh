#!/usr/bin/env bash
# scripts/test.sh repeat: the chosen tests of one build, N times; see scripts/test.sh.
# Usage: scripts/repeat-tests.sh N [LABEL|REGEX] [PRESET]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

count=${1-}
choice=${2-}
preset=${3:-debug}
if [[ ! "$count" =~ ^[1-9][0-9]*$ ]]; then
    echo "repeat: give the number of runs: scripts/test.sh repeat N [LABEL|REGEX] [PRESET]" >&2
    exit 2
fi
case "$preset" in
    debug | sanitize | tsan | windows) ;;
    *) echo "repeat: unknown preset '$preset' (debug, sanitize, tsan, windows)" >&2; exit 2 ;;
esac
case "$choice" in
    "") select=() ;;
    core | window | e2e | package | windows) select=(-L "^$choice\$") ;;
    *) select=(-R "$choice") ;;
esac
busy=${BUSY_CORES:-0}
if [[ ! "$busy" =~ ^[0-9]+$ ]]; then
    echo "repeat: BUSY_CORES must be a whole number, not '$busy'" >&2
    exit 2
fi

stress=""
logs=""
finish() {
    [[ -z "$stress" ]] || kill "$stress" 2>/dev/null || true
    [[ -z "$logs" ]] || rm -rf "$logs"
    # Wine's prefix and X server, when the Windows build ran.
    [[ "$(type -t cleanup)" != function ]] || cleanup
}
if [[ "$preset" == windows ]]; then
    scripts/setup.sh windows
    use_windows_sdk
    build_preset windows
    # Wine in a scratch prefix on a private X server; sets work.
    source scripts/wine-env.sh
else
    scripts/setup.sh test
    build_preset "$preset"
fi
trap finish EXIT
logs=$(mktemp -d)
listed=$(ctest --preset "$preset" "${select[@]}" -N)
tests=$(sed -n 's/^Total Tests: //p' <<<"$listed")
if [[ "${tests:-0}" == 0 ]]; then
    echo "repeat: no test of the $preset build is chosen by '${choice}'" >&2
    exit 2
fi

if (( busy > 0 )); then
    scripts/setup.sh repeat
    stress-ng --cpu "$busy" --quiet &
    stress=$!
fi

# The whole output of each failed run stays, for the lines the summary leaves out.
kept=$root/build/$preset/repeat-failures
rm -rf "$kept"
failed=0
for run in $(seq "$count"); do
    log=$logs/run-$run.log
    if ctest --preset "$preset" "${select[@]}" --output-on-failure >"$log" 2>&1; then
        echo "run $run of $count: passed"
        continue
    fi
    failed=$((failed + 1))
    mkdir -p "$kept"
    cp "$log" "$kept/"
    echo "run $run of $count: FAILED (the whole output: $kept/run-$run.log)"
    # Which tests, and the lines of their output that name the case (an end-to-end test's
    # "# case" lines, the last before its failure) and what went wrong.
    grep -E '\*\*\*(Failed|Timeout|Exception)|^FAIL|FAIL!|\[  FAILED  \]|   Loc: |Actual|Expected|runtime error|ERROR: |WARNING: ThreadSanitizer|^# ' "$log" |
        sed -n 1,24p | sed 's/^/    /' || true
done
echo "$count runs of $tests test(s) of the $preset build${choice:+ chosen by '$choice'}${stress:+ with $busy cores busy}: $failed failed"
(( failed == 0 ))
