#!/usr/bin/env bash
# The Windows installer under Wine, silent, over the earlier all-users installation: it asks for
# no administrator, removes the all-users installation (keeping a journal left in its folder),
# installs into the user's own programs folder with an entry in the user's own Start menu that
# starts the program in the user's Documents; the program started through that entry saves its
# journal there. A newer version installs over it, and the silent uninstaller removes what was
# installed and leaves the journals alone.
# Usage: installer_test.sh SETUP.exe PROGRAM.zip EXPECTED_VERSION READ_SHORTCUT.exe
# (with WINEPREFIX set up by scripts/wine-env.sh, whose Documents folder is a scratch one)
set -euo pipefail
source "$(dirname "$0")/../../scripts/say-what-failed.sh"
setup=$(realpath "$1") zip=$(realpath "$2") version=$3 read_shortcut=$(realpath "$4")
root=$(cd "$(dirname "$0")/../.." && pwd)
launcher=(wine)
source "$root/tests/e2e/lib.sh"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\timejournal'
registry_value() { wine reg query "$1\\$uninstall_key" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"; }
has_key() { wine reg query "$1\\$uninstall_key" >/dev/null 2>&1; }

# Installers of other versions, from the same program: the release before this one, for all
# users, and a newer one from this script.
stage="$work/stage"
unzip -q "$zip" -d "$stage"
make_installer() { # SCRIPT VERSION OUTFILE
    makensis -V2 -DVERSION="$2" -DSTAGE="$stage" -DICON="$root/resources/timejournal.ico" -DOUTFILE="$3" "$1" >&2
}
make_installer "$root/tests/windows/all-users-installer.nsi" 0.1.0.12 "$work/all-users-setup.exe"
newer_version="${version%.*}.$((${version##*.} + 1))"

grep -qa 'requestedExecutionLevel level="asInvoker"' "$setup" || fail "the installer asks for an administrator"

# The earlier release, installed for all users by an administrator, with a journal someone kept
# in its folder.
wine "$work/all-users-setup.exe" /S
all_users_folder=$(winepath -u 'C:\Program Files\timejournal')
all_users_shortcut="$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Фиксация времени.lnk"
[[ -f "$all_users_folder/timejournal.exe" && -f "$all_users_shortcut" ]] || fail "the earlier release did not install"
printf 'kept in Program Files\r\n' >"$all_users_folder/research.txt"

wine "$setup" /S
has_key HKLM && fail "the all-users installation is still registered"
for left in timejournal.exe uninstall.exe README.txt; do
    [[ ! -e "$all_users_folder/$left" ]] || fail "the all-users installation left $left"
done
[[ ! -e "$all_users_shortcut" ]] || fail "the all-users Start-menu entry is still there"
[[ "$(cat "$all_users_folder/research.txt")" == $'kept in Program Files\r' ]] || fail "the journal in Program Files went"

folder_win=$(registry_value HKCU InstallLocation)
[[ "$folder_win" == 'C:\users\'*'\AppData\Local\Programs\timejournal' ]] || fail "installed into '$folder_win'"
folder=$(winepath -u "$folder_win")
program="$folder/timejournal.exe"
cmp -s "$program" "$stage/timejournal.exe" || fail "$program is not the program"
grep -qa 'requestedExecutionLevel level="asInvoker"' "$folder/uninstall.exe" || fail "the uninstaller asks for an administrator"
[[ "$(registry_value HKCU DisplayVersion)" == "$version" ]] || fail "the uninstall entry's version is $(registry_value HKCU DisplayVersion)"

# The entry in the user's own Start menu, as the shell reads it: the program, started in the
# user's Documents.
shortcut_win="$(wine cmd /c echo '%APPDATA%' | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs\\Фиксация времени.lnk"
shortcut=$(winepath -u "$shortcut_win")
[[ -f "$shortcut" ]] || fail "no entry in the user's Start menu"
mapfile -t link < <(wine "$read_shortcut" "$shortcut_win" | tr -d '\r')
[[ "${link[0]-}" == "$folder_win\\timejournal.exe" ]] || fail "the Start-menu entry starts '${link[0]-}'"
[[ -n "${link[2]-}" && "${link[1]-}" == "${link[2]}" ]] ||
    fail "the Start-menu entry starts in '${link[1]-}', not in the user's Documents '${link[2]-}'"
documents=$(winepath -u "${link[2]}")

# Started through the entry, as the shell starts it, a measurement saved goes to Documents.
# Of this Wine prefix: another run on the machine has programs of the same path.
installed_program() {
    local pid
    for pid in $(pgrep -f 'AppData.Local.Programs.timejournal.timejournal\.exe'); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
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
LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine start "$shortcut_win" >>"$work/program.log" 2>&1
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
wine "$work/newer-setup.exe" /S
[[ "$(registry_value HKCU DisplayVersion)" == "$newer_version" ]] || fail "the upgrade left version $(registry_value HKCU DisplayVersion)"
[[ "$(registry_value HKCU InstallLocation)" == "$folder_win" ]] || fail "the upgrade moved the program"
cmp -s "$folder/README.txt" "$stage/README.txt" || fail "the upgrade did not replace the files"
[[ -f "$shortcut" ]] || fail "the upgrade lost the Start-menu entry"

printf 'kept\r\n' >"$folder/research.txt"
wine "$folder/uninstall.exe" /S
# The uninstaller runs from a copy of itself and returns at once; its entry goes last.
entry_gone() { ! has_key HKCU; }
wait_for "the uninstaller to finish" 120 entry_gone
for left in "$program" "$folder/uninstall.exe" "$folder/README.txt" "$shortcut"; do
    [[ ! -e "$left" ]] || fail "the uninstaller left $left"
done
[[ "$(cat "$folder/research.txt")" == $'kept\r' ]] || fail "the uninstaller took a journal from its folder"
cmp -s "$documents/research.txt" "$work/journal-before" || fail "the uninstaller touched the journal in Documents"
echo "1 passed, 0 failed"
