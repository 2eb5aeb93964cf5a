#!/usr/bin/env bash
# What SETUP.EXE asks of the Windows it runs on: a PE32 program for i386 with
# the GUI subsystem, importing only DLLs every Windows has, none of the
# functions that came after Windows 7 SP1 (such a function is looked up with
# GetProcAddress where the program can do without it), and a manifest that
# runs it as the user who starts it.
#   scripts/setup-exe-needs.sh FILE
# Prints 'PE32 i386 GUI, asInvoker; imports N functions from: DLLS' and exits
# 0, or names every want on standard error and exits 1. $OBJDUMP names the
# objdump to read FILE with (default i686-w64-mingw32-objdump).
set -euo pipefail
file=${1:?the program to read}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

allowed_dlls='kernel32|user32|gdi32|advapi32|ole32|shell32|comctl32|msvcrt'
# Functions of the system DLLs that Windows 7 SP1 lacks, as far as a program
# like this one might reach for them.
newer_functions='GetDpiForWindow|GetDpiForSystem|GetDpiForMonitor|GetSystemMetricsForDpi|AdjustWindowRectExForDpi|SystemParametersInfoForDpi|EnableNonClientDpiScaling|SetProcessDpiAwareness|SetProcessDpiAwarenessContext|SetThreadDpiAwarenessContext|GetThreadDpiAwarenessContext|GetAwarenessFromDpiAwarenessContext|GetSystemTimePreciseAsFileTime|CreateFile2|CopyFile2|GetOverlappedResultEx|WaitOnAddress|WakeByAddressSingle|WakeByAddressAll|InitializeSynchronizationBarrier|EnterSynchronizationBarrier|SetDefaultDllDirectories|AddDllDirectory|RemoveDllDirectory|GetCurrentThreadStackLimits|SetThreadDescription|GetThreadDescription|GetProcessMitigationPolicy|SetProcessMitigationPolicy|VirtualAlloc2|MapViewOfFile3|CreateFileMappingFromApp|GetCurrentPackageId|GetPackageFamilyName|EnableMouseInPointer|GetPointerType|RegisterPointerInputTarget|SHGetKnownFolderPath2|PathCchCombine|PathCchAppend'

headers=$("$objdump" -p "$file")
# "DLL FUNCTION" for every import, the DLL's name in lower case.
imports=$(awk '/DLL Name:/ {dll = tolower($3); next}
               dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print dll, $3}
               /^$/ {dll = ""}' <<<"$headers")
dlls=$(awk '{print $1}' <<<"$imports" | sort -u)

wants=0
if ! grep -q 'file format pei-i386' <<<"$headers" || ! grep -qE '^Magic[[:space:]]+010b' <<<"$headers"; then
  echo "$file is no PE32 program for i386" >&2
  wants=1
fi
if ! grep -qE '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers"; then
  echo "$file is not a GUI program: a console would open beside its window" >&2
  wants=1
fi
unexpected=$(grep -vE "^($allowed_dlls)\.dll$" <<<"$dlls" || true)
if [ -n "$unexpected" ]; then
  echo "$file imports DLLs a bare Windows lacks: $(echo $unexpected)" >&2
  wants=1
fi
newer=$(awk '{print $2}' <<<"$imports" | grep -xE "$newer_functions" || true)
if [ -n "$newer" ]; then
  echo "$file imports functions newer than Windows 7 SP1: $(echo $newer)" >&2
  wants=1
fi
if ! grep -q 'level="asInvoker"' "$file"; then
  echo "$file carries no asInvoker manifest: Windows would ask for an administrator" >&2
  wants=1
fi
[ "$wants" -eq 0 ] || exit 1
echo "PE32 i386 GUI, asInvoker; imports $(wc -l <<<"$imports") functions from: $(echo $dlls)"
