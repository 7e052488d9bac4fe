#!/usr/bin/env bash
# Loads a 30 MB journal in the real program and asks it through the accessibility bus, the
# way a screen reader or the desktop would, whether it answers meanwhile: it answers again and
# again while the load holds its controls, shows the load's progress, and gives the controls
# back with the journal loaded whole. How quickly it answers is a figure of the machine and the
# build, measured by bench/load_answering.sh; here only a window frozen for seconds fails.
# Usage: e2e_loading.sh PROGRAM
set -euo pipefail
# A session bus of its own, on which the accessibility bus starts.
if [[ -z "${TIMEJOURNAL_E2E_BUS-}" ]]; then
    exec dbus-run-session -- env TIMEJOURNAL_E2E_BUS=1 "$0" "$@"
fi
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

line='Опыт номер 17 начало: 23.03.2011 9:05:07\r\n            Конец: 23.03.2011 9:07:49\r\n            Всего веремни:  0:02:42\r\n'
printf "$line" >"$work/group"
for _ in $(seq 16); do cat "$work/group" "$work/group" >"$work/double"; mv "$work/double" "$work/group"; done
cat "$work/group" "$work/group" "$work/group" >research.txt  # about 30 MB
size=$(stat -c %s research.txt)

start_program
click_load
read -r longest answers progress < <(/usr/bin/python3 "$here/../../scripts/answering.py" load "Сохранить" 300) ||
    fail "the load was never seen, or never ended"
echo "during the load: $answers answers, the longest in $longest ms; progress shown: $progress"
(( answers >= 2 )) || fail "the window answered $answers times while the load held it"
(( longest < 5000 )) || fail "the window did not answer for $longest ms during the load"
(( progress == 1 )) || fail "the load's progress never showed"

# Loaded whole: saved as it is, the file keeps its bytes; the controls take keys again.
cp research.txt "$work/loaded"
rm research.txt
click_save
wait_for "research.txt to be written" 60 test -e research.txt
cmp research.txt "$work/loaded" || fail "the journal saved is not the one loaded"
(( $(stat -c %s research.txt) == size )) || fail "research.txt changed size"
echo "1 passed, 0 failed"
