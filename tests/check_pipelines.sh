#!/usr/bin/env bash
# Fails on a pipeline, in a script of the project that sets pipefail, that hands its output to
# a reader which stops early (grep -q or -m, head, awk ... exit): when the reader is done while
# the writer still writes, the writer dies of SIGPIPE and the pipeline fails, so that what it
# decides comes out at random on a busy machine. Read from a file, a here-string of captured
# output or `< <(...)` instead (docs/testing.md).
# Usage: check_pipelines.sh ROOT
set -euo pipefail
root=$1
early='(^|[^|])\|[[:space:]]*(head([[:space:]]|$)|grep[[:space:]]+([^|]*[[:space:]])?(-[A-Za-z]*[qm][A-Za-z0-9]*|--quiet|--silent|--max-count)|awk[^|]*[^A-Za-z_]exit([^A-Za-z_]|$))'
found=0
while IFS= read -r -d '' script; do
    grep -q 'pipefail' "$script" || continue
    while IFS= read -r hit; do
        echo "${script#"$root"/}:$hit"
        found=$((found + 1))
    done < <(grep -nE "$early" "$script" | grep -vE '^[0-9]+:[[:space:]]*#' || true)
done < <(find "$root" -path "$root/build" -prune -o -path "$root/.git" -prune -o \
              \( -name '*.sh' -o -path "$root/.ci/run" \) -type f -print0)
if (( found > 0 )); then
    echo "$found pipeline(s) above end in a reader that stops early under pipefail"
    exit 1
fi
echo "no pipeline ends in a reader that stops early"
