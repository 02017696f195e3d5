#!/usr/bin/env bash
# Makes a wine prefix at DIR/prefix for running Windows x86-64 builds and
# leaves a wine server running for it (end it with `wineserver -k` under the
# same WINEPREFIX). wine 8.0 has no bcryptprimitives.dll: a stand-in
# exporting ProcessPrng, built with mingw, goes into its system folder.
# Usage: tests/wine_prefix.sh DIR
#        tests/wine_prefix.sh --end DIR   ends its server and removes the
#        server's folder below TMPDIR, which outlives DIR otherwise.
set -eu
if [ "${1:-}" = --end ]; then
  export WINEPREFIX="${2:?}/prefix"
  wineserver -k </dev/null >/dev/null 2>&1 || true
  # Debian's wine keeps the server's socket in a folder below TMPDIR (as it
  # was when the prefix was made) that the prefix names.
  name="$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)"
  case "$name" in "" | . | .. | */*) ;; *) rm -rf "${TMPDIR:-/tmp}/$name" ;; esac
  exit 0
fi
dir="${1:?}"
mkdir -p "$dir"
command -v wine >/dev/null || { echo "wine is not installed (packages wine, wine64)"; exit 2; }
command -v x86_64-w64-mingw32-gcc >/dev/null || { echo "needs gcc-mingw-w64-x86-64"; exit 2; }
export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
cat >"$dir/prng.c" <<'C'
#include <windows.h>
BOOLEAN WINAPI SystemFunction036(PVOID, ULONG);
__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T n) { return SystemFunction036(data, (ULONG)n); }
C
x86_64-w64-mingw32-gcc -shared -O2 -o "$dir/bcryptprimitives.dll" "$dir/prng.c" -ladvapi32
# The boot's own server is let go before the lasting one starts: one started
# while it winds down finds it still there and exits, leaving none.
# The boot links the prefix's user folders (Desktop, Documents) to HOME: a
# home in DIR, so that a run never touches the user's own files. The menu
# builder, which wrote menus and file types below HOME, is off for every run.
mkdir -p "$dir/home"
HOME="$dir/home" wineboot -i </dev/null >/dev/null 2>&1 || true
# No debugger for a fault: wine's own late fault as a loaded process ends
# would otherwise start winedbg, which can sit until the run's time-out.
wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
cp "$dir/bcryptprimitives.dll" "$WINEPREFIX/drive_c/windows/system32/"
wineserver -p </dev/null >/dev/null 2>&1
