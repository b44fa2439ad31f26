#!/usr/bin/env bash
# Checks of the built Windows program that wine cannot show, by inspection of the binary:
#   tests/unit/windows_program_check.sh build/windows
# - every imported library is one of Windows' known DLLs, which the loader takes from the system folder
#   only (anything else is loaded at run time from there, after the start-up hardening);
# - no imported function is one that a known DLL forwards to a library outside the known DLLs;
# - the shell is called through ShellExecuteExW (which can wait for DDE and delegate handlers);
# - the Host's own code never ends the process through ExitProcess;
# - the release program carries no debug data or symbol table.
set -euo pipefail
build="${1:?usage: tests/unit/windows_program_check.sh BUILD_FOLDER}"
program="$build/Brantelo.exe"
platform_lib="$build/libbrantelo_platform.a"
objdump=x86_64-w64-mingw32-objdump
nm=x86_64-w64-mingw32-nm

known_dlls=(advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32
  msctf msvcrt normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32
  wldap32 wow64 wow64win ws2_32)
# Functions of known DLLs that only forward to a library outside them.
forwarded_out=(
  "advapi32.dll SystemFunction036"  # RtlGenRandom, in cryptbase.dll
)

failures=0
fail() { echo "windows program check: $*"; failures=$((failures + 1)); }

imports=$("$objdump" -p "$program" | awk '
  /^The Import Tables/ { on = 1 }
  /^The Export Tables|^PE File Base Relocations|^The Function Table/ { on = 0 }
  on && /DLL Name:/ { dll = tolower($3) }
  on && dll && /^\t[0-9a-f]+\t +[0-9]+  / { print dll, $3 }')
[ -n "$imports" ] || fail "no import table read from $program"

while read -r dll; do
  [[ " ${known_dlls[*]} " == *" ${dll%.dll} "* ]] || fail "imports $dll, which is not a known DLL"
done < <(cut -d' ' -f1 <<<"$imports" | sort -u)
for entry in "${forwarded_out[@]}"; do
  grep -qx "$entry" <<<"$imports" && fail "imports ${entry#* } of ${entry%% *}, which forwards outside the known DLLs"
done
grep -q " ShellExecuteW$" <<<"$imports" && fail "calls ShellExecuteW instead of ShellExecuteExW"
grep -q " ShellExecuteExW$" <<<"$imports" || fail "does not call ShellExecuteExW"

if "$nm" -A "$platform_lib" 2>/dev/null | grep "process_win" | grep -q "ExitProcess"; then
  fail "the platform layer ends the process through ExitProcess"
fi

if "$objdump" -h "$program" | grep -q " \.debug_"; then fail "carries debug sections"; fi
if "$objdump" -p "$program" | grep -Eq "PointerToSymbolTable[[:space:]]+0*[1-9a-f]"; then
  fail "carries a symbol table"
fi

if ((failures)); then exit 1; fi
echo "windows program check: $(wc -l <<<"$imports") imports from $(cut -d' ' -f1 <<<"$imports" | sort -u | wc -l) known DLLs; all checks passed"
