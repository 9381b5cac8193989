; The per-user Windows installer of Korvel Vazaro Dazav, made by scripts/build-windows:
;   makensis -DVERSION=1.2.3 -DSTAGE=<deployed folder> -DOUTFILE=<installer> korvel.nsi
; It needs no administrator: the programs go to %LOCALAPPDATA%\Programs\Korvel, the shortcuts,
; the file type and the uninstall entry to the current user's part of the registry. Uninstalling
; removes exactly the files installed (the list STAGE\..\installed-files.nsh written with the
; folder) and leaves the user's data (%LOCALAPPDATA%\Tavrin, %APPDATA%\KyvraPdfHelper) alone.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Korvel Vazaro Dazav"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvel"
!define PROGID "Korvel.Project"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korvel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Korvel"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\Korvel"
    CreateShortcut "$SMPROGRAMS\Korvel\Βιβλίο μαθημάτων.lnk" "$INSTDIR\korvel.exe"
    CreateShortcut "$SMPROGRAMS\Korvel\Βοηθός πιστοποίησης Basic.lnk" "$INSTDIR\kyvra-basic.exe"
    CreateShortcut "$SMPROGRAMS\Korvel\Βοηθός πιστοποίησης Pro.lnk" "$INSTDIR\kyvra-pro.exe"
    ; The user guide opens in the default browser, as F1 opens it from the programs.
    CreateShortcut "$SMPROGRAMS\Korvel\Οδηγός χρήσης.lnk" "$INSTDIR\data\guide\index.html"
    CreateShortcut "$SMPROGRAMS\Korvel\Απεγκατάσταση.lnk" "$INSTDIR\uninstall.exe"

    ; Project files. Explorer picks a program by the last extension only (".json"), so the lesson
    ; book is offered in "Open with" for JSON files rather than taking them all over; ".dee.json" is
    ; registered as well for the programs that look at the whole name.
    WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Έργο ΔΕΕ"
    WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\korvel.exe,0"
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\korvel.exe" "%1"'
    WriteRegStr HKCU "Software\Classes\.dee.json" "" "${PROGID}"
    WriteRegStr HKCU "Software\Classes\.json\OpenWithProgids" "${PROGID}" ""

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvel.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; Only what was installed: a folder the user pointed the installer at may hold other files.
    !include "${STAGE}\..\installed-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\Korvel\Βιβλίο μαθημάτων.lnk"
    Delete "$SMPROGRAMS\Korvel\Βοηθός πιστοποίησης Basic.lnk"
    Delete "$SMPROGRAMS\Korvel\Βοηθός πιστοποίησης Pro.lnk"
    Delete "$SMPROGRAMS\Korvel\Οδηγός χρήσης.lnk"
    Delete "$SMPROGRAMS\Korvel\Απεγκατάσταση.lnk"
    RMDir "$SMPROGRAMS\Korvel"

    DeleteRegKey HKCU "Software\Classes\${PROGID}"
    ReadRegStr $0 HKCU "Software\Classes\.dee.json" ""
    StrCmp $0 "${PROGID}" 0 +2
    DeleteRegKey HKCU "Software\Classes\.dee.json"
    DeleteRegValue HKCU "Software\Classes\.json\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKCU "Software\Classes\.json\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "Software\Classes\.json"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
