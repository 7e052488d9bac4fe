; The installer as released up to 0.1.0.13, kept to test the upgrade from it: for all users,
; into Program Files, with an all-users Start-menu entry and an uninstall entry under HKLM.
; installer_test.sh builds it with the same definitions as resources/installer.nsi.
Target amd64-unicode
SetCompressor /SOLID lzma

Name "Фиксация времени ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\timejournal"
RequestExecutionLevel admin
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\timejournal"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetRegView 64
    SetOutPath "$INSTDIR"
    File "${STAGE}/timejournal.exe"
    File "${STAGE}/README.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; research.txt goes to the folder the program starts in: the user's documents, not Program
    ; Files, which ordinary users cannot write.
    SetShellVarContext current
    SetOutPath "$DOCUMENTS"
    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\Фиксация времени.lnk" "$INSTDIR\timejournal.exe" "" "$INSTDIR\timejournal.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Фиксация времени"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\timejournal.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    Delete "$SMPROGRAMS\Фиксация времени.lnk"
    Delete "$INSTDIR\timejournal.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Not /r: a journal someone kept here stays, and so does the folder holding it.
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
