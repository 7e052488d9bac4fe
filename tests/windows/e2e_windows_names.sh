#!/usr/bin/env bash
# Windows users whose profile folder, and so the program's data folder, and whose journal's
# folder are named in Cyrillic, Greek or accented Latin, under the Russian and the English code
# page: a measurement running when the program is killed comes back with its journal, a load
# that forgot the restored journal keeps it among the earlier versions, which lists it and
# loads it back, and Stop then writes the end and the real total; a sync engine's conflict copy
# is joined and kept among the earlier versions there.
# Usage: e2e_windows_names.sh PROGRAM.exe
set -euo pipefail
source "$(dirname "$0")/../../scripts/say-what-failed.sh"
program=$(realpath "$1")
launcher=(wine)
source "$(dirname "$0")/../e2e/lib.sh"

shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
# Local AppData of the profile named $1, as the system's settings name it.
move_local_app_data() {
    local folder="C:\\users\\$1\\AppData\\Local"
    LANG=C.UTF-8 wine reg add "$shell_folders\\User Shell Folders" /v "Local AppData" /t REG_EXPAND_SZ /d "$folder" /f \
        >>"$work/reg.log" 2>&1
    LANG=C.UTF-8 wine reg add "$shell_folders\\Shell Folders" /v "Local AppData" /d "$folder" /f >>"$work/reg.log" 2>&1
}

# The prefix is shared with the other Windows tests: its settings go back as they were.
original_value() {
    LANG=C.UTF-8 wine reg query "$shell_folders\\$1" /v "Local AppData" 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *Local AppData *REG_[A-Z_]* *//p'
}
original_user=$(original_value "User Shell Folders")
original_shell=$(original_value "Shell Folders")
[[ -n "$original_user" && -n "$original_shell" ]] || fail "the prefix names no Local AppData"
put_back() {
    LANG=C.UTF-8 wine reg add "$shell_folders\\User Shell Folders" /v "Local AppData" /t REG_EXPAND_SZ \
        /d "$original_user" /f >>"$work/reg.log" 2>&1 || true
    LANG=C.UTF-8 wine reg add "$shell_folders\\Shell Folders" /v "Local AppData" /d "$original_shell" /f \
        >>"$work/reg.log" 2>&1 || true
    cleanup
}
trap put_back EXIT

kill_program() {
    kill -9 "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}
versions_hold() { grep -qsF -- " начало: " "$data/timejournal/versions/"*; }

# Profile name, locale (and so the ANSI code page: 1251 for Russian, 1252 for English).
cases=(
    "Иван Петров" ru_RU.UTF-8
    "Ελένη" ru_RU.UTF-8
    "José" ru_RU.UTF-8
    "Иван Петров" en_US.UTF-8
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    name=${cases[i]} program_locale=${cases[i + 1]}
    echo "# $name, $program_locale"
    move_local_app_data "$name"
    data="$WINEPREFIX/drive_c/users/$name/AppData/Local"
    recovery_copies="$data/timejournal/recovery/*.journal"
    mkdir -p "$work/run/$name $i"
    cd "$work/run/$name $i"
    printf 'yesterday\r\n' >research.txt

    start_program
    xdotool key Tab space                    # Start
    wait_for_copy " начало: "
    kill_program

    start_program
    answer_box Return                        # "Восстановить"
    xdotool key Tab space                    # Stop: the measurement ran on
    wait_for_copy " Конец: "
    click_load                               # forgets the restored journal: it is kept first
    # Kept before the load replaces it, in the same command, which the next click waits for.
    wait_for "the restored journal among the earlier versions in $data" 60 versions_hold
    click_versions
    answer_window "the earlier versions window" versions_window Return # the newest: the journal loaded over
    click_save
    wait_for "research.txt to hold the measurement" 60 grep -qF " Конец: " research.txt
    expect_one_measurement research.txt "$name, $program_locale"
    # A sync engine's conflict copy beside it: joined, and kept among this profile's versions.
    copy=research.sync-conflict-20270103-093200-ABCDEFG.txt
    {
        cat research.txt
        printf 'Копия начало: 23.03.2011 9:05:07\r\n            Конец: 23.03.2011 9:15:07\r\n'
        printf '            Всего веремни:  0:10:00\r\n'
    } >"$copy.tmp"
    mv "$copy.tmp" "$copy"
    copy_kept() { grep -lsF -- "Копия начало: " "$data/timejournal/versions/"* | xargs -r -d "\n" grep -lsF "reason conflict-copy" >/dev/null; }
    wait_for "the conflict copy among the earlier versions in $data" 60 copy_kept
    copy_gone() { [[ ! -e "$copy" ]]; }
    wait_for "the conflict copy taken from the folder" 60 copy_gone
    click_save
    wait_for "research.txt to hold the conflict copy's measurement" 60 grep -qF "Копия начало: " research.txt
    kill -TERM "$program_pid"
    wait "$program_pid" 2>/dev/null || true
done
echo "1 passed, 0 failed"
