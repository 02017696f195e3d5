#!/usr/bin/env bash
# The C-twin benchmark programs of bench/opt/ built for x86_64-windows and
# run under wine beside their x86_64-linux builds, in one run, best of
# ROUNDS each, interleaved, by processor time. Wine runs the same x86-64 code natively, so the
# ratio measures the Windows rows of the runtime and the start-up under wine
# (aim: within 1.1x). Then the build time of each target on the same
# program, AArch64 Windows and macOS included (aim: within 1.1x). Both builds keep loops on the main thread
# (ZYL_PARALLEL=0), as Windows builds do, and the time wine takes to start
# and end an empty program is printed first.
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
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
# wine 8.0 has no bcryptprimitives.dll: a stand-in for ProcessPrng.
cat >"$tmp/prng.c" <<'C'
#include <windows.h>
BOOLEAN WINAPI SystemFunction036(PVOID, ULONG);
__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T n) { return SystemFunction036(data, (ULONG)n); }
C
x86_64-w64-mingw32-gcc -shared -O2 -o "$tmp/bcryptprimitives.dll" "$tmp/prng.c" -ladvapi32
wineboot -i >/dev/null 2>&1 || true
# A wine server kept alive between the runs, so that no run pays for its
# start and end (ended by the trap).
wineserver -p 60 </dev/null >/dev/null 2>&1 &

now() { date +%s.%N; }
# cpu DIR CMD...: the processor time (user and system, children included)
# of one run, in seconds; on a shared machine it varies far less than the
# wall time. Under wine it leaves out the wine server's own share.
cpu() {
  local d="$1" t
  shift
  t=$( { TIMEFORMAT='%3U %3S'; time (cd "$d" && "$@" >/dev/null 2>&1 </dev/null); } 2>&1 | tail -1)
  echo "$t" | awk '{print $1 + $2}'
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
build_time() {
  local target="$1" src="$2" out="$3"
  local t0 t1
  t0=$(now)
  ZYL_PARALLEL=0 "$ZYL" build --no-cache --target "$target" "$src" -o "$out" >/dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

"$ZYL" pe-sample hex | xxd -r -p >"$tmp/empty.exe"
e=""
for _ in $(seq "$ROUNDS"); do e=$(min "$e" "$(cpu "$tmp" wine "$tmp/empty.exe")"); done
printf 'wine start-up and exit of an empty program: %.3f s\n' "$e"
printf '%-12s %10s %10s %7s   %10s %10s %7s\n' program linux_cpu wine_cpu ratio build_lin build_win ratio
for n in "${names[@]}"; do
  src="$ROOT/bench/opt/$n.zyl"
  [ -f "$src" ] || { echo "win.sh: no $src" >&2; continue; }
  bl=$(build_time x86_64-linux "$src" "$tmp/$n")
  bw=$(build_time x86_64-windows "$src" "$tmp/$n.exe")
  lin="" win=""
  # Interleaved, best of ROUNDS each.
  for _ in $(seq "$ROUNDS"); do
    lin=$(min "$lin" "$(cpu "$tmp" "$tmp/$n")")
    win=$(min "$win" "$(cpu "$tmp" wine "$tmp/$n.exe")")
  done
  printf '%-12s %10.3f %10.3f %7.2f   %10.3f %10.3f %7.2f\n' "$n" "$lin" "$win" "$(echo "$win / $lin" | bc -l)" \
    "$bl" "$bw" "$(echo "$bw / $bl" | bc -l)"
done
# The AArch64 targets can't run here; only their build times count.
printf '\n%-12s %10s %10s %7s %10s %7s\n' program build_lin build_wa64 ratio build_mac ratio
for n in "${names[@]}"; do
  src="$ROOT/bench/opt/$n.zyl"
  [ -f "$src" ] || continue
  bl=$(build_time x86_64-linux "$src" "$tmp/$n")
  ba=$(build_time aarch64-windows "$src" "$tmp/$n.a64.exe")
  bm=$(build_time aarch64-macos "$src" "$tmp/$n.mac")
  printf '%-12s %10.3f %10.3f %7.2f %10.3f %7.2f\n' "$n" "$bl" "$ba" "$(echo "$ba / $bl" | bc -l)" \
    "$bm" "$(echo "$bm / $bl" | bc -l)"
done
