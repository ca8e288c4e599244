; The Windows installer of quillet (makensis, from cmake/QuilletWindowsPackage.cmake). It installs
; for the current user without administrator rights into %LOCALAPPDATA%\Programs\quillet: the
; folder the build staged (the programs with their DLLs and Qt plug-ins), the icon and an
; uninstaller; a Start-menu entry for the window; the entry of Windows' "Apps" list; and, as a
; component on by default, the program folder on the user's Path for quillet-cli. The uninstaller
; takes all of that away again and keeps the user's own files in %LOCALAPPDATA%\quillet.
;
; Defined by the build (makensis -D):
;   VERSION       the project version, 2.13.0
;   FILE_VERSION  the same with four numbers, 2.13.0.0
;   PUBLISHER     who makes it
;   STAGING       the staged program folder
;   ICON          the program icon (.ico)
;   REMOVE_LIST   the generated include whose macro QUILLET_REMOVE_PROGRAM_FILES deletes every
;                 staged file and folder, and nothing else
;   OUTFILE       the installer to write
;   WITH_WINDOW   defined when the window program quillet.exe is in the folder

!macro QUILLET_REQUIRE name
  !ifndef ${name}
    !error "makensis -D${name}=... is missing"
  !endif
!macroend
!insertmacro QUILLET_REQUIRE VERSION
!insertmacro QUILLET_REQUIRE FILE_VERSION
!insertmacro QUILLET_REQUIRE PUBLISHER
!insertmacro QUILLET_REQUIRE STAGING
!insertmacro QUILLET_REQUIRE ICON
!insertmacro QUILLET_REQUIRE REMOVE_LIST
!insertmacro QUILLET_REQUIRE OUTFILE

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\quillet"
; The same name as kWindowsUninstallerName (src/base/install_layout.h): a program that finds it
; beside itself knows it is installed and writes its log to %LOCALAPPDATA%\quillet.
!define UNINSTALLER "uninstall.exe"

Name "Quillet"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\quillet"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "quillet ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Quillet"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Quillet ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!include MUI2.nsh
!include FileFunc.nsh
!include user_path.nsh
!include "${REMOVE_LIST}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef WITH_WINDOW
  !define MUI_FINISHPAGE_RUN "$INSTDIR\quillet.exe"
  !define MUI_FINISHPAGE_RUN_TEXT "Start Quillet"
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Quillet has been removed"
!define MUI_FINISHPAGE_TEXT "The programs, the Start-menu entry and the Path entry are gone.\
$\r$\n$\r$\nYour own files are kept as they were: the local settings file, the logs, the \
cool-down time and the rest of your state in %LOCALAPPDATA%\quillet. Delete that folder to \
remove them too.$\r$\n$\r$\nA serial you chose to remember stays in the Windows Credential \
Manager, as the generic credential $\"io.github.quillet.Quillet/serial$\", until you \
remove it there (or run \
$\"quillet-cli logout$\" before uninstalling)."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; While the window runs, its files can be neither replaced nor removed. It is found by the window
; its single instance keeps (class "quillet_class", title "MainWindow"): the owner is asked to close
; it; a silent run ends with exit code 2 and changes nothing.
!macro QUILLET_WAIT_FOR_THE_WINDOW_TO_CLOSE
  window_check:
    FindWindow $0 "quillet_class" "MainWindow"
    StrCmp $0 0 window_closed
    IfSilent 0 window_ask
      SetErrorLevel 2
      Quit
  window_ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Quillet is running. Close its window, then click Retry." /SD IDCANCEL IDRETRY window_check
    Quit
  window_closed:
!macroend

Function .onInit
  !insertmacro QUILLET_WAIT_FOR_THE_WINDOW_TO_CLOSE
FunctionEnd

Function un.onInit
  !insertmacro QUILLET_WAIT_FOR_THE_WINDOW_TO_CLOSE
FunctionEnd

Section "Quillet" SectionProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGING}/*"
  File "/oname=quillet.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
!ifdef WITH_WINDOW
  CreateShortcut "$SMPROGRAMS\Quillet.lnk" "$INSTDIR\quillet.exe" "" "$INSTDIR\quillet.ico" 0
!endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillet"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillet.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "quillet-cli on the Path" SectionPath
  Call QuilletAddToUserPath
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
!ifdef WITH_WINDOW
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} \
    "The window, quillet-cli and the libraries they need."
!else
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "quillet-cli and the libraries it needs."
!endif
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} \
    "Adds the program folder to your Path, so that quillet-cli runs from any command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  SetShellVarContext current
  !insertmacro QUILLET_REMOVE_PROGRAM_FILES
  Delete "$INSTDIR\quillet.ico"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quillet.lnk"
  Call un.QuilletRemoveFromUserPath
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "Kept: your own files in $LOCALAPPDATA\quillet."
SectionEnd
