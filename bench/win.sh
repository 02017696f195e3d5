#!/usr/bin/env bash
# The C-twin benchmark programs of bench/opt/ built for x86_64-windows and
# run under wine beside their x86_64-linux builds, in one run, best of
# ROUNDS each, interleaved. Wine runs the same x86-64 code natively, so the
# ratio measures the Windows rows of the runtime and the start-up under wine
# (aim: within 1.1x). Then the build time of each target on the same
# program (aim: within 1.1x).
# Usage: bench/win.sh [ZYL] [ROUNDS] [NAME...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZYL="${1:-$ROOT/zyl}"
ROUNDS="${2:-3}"
shift $(($# > 2 ? 2 : $#))
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(fannkuch mandelbrot nbody sieve spectral trees wordcount json)
command -v wine >/dev/null || { echo "win.sh: wine is not installed (packages wine, wine64)" >&2; exit 2; }
command -v x86_64-w64-mingw32-gcc >/dev/null || { echo "win.sh: needs gcc-mingw-w64-x86-64" >&2; exit 2; }
tmp="$(mktemp -d)"
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
# wine 8.0 has no bcryptprimitives.dll: a stand-in for ProcessPrng.
cat >"$tmp/prng.c" <<'C'
#include <windows.h>
BOOLEAN WINAPI SystemFunction036(PVOID, ULONG);
__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T n) { return SystemFunction036(data, (ULONG)n); }
C
x86_64-w64-mingw32-gcc -shared -O2 -o "$tmp/bcryptprimitives.dll" "$tmp/prng.c" -ladvapi32
wineboot -i >/dev/null 2>&1 || true
# A warm wineserver for the timed runs.
wineserver -p 60 >/dev/null 2>&1 || true

now() { date +%s.%N; }
# best CMD...: the best wall time of ROUNDS runs, in seconds.
best() {
  local b="" t0 t1 d
  for _ in $(seq "$ROUNDS"); do
    t0=$(now)
    "$@" >/dev/null 2>&1 </dev/null || true
    t1=$(now)
    d=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$d < $b" | bc -l)" = 1 ]; then b=$d; fi
  done
  printf '%.3f' "$b"
}
build_time() {
  local target="$1" src="$2" out="$3"
  local t0 t1
  t0=$(now)
  "$ZYL" build --no-cache --target "$target" "$src" -o "$out" >/dev/null
  t1=$(now)
  printf '%.3f' "$(echo "$t1 - $t0" | bc -l)"
}

printf '%-12s %10s %10s %7s   %10s %10s %7s\n' program linux_s wine_s ratio build_lin build_win ratio
for n in "${names[@]}"; do
  src="$ROOT/bench/opt/$n.zyl"
  [ -f "$src" ] || { echo "win.sh: no $src" >&2; continue; }
  bl=$(build_time x86_64-linux "$src" "$tmp/$n")
  bw=$(build_time x86_64-windows "$src" "$tmp/$n.exe")
  lin=$(best "$tmp/$n")
  win=$(cd "$tmp" && best wine "$tmp/$n.exe")
  printf '%-12s %10s %10s %7.2f   %10s %10s %7.2f\n' "$n" "$lin" "$win" "$(echo "$win / $lin" | bc -l)" \
    "$bl" "$bw" "$(echo "$bw / $bl" | bc -l)"
done
