; The user's Path (value Path of HKCU\Environment): the program folder is added once, as its last
; entry, and taken out again by the uninstaller; every other entry is kept exactly as it was, and
; the value's type too (REG_EXPAND_SZ stays REG_EXPAND_SZ, REG_SZ stays REG_SZ; a new value is
; REG_EXPAND_SZ, as Windows makes it). NSIS strings hold ${NSIS_MAX_STRLEN} characters: a longer
; Path is left as it is, and the log says what to do by hand. Running programs hear of the change
; (WM_SETTINGCHANGE).
;
; Both use $INSTDIR; an entry is the program folder when it equals $INSTDIR, with or without a
; trailing backslash, in any case.

!include LogicLib.nsh
!include WinMessages.nsh

; The predefined HKEY_CURRENT_USER handle as the 64-bit API takes it (sign-extended).
!define QUILLET_HKCU_HANDLE -2147483647
!define QUILLET_RRF_RT_ANY_NOEXPAND 0x1000ffff

!macro QUILLET_USER_PATH_FUNCTIONS un
; Out: $R0 the Path text, $R1 its type (0: no value, 1: REG_SZ, 2: REG_EXPAND_SZ, else another),
; $R4 1 when it is too long for an NSIS string.
Function ${un}QuilletReadUserPath
  StrCpy $R0 ""
  StrCpy $R4 0
  ; The type and the size in bytes; no data.
  System::Call 'advapi32::RegGetValueW(p ${QUILLET_HKCU_HANDLE}, w "Environment", w "Path", \
                i ${QUILLET_RRF_RT_ANY_NOEXPAND}, *i .R1, p 0, *i .R5) i .R6'
  ${If} $R6 <> 0
    StrCpy $R1 0
    Return
  ${EndIf}
  IntOp $R5 $R5 / 2
  ${If} $R5 >= ${NSIS_MAX_STRLEN}
    StrCpy $R4 1
    Return
  ${EndIf}
  ReadRegStr $R0 HKCU "Environment" "Path"
FunctionEnd

; In: $R0 the Path text. Out: $R2 the text without the program folder's entries, $R3 how many
; there were.
Function ${un}QuilletPathWithoutProgramFolder
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R2 ""
  StrCpy $R3 0
  StrCpy $2 ""  ; the entry being read
  StrCpy $3 0   ; entries kept so far
  StrCpy $0 0
  ${Do}
    StrCpy $1 $R0 1 $0
    ${If} $1 == ";"
    ${OrIf} $1 == ""
      ${If} $2 == $INSTDIR
      ${OrIf} $2 == "$INSTDIR\"
        IntOp $R3 $R3 + 1
      ${ElseIf} $3 = 0
        StrCpy $R2 $2
        IntOp $3 $3 + 1
      ${Else}
        StrCpy $R2 "$R2;$2"
        IntOp $3 $3 + 1
      ${EndIf}
      StrCpy $2 ""
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
    ${Else}
      StrCpy $2 "$2$1"
    ${EndIf}
    IntOp $0 $0 + 1
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; In: $R0 the new Path text, $R1 the type the value had.
Function ${un}QuilletWriteUserPath
  ${If} $R0 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${ElseIf} $R1 = 1
    WriteRegStr HKCU "Environment" "Path" $R0
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $R0
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd
!macroend

!insertmacro QUILLET_USER_PATH_FUNCTIONS ""
!insertmacro QUILLET_USER_PATH_FUNCTIONS "un."

Function QuilletAddToUserPath
  Call QuilletReadUserPath
  ${If} $R4 = 1
    DetailPrint "Your Path is too long to change here: add $INSTDIR to it by hand."
    Return
  ${EndIf}
  ${If} $R1 > 2
    DetailPrint "Your Path is not a text value; it is left as it is."
    Return
  ${EndIf}
  Call QuilletPathWithoutProgramFolder
  ${If} $R3 > 0
    DetailPrint "$INSTDIR is on your Path already."
    Return
  ${EndIf}
  ; A Path that ends with a separator keeps ending with one: no empty entry comes before ours, and
  ; taking ours out gives the same text again.
  StrCpy $R5 $R0 1 -1
  ${If} $R0 == ""
    StrCpy $R0 $INSTDIR
  ${ElseIf} $R5 == ";"
    StrCpy $R0 "$R0$INSTDIR;"
  ${Else}
    StrCpy $R0 "$R0;$INSTDIR"
  ${EndIf}
  Call QuilletWriteUserPath
  DetailPrint "Added $INSTDIR to your Path."
FunctionEnd

Function un.QuilletRemoveFromUserPath
  Call un.QuilletReadUserPath
  ${If} $R4 = 1
    DetailPrint "Your Path is too long to change here: take $INSTDIR out of it by hand."
    Return
  ${EndIf}
  ${If} $R1 = 0
  ${OrIf} $R1 > 2
    Return
  ${EndIf}
  Call un.QuilletPathWithoutProgramFolder
  ${If} $R3 = 0
    Return
  ${EndIf}
  StrCpy $R0 $R2
  Call un.QuilletWriteUserPath
  DetailPrint "Took $INSTDIR out of your Path."
FunctionEnd
