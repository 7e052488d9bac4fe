#!/usr/bin/env bash
# One journal on two computers kept in step by Syncthing: two real instances on the loopback of
# a network namespace of the test's own, so that nothing can leave the machine, each set to
# its own loopback address and the other's before its first start, with every discovery,
# relay, NAT traversal, STUN, report and upgrade off. A window on each folder; both measure
# and save, once while they are apart (so that Syncthing keeps a conflict copy). Every
# measurement of both ends in both research.txt, the two byte for byte the same, and no
# conflict copy is left.
# Usage: e2e_sync.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
command -v syncthing >/dev/null || fail "syncthing is missing (scripts/setup.sh test installs it)"
start_window_manager

# The network namespace, held by a process that sleeps in it. Syncthing and whatever talks to
# it run there; the X session stays outside with the other tests', whose display numbers it
# shares: an X server in a namespace of its own would not see theirs in use.
as_root=()
[[ $EUID -eq 0 ]] || as_root=(--map-root-user)
unshare --net "${as_root[@]}" sleep infinity &
holder=$!
pids+=("$holder")
apart_from_here() {
    [[ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ]] &&
        [[ "$(cat "/proc/$holder/comm")" == sleep ]]
}
wait_for "the network namespace" 30 apart_from_here
# A command run there: nsenter becomes it, so that its process is the one started.
in_namespace=(nsenter --target "$holder" --net --)
[[ $EUID -eq 0 ]] || in_namespace=(nsenter --target "$holder" --user --net --preserve-credentials --)
"${in_namespace[@]}" ip link set lo up

key=timejournal-e2e-key
declare -A port=([A]=22001 [B]=22002) gui=([A]=8385 [B]=8386) id=()
other() { [[ $1 == A ]] && echo B || echo A; }
for side in A B; do
    mkdir -p "$work/$side"
    "${in_namespace[@]}" syncthing generate --home="$work/st$side" --no-default-folder --skip-port-probing >>"$work/st$side.log" 2>&1
    id[$side]=$("${in_namespace[@]}" syncthing serve --home="$work/st$side" --device-id)
done
for side in A B; do
    o=$(other "$side")
    python3 "$here/syncthing_config.py" "$work/st$side/config.xml" "${port[$side]}" "${gui[$side]}" "$key" \
        "${id[$o]}" "${port[$o]}" "$work/$side"
done
for side in A B; do
    STNODEFAULTFOLDER=1 STNOUPGRADE=1 "${in_namespace[@]}" syncthing serve --home="$work/st$side" --no-browser --no-restart --no-upgrade \
        >>"$work/st$side.log" 2>&1 &
    pids+=($!)
done

# Syncthing's REST interface on side $1: METHOD PATH, the answer's body on stdout.
rest() {
    "${in_namespace[@]}" python3 - "${gui[$1]}" "$key" "$2" "$3" <<'PY'
import sys, urllib.request
port, key, method, path = sys.argv[1:]
request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method, headers={"X-API-Key": key})
print(urllib.request.urlopen(request, timeout=5).read().decode())
PY
}
# Whether side A's connection to B is `connected` ("true" or "false"), as A sees it.
connection_is() {
    local answer
    answer=$(rest A GET /rest/system/connections 2>/dev/null) || return 1
    python3 -c 'import json, sys; sys.exit(0 if str(json.loads(sys.argv[1])["connections"][sys.argv[2]]["connected"]).lower() == sys.argv[3] else 1)' \
        "$answer" "${id[B]}" "$1"
}
connected() { connection_is true; }
apart() { connection_is false; }
wait_for "the two Syncthing instances to connect" 120 connected

printf 'yesterday\r\n' >"$work/A/research.txt"
same_files() { cmp -s "$work/A/research.txt" "$work/B/research.txt"; }
wait_for "research.txt to reach the second folder" 120 same_files

# A window on each folder, each showing its research.txt, side by side.
declare -A leftOf=([A]=0 [B]=560)
for side in A B; do
    cd "$work/$side"
    open_window "$side" "${leftOf[$side]}"
    click_load
done
holds() { grep -qsF -- "$2 начало: " "$work/$1/research.txt"; }

measure_and_save A North
wait_for "North in the second folder" 120 holds B North
measure_and_save B South
wait_for "South in the first folder" 120 holds A South
wait_for "both folders alike after South" 120 same_files

# Apart: each measures and saves, then they meet again and Syncthing keeps a conflict copy.
rest A POST "/rest/system/pause?device=${id[B]}" >/dev/null
wait_for "the two instances to part" 60 apart
measure_and_save A East
measure_and_save B West
wait_for "East saved in the first folder" 60 holds A East
wait_for "West saved in the second folder" 60 holds B West
holds B East && fail "East reached the second folder while the two were apart"
rest A POST "/rest/system/resume?device=${id[B]}" >/dev/null
wait_for "the two instances to meet again" 120 connected
no_conflict_copies() { ! compgen -G "$work/[AB]/research.sync-conflict-*" >/dev/null; }
all_in() { holds "$1" North && holds "$1" South && holds "$1" East && holds "$1" West; }
# The windows join what came and the copies; each saves in turn until both folders hold it all.
settled() {
    for side in A B; do
        use_window "$side"
        xdotool key ctrl+s
        sleep 2 # a save at a time, so that the two do not cross on the way
    done
    no_conflict_copies && all_in A && all_in B && same_files
}
# Said when a wait fails: what each folder ended with.
on_fail() {
    local side
    for side in A B; do
        echo "--- folder $side: $(ls -A "$work/$side" | tr '\n' ' ')"
        cat "$work/$side/research.txt"
    done
}
wait_for "every measurement in both folders, alike, and no conflict copy" 240 settled

# Syncthing kept a conflict copy while they were apart, and a window joined it.
grep -rqs --include='*' -- "reason conflict-copy" "$work/data" ||
    fail "no conflict copy was joined: the test did not reach what it is for"
for name in North South East West; do
    count=$(grep -cF -- "$name начало: " "$work/A/research.txt" || true)
    [[ "$count" == 1 ]] || fail "$name starts $count times in research.txt: $(cat "$work/A/research.txt")"
done
echo "1 passed, 0 failed"
