; The Ferrowind installer for 64-bit Windows. packaging/windows/pack.cmake
; builds it from the unpacked Windows archive:
;   makensis -DVERSION=1.0.0 -DSTAGE=<archive folder> -DFILES=<component macros>
;            -DGUIDE=<guide file> -DOUTFILE=<installer> installer.nsi
; FILES holds, for each component NAME of packaging/windows/components.cmake,
; Install_NAME and Remove_NAME, and ForEachComponent, which names them all.
;
; What the uninstaller needs lives in the one uninstall key: a mark
; "Component.NAME" for each component installed, the VST 2.4 folders, and
; "CreatedFolder0".. (count "CreatedFolders"), the folders the installer made,
; parents first.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ferrowind"

Name "Ferrowind"
Caption "Ferrowind ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Ferrowind"
; An earlier version's folder, unless /D= names another.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "mossbridge Ferrowind ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "Ferrowind"
VIAddVersionKey CompanyName "mossbridge"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "Ferrowind ${VERSION} Setup"
VIAddVersionKey LegalCopyright "MIT licence"

Var Vst2Dir
Var Vst2Dir32
Var CreatedCount

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS

!define VST2_PAGE_TEXT "VST 2.4 has no standard folder: each host scans the folders in its plug-in \
settings. By default REAPER, Bitwig Studio and FL Studio scan, among others, Common Files\VST2 and \
VSTPlugins in Program Files; Cubase and Nuendo Steinberg\VSTPlugins in Program Files and the shared \
folder set in the registry; Ableton Live only the folder set in its Plug-Ins preferences."
!define MUI_PAGE_HEADER_TEXT "VST 2.4 folder, 64-bit"
!define MUI_PAGE_HEADER_SUBTEXT "Choose where 64-bit hosts will find Ferrowind64.dll."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${VST2_PAGE_TEXT}"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Folder of Ferrowind64.dll"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnlessVst2
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "VST 2.4 folder, 32-bit"
!define MUI_PAGE_HEADER_SUBTEXT "Choose where 32-bit hosts will find Ferrowind32.dll."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${VST2_PAGE_TEXT} For 32-bit hosts the same folders lie under \
Program Files (x86)."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Folder of Ferrowind32.dll"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir32
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnlessVst2_32
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Guide and uninstaller"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder of the user's guide, the licence and the uninstaller."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The plug-ins go where their hosts look for them; this folder \
holds the user's guide, the licence and the uninstaller."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\${GUIDE}"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the user's guide"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Makes the folder $0 with any parents it lacks, noting each folder it makes
; in the uninstall key, parents first, so that the uninstaller can remove
; them (newest first) once they are empty.
Function MakeFolder
  Push $1
  Push $2
  Push $3
  StrCpy $1 $0
  StrCpy $3 0
  ${DoUntil} ${FileExists} "$1\*.*"
    Push $1
    IntOp $3 $3 + 1
    ${GetParent} $1 $2
    ${If} $2 == ""
      ${ExitDo}
    ${EndIf}
    StrCpy $1 $2
  ${Loop}
  ${While} $3 > 0
    Pop $2
    WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder$CreatedCount" $2
    IntOp $CreatedCount $CreatedCount + 1
    IntOp $3 $3 - 1
  ${EndWhile}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedFolders" $CreatedCount
  CreateDirectory $0
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; A folder from the command line without a trailing backslash (but "C:\").
!macro TrimFolder VAR
  ${DoWhile} ${VAR} != ""
    StrCpy $9 ${VAR} "" -1
    StrLen $8 ${VAR}
    ${If} $9 != "\"
    ${OrIf} $8 <= 3
      ${ExitDo}
    ${EndIf}
    StrCpy ${VAR} ${VAR} -1
  ${Loop}
!macroend

; Removes an earlier installation with its own uninstaller, then what that
; could not remove while it ran: itself, its folder and the folders made for it.
Function ReplaceEarlier
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == ""
    Return
  ${EndIf}
  ReadRegStr $R5 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  DetailPrint "Removing Ferrowind $R5 from $R0"
  ClearErrors
  ReadRegDWORD $R1 HKLM "${UNINSTALL_KEY}" "CreatedFolders"
  ${If} ${Errors}
    StrCpy $R1 0
  ${EndIf}
  StrCpy $R2 0
  ${While} $R2 < $R1
    ReadRegStr $R3 HKLM "${UNINSTALL_KEY}" "CreatedFolder$R2"
    Push $R3
    IntOp $R2 $R2 + 1
  ${EndWhile}
  ${If} ${FileExists} "$R0\Uninstall.exe"
    ExecWait '"$R0\Uninstall.exe" /S _?=$R0'
  ${EndIf}
  Delete "$R0\Uninstall.exe"
  RMDir "$R0"
  ${While} $R1 > 0
    Pop $R3
    RMDir $R3
    IntOp $R1 $R1 - 1
  ${EndWhile}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
FunctionEnd

!macro ComponentSection FLAGS TITLE NAME
  Section ${FLAGS} "${TITLE}" Sec_${NAME}
    ; The mark and the folder go into the key before any file is placed, so
    ; that the uninstaller of an installation cut short knows them.
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Component.${NAME}" 1
    !if "${NAME}" == "vst2"
      WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst2Folder" "$Vst2Dir"
    !else if "${NAME}" == "vst2_32"
      WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst2Folder32" "$Vst2Dir32"
    !endif
    !insertmacro Install_${NAME}
  SectionEnd
!macroend

Section "-Replace an earlier installation"
  Call ReplaceEarlier
SectionEnd

SectionGroup /e "64-bit plug-ins" SecGroup64
  !insertmacro ComponentSection "" "VST 3" vst3
  !insertmacro ComponentSection "" "CLAP" clap
  !insertmacro ComponentSection "" "VST 2.4" vst2
SectionGroupEnd
SectionGroup "32-bit plug-ins, for 32-bit hosts" SecGroup32
  !insertmacro ComponentSection /o "VST 3 (32-bit)" vst3_32
  !insertmacro ComponentSection /o "CLAP (32-bit)" clap_32
  !insertmacro ComponentSection /o "VST 2.4 (32-bit)" vst2_32
SectionGroupEnd
!ifdef HAVE_PRESETS
  !insertmacro ComponentSection "" "Factory presets" presets
!endif

!macro AddComponentSize NAME
  ${If} ${SectionIsSelected} ${Sec_${NAME}}
    SectionGetSize ${Sec_${NAME}} $2
    IntOp $1 $1 + $2
  ${EndIf}
!macroend

Section "-Guide, licence and uninstaller" SecDocs
  !insertmacro Install_docs
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ferrowind"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "mossbridge"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes, as Apps and Features shows them.
  SectionGetSize ${SecDocs} $1
  !insertmacro ForEachComponent AddComponentSize
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

; What follows names the sections, so it comes after them.

!macro UnselectComponent NAME
  !insertmacro UnselectSection ${Sec_${NAME}}
!macroend

; Selects NAME when $2 names it, and notes it in $3.
!macro SelectNamedComponent NAME
  ${If} $2 == "${NAME}"
    !insertmacro SelectSection ${Sec_${NAME}}
    StrCpy $3 1
  ${EndIf}
!macroend

; Takes an earlier installation's choice of NAME.
!macro SelectEarlierComponent NAME
  ReadRegDWORD $2 HKLM "${UNINSTALL_KEY}" "Component.${NAME}"
  ${If} $2 = 1
    !insertmacro SelectSection ${Sec_${NAME}}
  ${Else}
    !insertmacro UnselectSection ${Sec_${NAME}}
  ${EndIf}
!macroend

; Selects exactly the components of the comma-separated list $1; quits with
; exit code 2 on a name it does not know.
Function SelectComponentList
  !insertmacro ForEachComponent UnselectComponent
  StrCpy $4 0
  StrCpy $2 ""
  ${Do}
    StrCpy $5 $1 1 $4
    IntOp $4 $4 + 1
    ${If} $5 == ","
    ${OrIf} $5 == ""
      StrCpy $3 0
      !insertmacro ForEachComponent SelectNamedComponent
      ${If} $3 = 0
      ${AndIf} $2 != ""
        SetErrorLevel 2
        ${IfNot} ${Silent}
          MessageBox MB_ICONSTOP "/COMPONENTS names $\"$2$\", which is none of ${COMPONENT_NAMES}."
        ${EndIf}
        Quit
      ${EndIf}
      StrCpy $2 ""
      ${If} $5 == ""
        ${ExitDo}
      ${EndIf}
    ${Else}
      StrCpy $2 "$2$5"
    ${EndIf}
  ${Loop}
FunctionEnd

; The value of the option NAME (like "/VST2DIR=") in the word $6, taken
; into $8 with the error flag clear, or the error flag set.
!macro OptionValue NAME
  StrLen $9 "${NAME}"
  StrCpy $8 $6 $9
  ${If} $8 == "${NAME}"
    StrCpy $8 $6 "" $9
    ClearErrors
  ${Else}
    SetErrors
  ${EndIf}
!macroend

; Takes one word of the command line, $6.
Function ReadOption
  !insertmacro OptionValue "/VST2DIR="
  ${IfNot} ${Errors}
    StrCpy $Vst2Dir $8
  ${EndIf}
  !insertmacro OptionValue "/VST2DIR32="
  ${IfNot} ${Errors}
    StrCpy $Vst2Dir32 $8
  ${EndIf}
  !insertmacro OptionValue "/COMPONENTS="
  ${IfNot} ${Errors}
    StrCpy $1 $8
    Call SelectComponentList
  ${EndIf}
FunctionEnd

; Reads /VST2DIR=, /VST2DIR32= and /COMPONENTS= from the command line, split
; into words at spaces outside double quotes, the quotes dropped: so both
; "/VST2DIR=C:\My VST" and /VST2DIR="C:\My VST" work.
Function ReadOptions
  ${GetParameters} $R0
  StrCpy $R1 0
  StrCpy $R2 0
  StrCpy $6 ""
  ${Do}
    StrCpy $R3 $R0 1 $R1
    IntOp $R1 $R1 + 1
    ${If} $R3 == ""
      ${If} $6 != ""
        Call ReadOption
      ${EndIf}
      ${ExitDo}
    ${ElseIf} $R3 == '"'
      IntOp $R2 1 - $R2
    ${ElseIf} $R3 == " "
    ${AndIf} $R2 = 0
      ${If} $6 != ""
        Call ReadOption
      ${EndIf}
      StrCpy $6 ""
    ${Else}
      StrCpy $6 "$6$R3"
    ${EndIf}
  ${Loop}
FunctionEnd

Function .onInit
  SetShellVarContext all
  StrCpy $CreatedCount 0
  ; The VST 2.4 folders: an earlier installation's, else the shared folder
  ; hosts read from the registry, else Common Files\VST2.
  ReadRegStr $Vst2Dir HKLM "${UNINSTALL_KEY}" "Vst2Folder"
  ${If} $Vst2Dir == ""
    ReadRegStr $Vst2Dir HKLM "Software\VST" "VSTPluginsPath"
  ${EndIf}
  ${If} $Vst2Dir == ""
    StrCpy $Vst2Dir "$COMMONFILES64\VST2"
  ${EndIf}
  ReadRegStr $Vst2Dir32 HKLM "${UNINSTALL_KEY}" "Vst2Folder32"
  ${If} $Vst2Dir32 == ""
    SetRegView 32
    ReadRegStr $Vst2Dir32 HKLM "Software\VST" "VSTPluginsPath"
    SetRegView 64
  ${EndIf}
  ${If} $Vst2Dir32 == ""
    StrCpy $Vst2Dir32 "$COMMONFILES32\VST2"
  ${EndIf}
  ; An earlier installation's components.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    !insertmacro ForEachComponent SelectEarlierComponent
  ${EndIf}

  Call ReadOptions
  !insertmacro TrimFolder $Vst2Dir
  !insertmacro TrimFolder $Vst2Dir32
FunctionEnd

Function SkipUnlessVst2
  ${IfNot} ${SectionIsSelected} ${Sec_vst2}
    Abort
  ${EndIf}
FunctionEnd

Function SkipUnlessVst2_32
  ${IfNot} ${SectionIsSelected} ${Sec_vst2_32}
    Abort
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecGroup64} "The plug-ins for 64-bit hosts."
  !insertmacro MUI_DESCRIPTION_TEXT ${Sec_vst3} "The VST 3 bundle, into Common Files\VST3."
  !insertmacro MUI_DESCRIPTION_TEXT ${Sec_clap} "The CLAP plug-in, into Common Files\CLAP."
  !insertmacro MUI_DESCRIPTION_TEXT ${Sec_vst2} "Ferrowind64.dll, into the VST 2.4 folder you pick next."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecGroup32} "The plug-ins for 32-bit hosts, into Program Files (x86)."
  !insertmacro MUI_DESCRIPTION_TEXT ${Sec_vst3_32} "The 32-bit VST 3 bundle, into Common Files\VST3 under Program Files (x86)."
  !insertmacro MUI_DESCRIPTION_TEXT ${Sec_clap_32} "The 32-bit CLAP plug-in, into Common Files\CLAP under Program Files (x86)."
  !insertmacro MUI_DESCRIPTION_TEXT ${Sec_vst2_32} "Ferrowind32.dll, into the 32-bit VST 2.4 folder you pick next."
!ifdef HAVE_PRESETS
  !insertmacro MUI_DESCRIPTION_TEXT ${Sec_presets} "The factory presets, where each format's hosts look for them."
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetShellVarContext all
  ReadRegStr $Vst2Dir HKLM "${UNINSTALL_KEY}" "Vst2Folder"
  ReadRegStr $Vst2Dir32 HKLM "${UNINSTALL_KEY}" "Vst2Folder32"
FunctionEnd

!macro RemoveComponent NAME
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Component.${NAME}"
  ${If} $0 = 1
    !insertmacro Remove_${NAME}
  ${EndIf}
!macroend

Section Uninstall
  !insertmacro ForEachComponent RemoveComponent
  !insertmacro Remove_docs
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ClearErrors
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "CreatedFolders"
  ${If} ${Errors}
    StrCpy $1 0
  ${EndIf}
  ${While} $1 > 0
    IntOp $1 $1 - 1
    ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "CreatedFolder$1"
    RMDir $2
  ${EndWhile}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
