; Hostlens's setup program, for people: a per-machine install into Program Files with the licence,
; folder and progress pages, an all-users Start-menu shortcut, the Apps & features entry, and an
; uninstaller that takes away everything the install put there. Silent with /S (and /D=FOLDER,
; last and unquoted), both ways. A newer Hostlens already installed is never replaced by an older
; one: the setup then ends with exit code 1638, as Windows Installer's own "another version of
; this product is already installed".
;
; Built by scripts/windows-package.sh with makensis, which defines:
;   VERSION  the program's version (1.0.0)     ARCH     i686 or x86_64
;   STAGE    the folder of hostlens.exe, README.txt and LICENSE.txt, their times clamped
;   ICON     the program's icon                OUTFILE  the setup program to write
;   SIGN     (when signing) a command that signs the file named after it, in place
; The setup program itself is a 32-bit one for both builds; for the 64-bit build it installs into
; the 64-bit Program Files and writes its entry in the 64-bit registry view, and refuses 32-bit
; Windows.

Unicode true
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include x64.nsh

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Hostlens"
!define PUBLISHER "The Hostlens developers"
!define REFUSED 1638

!if "${ARCH}" == "x86_64"
  !define DISPLAY_NAME "Hostlens (64-bit)"
  !define DEFAULT_DIR "$PROGRAMFILES64\Hostlens"
!else
  !define DISPLAY_NAME "Hostlens"
  !define DEFAULT_DIR "$PROGRAMFILES\Hostlens"
!endif
InstallDir "${DEFAULT_DIR}"

Name "${DISPLAY_NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${DISPLAY_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${DISPLAY_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${DISPLAY_NAME} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 ${PUBLISHER}, MIT licence"

!ifdef SIGN
  ; The uninstaller is signed before it goes into the setup program, the setup program once it
  ; is written.
  !uninstfinalize '${SIGN} "%1"' = 0
  !finalize '${SIGN} "%1"' = 0
!endif

LicenseData "${STAGE}\LICENSE.txt"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The machine's view of the program's keys and folders: all users, and for the 64-bit build
; the 64-bit registry.
!macro UseMachineViews
  SetShellVarContext all
  !if "${ARCH}" == "x86_64"
    SetRegView 64
  !endif
!macroend

Function .onInit
  !if "${ARCH}" == "x86_64"
    ${IfNot} ${RunningX64}
      MessageBox MB_ICONSTOP|MB_OK "${DISPLAY_NAME} needs a 64-bit Windows. Use the 32-bit setup program instead." /SD IDOK
      SetErrorLevel ${REFUSED}
      Abort
    ${EndIf}
  !endif
  !insertmacro UseMachineViews
  ReadRegStr $0 HKLM "${KEY}" DisplayVersion
  ${If} $0 != ""
    ${VersionCompare} "$0" "${VERSION}" $1
    ${If} $1 == 1 ; the installed one is newer
      MessageBox MB_ICONSTOP|MB_OK "Hostlens $0 is installed, which is newer than this version (${VERSION}). Remove it first to install this one." /SD IDOK
      SetErrorLevel ${REFUSED}
      Abort
    ${EndIf}
    ; An update goes where the installed version is, unless /D named another folder.
    ReadRegStr $2 HKLM "${KEY}" InstallLocation
    ${If} $2 != ""
    ${AndIf} $INSTDIR == "${DEFAULT_DIR}"
      StrCpy $INSTDIR $2
    ${EndIf}
  ${EndIf}
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${STAGE}\hostlens.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${DISPLAY_NAME}.lnk" "$INSTDIR\hostlens.exe" "" "$INSTDIR\hostlens.exe" 0

  WriteRegStr HKLM "${KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\hostlens.exe,0"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2 ; kilobytes, as the entry counts them
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  !insertmacro UseMachineViews
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\hostlens.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR" ; only when empty: whatever the user put there stays
  Delete "$SMPROGRAMS\${DISPLAY_NAME}.lnk"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
