#!/usr/bin/env bash
# research.txt written by more than one writer in one folder, the real program on each side: two
# windows, each measuring and saving while the other watches; another program renaming a new
# file over it while a window holds unsaved work; a sync engine's conflict copy put beside it.
# Every measurement ends in research.txt once, the copy among the earlier versions and gone
# from the folder.
# Usage: e2e_writers.sh PROGRAM
# With a launcher (E2E_LAUNCHER=wine), the Windows program runs under it, in a folder named in
# Cyrillic.
set -euo pipefail
program=$(realpath "$1")
read -r -a launcher <<<"${E2E_LAUNCHER:-}"
source "$(dirname "$0")/lib.sh"
start_window_manager

mkdir "Журнал опытов"
cd "Журнал опытов"
printf 'yesterday\r\n' >research.txt
open_window A 0
click_load
open_window B 560
click_load

holds() { grep -qsF -- "$1 начало: " research.txt; }
starts_once() {
    local name count
    for name in "$@"; do
        count=$(grep -cF -- "$name начало: " research.txt || true)
        [[ "$count" == 1 ]] || fail "$name starts $count times in research.txt: $(cat research.txt)"
    done
}

# Two windows: each saves its measurement over the other's, and neither is lost.
measure_and_save A Alpha
wait_for "Alpha saved" 60 holds Alpha
measure_and_save B Beta
wait_for "Beta saved beside Alpha" 60 holds Beta
starts_once Alpha Beta

# Another program renames a new research.txt over the file while window A holds a measurement
# it has not saved: the window joins it, and its save keeps both.
measure A Gamma
{
    cat research.txt
    printf 'Delta начало: 23.03.2011 9:05:07\r\n            Конец: 23.03.2011 9:15:07\r\n'
    printf '            Всего веремни:  0:10:00\r\n'
} >research.new
mv research.new research.txt
# The window's recovery copy follows its journal: the join is made once it holds Delta.
wait_for_copy "Delta начало: "
press_until "window A saved" title_is_saved -- key ctrl+s
wait_for "Gamma saved beside Delta" 60 holds Gamma
starts_once Alpha Beta Gamma Delta

# A sync engine's conflict copy: what another computer saved while this one saved Gamma. The
# earlier versions of the Windows tests' shared prefix outlive a run: the name is this run's.
epsilon="Epsilon $$"
copy=research.sync-conflict-20270103-093200-ABCDEFG.txt
{
    sed -n '1,/Всего веремни/p' research.txt
    printf '%s начало: 23.03.2011 10:05:07\r\n            Конец: 23.03.2011 10:15:07\r\n' "$epsilon"
    printf '            Всего веремни:  0:10:00\r\n'
} >"$copy.tmp"
mv "$copy.tmp" "$copy"
copy_gone() { [[ ! -e "$copy" ]]; }
wait_for "the conflict copy taken from the folder" 60 copy_gone
if $under_wine; then
    versions="$WINEPREFIX/drive_c/users/*/AppData/Local/timejournal/versions/*"
else
    versions="$XDG_DATA_HOME/timejournal/versions/*"
fi
copy_kept() { grep -lsF -- "$epsilon начало: " $versions | xargs -r -d "\n" grep -lsF "reason conflict-copy" >/dev/null; }
wait_for "the conflict copy among the earlier versions" 60 copy_kept
# Whichever window joined it, each window's save leaves research.txt with every measurement.
for side in A B; do
    use_window "$side"
    press_until "window $side saved" title_is_saved -- key ctrl+s
done
wait_for "$epsilon saved" 60 holds "$epsilon"
starts_once Alpha Beta Gamma Delta "$epsilon"
echo "1 passed, 0 failed"
