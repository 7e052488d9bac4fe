#!/usr/bin/env bash
# The Windows installer under Wine, silent, over the earlier all-users installation: it asks for
# no administrator, removes the all-users installation (keeping a journal left in its folder),
# installs into the user's own programs folder with an entry in the user's own Start menu that
# starts the program in the user's Documents; the program started through that entry saves its
# journal there. A newer version installs over it, and the silent uninstaller removes what was
# installed and leaves the journals alone. Then, for users whose profile folder's name the ANSI
# code page cannot spell, the installer's own start of the program (its last page's, here by
# /START) starts it in their Documents, and their entry names the program in Unicode.
# Usage: installer_test.sh SETUP.exe PROGRAM.zip EXPECTED_VERSION READ_SHORTCUT.exe
# (with WINEPREFIX set up by scripts/wine-env.sh, whose Documents folder is a scratch one)
set -euo pipefail
source "$(dirname "$0")/../../scripts/say-what-failed.sh"
setup=$(realpath "$1") zip=$(realpath "$2") version=$3 read_shortcut=$(realpath "$4")
root=$(cd "$(dirname "$0")/../.." && pwd)
launcher=(wine)
source "$root/tests/e2e/lib.sh"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\timejournal'
# Prints the uninstall entry's value NAME under ROOT; without it, says what reg answered on
# stderr and returns 1, so that a caller's `|| fail` says which.
# Usage: registry_value ROOT NAME
registry_value() {
    local answer
    answer=$(wine reg query "$1\\$uninstall_key" /v "$2" 2>&1 | tr -d '\r') ||
        { echo "reg query $1 $2: $answer" >&2; return 1; }
    sed -n "s/^ *$2 *REG_SZ *//p" <<<"$answer"
}
has_key() { wine reg query "$1\\$uninstall_key" >/dev/null 2>&1; }

# Installers of other versions, from the same program: the release before this one, for all
# users, and a newer one from this script.
stage="$work/stage"
unzip -q "$zip" -d "$stage" || fail "$zip did not unpack"
make_installer() { # SCRIPT VERSION OUTFILE
    makensis -V2 -DVERSION="$2" -DSTAGE="$stage" -DICON="$root/resources/timejournal.ico" -DOUTFILE="$3" "$1" >&2 ||
        fail "makensis of $1 ended with status $?"
}
make_installer "$root/tests/windows/all-users-installer.nsi" 0.1.0.12 "$work/all-users-setup.exe"
newer_version="${version%.*}.$((${version##*.} + 1))"

grep -qa 'requestedExecutionLevel level="asInvoker"' "$setup" || fail "the installer asks for an administrator"

# The earlier release, installed for all users by an administrator, with a journal someone kept
# in its folder.
wine "$work/all-users-setup.exe" /S || fail "the earlier release's installer ended with status $?"
all_users_folder=$(winepath -u 'C:\Program Files\timejournal') || fail "winepath of Program Files"
all_users_menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs') || fail "winepath of the all-users menu"
all_users_shortcut="$all_users_menu/Фиксация времени.lnk"
[[ -f "$all_users_folder/timejournal.exe" && -f "$all_users_shortcut" ]] || fail "the earlier release did not install"
printf 'kept in Program Files\r\n' >"$all_users_folder/research.txt"

wine "$setup" /S || fail "the installer ended with status $?"
has_key HKLM && fail "the all-users installation is still registered"
for left in timejournal.exe uninstall.exe README.txt; do
    [[ ! -e "$all_users_folder/$left" ]] || fail "the all-users installation left $left"
done
[[ ! -e "$all_users_shortcut" ]] || fail "the all-users Start-menu entry is still there"
[[ "$(cat "$all_users_folder/research.txt")" == $'kept in Program Files\r' ]] || fail "the journal in Program Files went"

folder_win=$(registry_value HKCU InstallLocation) || fail "the installer wrote no InstallLocation"
[[ "$folder_win" == 'C:\users\'*'\AppData\Local\Programs\timejournal' ]] || fail "installed into '$folder_win'"
folder=$(winepath -u "$folder_win") || fail "winepath of $folder_win"
program="$folder/timejournal.exe"
cmp -s "$program" "$stage/timejournal.exe" || fail "$program is not the program"
grep -qa 'requestedExecutionLevel level="asInvoker"' "$folder/uninstall.exe" || fail "the uninstaller asks for an administrator"
[[ "$(registry_value HKCU DisplayVersion)" == "$version" ]] || fail "the uninstall entry's version is $(registry_value HKCU DisplayVersion)"

# The entry in the user's own Start menu, as the shell reads it: the program, started in the
# user's Documents. Sets link to read_shortcut's lines, failing unless the entry, by its item
# list, starts PROGRAM (a Windows path) in the user's Documents.
# Usage: read_entry SHORTCUT PROGRAM
read_entry() {
    mapfile -t link < <(wine "$read_shortcut" "$1" | tr -d '\r')
    [[ "${link[3]-}" == "$2" ]] || fail "the Start-menu entry starts '${link[3]-}' by its item list, not '$2'"
    [[ -n "${link[2]-}" && "${link[1]-}" == "${link[2]}" ]] ||
        fail "the Start-menu entry starts in '${link[1]-}', not in the user's Documents '${link[2]-}'"
}
appdata=$(wine cmd /c echo '%APPDATA%' | tr -d '\r') || fail "cmd said no %APPDATA%"
shortcut_win="$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Фиксация времени.lnk"
shortcut=$(winepath -u "$shortcut_win") || fail "winepath of $shortcut_win"
[[ -f "$shortcut" ]] || fail "no entry in the user's Start menu"
read_entry "$shortcut_win" "$folder_win\\timejournal.exe"
# Its link data too, which Wine keeps in the ANSI code page alone: this profile's name is ASCII.
[[ "${link[0]}" == "$folder_win\\timejournal.exe" ]] || fail "the Start-menu entry's link data name '${link[0]}'"
documents=$(winepath -u "${link[2]}") || fail "winepath of ${link[2]}"

# Started through the entry, as the shell starts it, a measurement saved goes to Documents.
# Of this Wine prefix: another run on the machine, or another prefix of this test, has programs of
# the same path.
installed_program() {
    local pid
    for pid in $(pgrep -f 'AppData.Local.Programs.timejournal.timejournal\.exe'); do
        if grep -qxF "WINEPREFIX=$WINEPREFIX" < <(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null); then
            echo "$pid"
            return 0
        fi
    done
    return 0
}
# Once it runs, lib.sh's wait for its main window, by its process.
installed_program_shown() {
    program_pid=$(installed_program)
    [[ -n "$program_pid" ]] && main_window_focused
}
installed_program_gone() { [[ -z "$(installed_program)" ]]; }
# A user new to the program: no journals left unsaved by the tests run before in this prefix,
# whose question would take the keys meant for the window.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/timejournal
LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine start "$shortcut_win" >>"$work/program.log" 2>&1 ||
    fail "wine start of the Start-menu entry ended with status $?"
wait_for "the program started through its Start-menu entry" 90 installed_program_shown
[[ "$(xdotool getwindowname "$window")" == "Фиксация времени $version альфа" ]] || fail "the installed program's title"
xdotool key Tab space                        # Start
wait_for_copy " начало: "
xdotool key space ctrl+s                     # Stop, Save
wait_for "research.txt in the user's Documents" 60 grep -qs "Всего веремни" "$documents/research.txt"
cp "$documents/research.txt" "$work/journal-before"
[[ ! -e "$folder/research.txt" ]] || fail "the journal went to the program's folder"
xdotool key alt+F4                           # closed as a user closes it: saved, no question
# A program still running keeps its file from being replaced or removed.
wait_for "the installed program to close" 60 installed_program_gone

# A newer version over this one: the same folder and entry, the new files.
printf 'newer\r\n' >>"$stage/README.txt"
make_installer "$root/resources/installer.nsi" "$newer_version" "$work/newer-setup.exe"
wine "$work/newer-setup.exe" /S || fail "the newer version's installer ended with status $?"
[[ "$(registry_value HKCU DisplayVersion)" == "$newer_version" ]] || fail "the upgrade left version $(registry_value HKCU DisplayVersion)"
[[ "$(registry_value HKCU InstallLocation)" == "$folder_win" ]] || fail "the upgrade moved the program to $(registry_value HKCU InstallLocation)"
cmp -s "$folder/README.txt" "$stage/README.txt" || fail "the upgrade did not replace the files"
[[ -f "$shortcut" ]] || fail "the upgrade lost the Start-menu entry"

printf 'kept\r\n' >"$folder/research.txt"
wine "$folder/uninstall.exe" /S || fail "the uninstaller ended with status $?"
# The uninstaller runs from a copy of itself and returns at once; its entry goes last.
entry_gone() { ! has_key HKCU; }
wait_for "the uninstaller to finish" 120 entry_gone
for left in "$program" "$folder/uninstall.exe" "$folder/README.txt" "$shortcut"; do
    [[ ! -e "$left" ]] || fail "the uninstaller left $left"
done
[[ "$(cat "$folder/research.txt")" == $'kept\r' ]] || fail "the uninstaller took a journal from its folder"
cmp -s "$documents/research.txt" "$work/journal-before" || fail "the uninstaller touched the journal in Documents"

# Users whose profile folder's name the ANSI code page cannot spell: a Greek one (no code page of
# Cyrillic or Latin has its letters) and a Cyrillic one under the English code page (1252). Each
# gets a Wine prefix of its own: Wine names the profile folder after USER, and takes the name
# once, when a prefix's server starts (a program started later with another USER still gets the
# first one's profile), so the shared prefix keeps its own user. LANG picks Wine's ANSI code page.
# What Wine 8 does with such a user's Start-menu entry: it writes the link data's path in the
# ANSI code page alone ('C:\users\????? ...', no Unicode path beside it) while the item list and
# the working folder keep the name in Unicode; `wine start` of the entry and the shell's start of
# it go by that path and start nothing ("File not found", "Invalid name."). Windows keeps the
# Unicode path as well and starts such entries. The installer's last page therefore starts the
# program by its own path in Documents, as /START does here.
profile_prefixes=()
stop_profile_servers() {
    local prefix
    for prefix in "${profile_prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
    cleanup
}
trap stop_profile_servers EXIT
profiles=(
    "Ελένη" ru_RU.UTF-8
    "Иван Петров" en_US.UTF-8
)
for ((i = 0; i < ${#profiles[@]}; i += 2)); do
    name=${profiles[i]} locale=${profiles[i + 1]}
    echo "# $name, $locale"
    export WINEPREFIX="$work/profile-$i/prefix" HOME="$work/profile-$i/home" USER=$name LOGNAME=$name \
        LANG=$locale LC_ALL=$locale
    profile_prefixes+=("$WINEPREFIX")
    mkdir -p "$HOME/Documents"
    wineboot --init >>"$work/wineboot.log" 2>&1 || fail "wineboot for $name ended with status $?"
    # Its server kept up from here on, once wineboot's own has gone (-p refuses while one runs).
    wineserver -w
    wineserver -p >/dev/null 2>&1 </dev/null || fail "wineserver -p for $name ended with status $?"
    profile_win="C:\\users\\$name"
    recovery_copies="$WINEPREFIX/drive_c/users/$name/AppData/Local/timejournal/recovery/*.journal"
    program_win="$profile_win\\AppData\\Local\\Programs\\timejournal\\timejournal.exe"
    wine "$setup" /S /START >>"$work/program.log" 2>&1 || fail "the installer for $name ended with status $?"
    cmp -s "$(winepath -u "$program_win")" "$stage/timejournal.exe" || fail "$program_win is not the program"
    read_entry "$profile_win\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Фиксация времени.lnk" \
        "$program_win"
    [[ "${link[2]}" == "$profile_win\\Documents" ]] || fail "$name's Documents are '${link[2]}'"
    documents=$(winepath -u "${link[2]}") || fail "winepath of ${link[2]}"

    wait_for "the program the installer started for $name" 90 installed_program_shown
    [[ "$(xdotool getwindowname "$window")" == "Фиксация времени $version альфа" ]] || fail "the title for $name"
    xdotool key Tab space                    # Start
    wait_for_copy " начало: "
    xdotool key space ctrl+s                 # Stop, Save
    wait_for "research.txt in $name's Documents" 60 grep -qs "Всего веремни" "$documents/research.txt"
    expect_one_measurement "$documents/research.txt" "$name, $locale"
    xdotool key alt+F4
    wait_for "the program to close for $name" 60 installed_program_gone
    wineserver -k 2>/dev/null || true
done
echo "1 passed, 0 failed"
