; The Windows installer, for the user who runs it and without administrator rights:
; timejournal.exe into %LOCALAPPDATA%\Programs\timejournal, an entry in that user's own Start
; menu that starts the program in that user's Documents (research.txt is kept in the folder the
; program starts in), and an uninstall entry under HKCU. The uninstaller removes what was
; installed and nothing else, so the user's journals stay wherever they are. A newer version
; installs over an older one; an earlier installation for all users (Program Files, whose
; Start-menu entry started everyone in the installing account's Documents) is removed first.
; Pages and messages are in Russian, like the program; /S installs and uninstalls silently, and
; /S /START then starts the program as the last page's box does.
; scripts/package-windows.sh passes VERSION, STAGE (the folder with timejournal.exe and
; README.txt), ICON and OUTFILE.
; The program is x64, so the installer may be too; Wine without 32-bit support runs only x64.
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Фиксация времени"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\timejournal"

; The version in the frame, not in the pages' headings, where it would not fit. The pages put the
; name inside Russian sentences ("Программа установит ... в указанную папку"), where it cannot
; take the case the sentence wants: there it is in guillemets, as the name's display form.
Name "${PRODUCT}" "«${PRODUCT}»"
Caption "Установка «${PRODUCT}» ${VERSION}"
UninstallCaption "Удаление «${PRODUCT}» ${VERSION}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\timejournal"
; Over an older version: where that one went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; Asked with the plain name otherwise, in a sentence that inflects it too.
!define MUI_ABORTWARNING_TEXT "Вы действительно хотите отменить установку «${PRODUCT}»?"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить «${PRODUCT}»"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

; Started where its Start-menu entry starts it every day, in the user's Documents, but by the
; program's own path: Wine starts an entry by the path it keeps in the ANSI code page, which
; cannot spell every profile folder's name, so through the entry it started nothing for them.
Function StartProgram
    SetOutPath "$DOCUMENTS"
    ClearErrors
    Exec '"$INSTDIR\timejournal.exe"'
    ${If} ${Errors}
        ; Installed all the same; a silent install that was to start it says so by its status.
        SetErrorLevel 2
        MessageBox MB_OK|MB_ICONEXCLAMATION "Не удалось запустить «$INSTDIR\timejournal.exe». Запустите «${PRODUCT}» из меню «Пуск»." /SD IDOK
    ${EndIf}
FunctionEnd

; Silent installs have no last page; /START does what its box does.
Function .onInstSuccess
    ${IfNot} ${Silent}
        Return
    ${EndIf}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/START" $1
    ${IfNot} ${Errors}
        Call StartProgram
    ${EndIf}
FunctionEnd

; The all-users installation of earlier versions goes through its own uninstaller, which needs
; an administrator: Windows asks for one. Its uninstaller leaves journals alone too. Declined,
; failed, or leaving a program that still runs, this installation goes on and says what is left.
Function RemoveAllUsersInstallation
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
    ${OrIfNot} ${FileExists} "$0\uninstall.exe"
        Return
    ${EndIf}
    DetailPrint "Удаляется прежняя установка для всех пользователей: $0"
    ClearErrors
    ExecShellWait "runas" "$0\uninstall.exe" "/S"
    ${IfNot} ${Errors}
        ; The uninstaller hands over to a copy of itself and returns at once: wait for its entry
        ; to go, its last step.
        StrCpy $1 0
        ${DoWhile} $1 < 600
            ClearErrors
            ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
            ${If} ${Errors}
                ; A program still running keeps its file.
                ${IfNot} ${FileExists} "$0\timejournal.exe"
                    Return
                ${EndIf}
                ${Break}
            ${EndIf}
            Sleep 100
            IntOp $1 $1 + 1
        ${Loop}
    ${EndIf}
    DetailPrint "Прежняя установка для всех пользователей осталась в «$0»."
    MessageBox MB_OK|MB_ICONINFORMATION "Прежняя версия, установленная для всех пользователей в «$0», удалена не полностью. Закройте её, если она запущена, и удалите в списке установленных программ Windows или из этой папки." /SD IDOK
FunctionEnd

Section
    Call RemoveAllUsersInstallation

    SetOutPath "$INSTDIR"
    File "${STAGE}/timejournal.exe"
    File "${STAGE}/README.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The Start-menu entry starts the program in this user's Documents, not in the program's
    ; folder: that is where research.txt belongs.
    SetOutPath "$DOCUMENTS"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\timejournal.exe" "" "$INSTDIR\timejournal.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\timejournal.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "${SHORTCUT}"
    Delete "$INSTDIR\timejournal.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Not /r: a journal someone kept here stays, and so does the folder holding it.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
