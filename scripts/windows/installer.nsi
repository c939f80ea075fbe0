; The per-user installer: no administrator, the program in %LOCALAPPDATA%\Programs\Pointrel (a folder
; the user can write, where the steps are kept beside the program), a Start-menu entry, an entry in
; Apps & features. The uninstaller keeps the steps unless the user asks to remove them too
; (silently: Uninstall.exe /S /REMOVESTEPS).
; makensis -DVERSION=1.0 -DSOURCE=dist/Pointrel -DICON=Pointrel.ico -DOUTFILE=setup.exe installer.nsi
Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user
Target amd64-unicode

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pointrel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The value the program writes when it starts with the system.
!define RUN_VALUE "Tessaryn"

Name "Pointrel"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Pointrel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
; A file that cannot be replaced fails the installation (a silent one with exit code 2) instead of
; being skipped, which left an old program beside new files.
AllowSkipFiles off
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Pointrel"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Pointrel"
VIAddVersionKey "LegalCopyright" "Pointrel"

LangString RemoveSteps 2052 "同时删除已保存的步骤（Empty_data.mdb）吗？"
LangString RemoveSteps 1033 "Also remove the saved steps (Empty_data.mdb)?"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetShellVarContext current
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Pointrel needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
FunctionEnd

Section "Pointrel"
    SetOutPath "$INSTDIR"
    ; An update while the program runs (it sits in the tray and starts at log-on): its files stay in
    ; use until it ends, which it is asked to do through its own exit path; then up to 10 s for it.
    ${If} ${FileExists} "$INSTDIR\Pointrel.exe"
        ExecWait '"$INSTDIR\Pointrel.exe" --quit'
        StrCpy $1 0
        ${Do}
            ClearErrors
            FileOpen $0 "$INSTDIR\Pointrel.exe" a
            ${IfNot} ${Errors}
                FileClose $0
                ${Break}
            ${EndIf}
            IntOp $1 $1 + 1
            ${IfThen} $1 >= 40 ${|} ${Break} ${|}
            Sleep 250
        ${Loop}
    ${EndIf}
    File /r /x Empty_data.mdb "${SOURCE}\*.*"
    ; A database already there holds the user's steps: never replaced.
    SetOverwrite off
    File "${SOURCE}\Empty_data.mdb"
    SetOverwrite on
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Pointrel.lnk" "$INSTDIR\Pointrel.exe" "" "$INSTDIR\Pointrel.exe" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Pointrel"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\Pointrel.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Uninstall"
    ; A running copy would keep its files: asked to end through its own exit path first.
    ExecWait '"$INSTDIR\Pointrel.exe" --quit'
    Delete "$SMPROGRAMS\Pointrel.lnk"
    ; The value belongs to whichever copy ticked 程序自启 last: another copy's (a portable one) stays.
    ReadRegStr $2 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $2 == '"$INSTDIR\Pointrel.exe"'
        DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESTEPS" $1
    ${IfNot} ${Errors}
        Delete "$INSTDIR\Empty_data.mdb"
    ${ElseIf} ${Silent}
        ; kept
    ${Else}
        MessageBox MB_YESNO|MB_DEFBUTTON2|MB_ICONQUESTION "$(RemoveSteps)" IDNO keep
        Delete "$INSTDIR\Empty_data.mdb"
        keep:
    ${EndIf}
    Delete "$INSTDIR\Uninstall.exe"
    Delete "$INSTDIR\Pointrel.exe"
    Delete "$INSTDIR\*.dll"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\sqldrivers"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\imageformats"
    RMDir /r "$INSTDIR\translations"
    Delete "$INSTDIR\qt.conf"
    ; Removed only when empty: the steps, when kept, stay in it.
    RMDir "$INSTDIR"
SectionEnd
