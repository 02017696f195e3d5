#!/usr/bin/env bash
# The build of a program the cache has not seen, two ways side by side:
# fresh (an empty cache: the runtime is parsed and stored too) and warm (the
# cache holds the parsed runtime; the program's text is new each round, so
# its own entry misses). Side A is the compiler as it is; side B the same
# compiler with ZYL_OPT_OFF=$OFF (default dropfns), or the compiler ZYL_OLD
# names. Rounds of A and B take turns, so both meet the same load; each
# figure is the best of ROUNDS, with B/A beside it.
# Usage: bench/build_fresh.sh [ZYL_EXE] [ROUNDS] [PROGRAM.zyl...]
# (default programs: hello, bench/users/csvsql, calc and vm).
set -eu
if [ -z "${EPOCHREALTIME:-}" ]; then echo "build_fresh.sh needs bash 5 (EPOCHREALTIME)" >&2; exit 2; fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
shift $(( $# > 2 ? 2 : $# ))
OFF="${OFF:-dropfns}"
OLD="${ZYL_OLD:-}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/src"
printf 'fn main()\n    print("hello")\n' >"$tmp/src/hello.zyl"
progs=("$@")
[ ${#progs[@]} -gt 0 ] || progs=("$tmp/src/hello.zyl" "$ROOT/bench/users/csvsql.zyl" "$ROOT/bench/users/calc.zyl" "$ROOT/bench/users/vm.zyl")

# side NAME: runs the rest of the line as side A or B.
export EXE OLD OFF
side() {
  local s="$1"; shift
  if [ "$s" = A ]; then "$EXE" "$@"
  elif [ -n "$OLD" ]; then "$OLD" "$@"
  else ZYL_OPT_OFF="$OFF${ZYL_OPT_OFF:+,$ZYL_OPT_OFF}" "$EXE" "$@"; fi
}
export -f side
# us SIDE CACHE SOURCE: the microseconds of one build, wall and CPU (user +
# system, which a busy machine inflates less).
us() {
  local t0 t1 cpu
  t0=${EPOCHREALTIME/[.,]/}
  cpu=$(ZYL_CACHE_DIR="$2" /usr/bin/time -f '%U %S' -o /dev/stdout bash -c 'side "$@" >/dev/null 2>&1' _ "$1" build "$3" -o "$tmp/out") ||
    { echo "build of $3 failed" >&2; exit 1; }
  t1=${EPOCHREALTIME/[.,]/}
  echo "$((10#$t1 - 10#$t0)) $(awk -v c="$cpu" 'BEGIN { split(c, p, " "); printf "%d", (p[1] + p[2]) * 1000000 }')"
}
ms() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "A: $EXE; B: ${OLD:-A with ZYL_OPT_OFF=$OFF}; best of $ROUNDS, ms of wall time (CPU time)"
printf '%-10s %15s %15s %9s %15s %15s %9s\n' program freshA freshB B/A warmA warmB B/A
# keep VAR WALL CPU: VAR (a pair "wall cpu") keeps the least of each.
keep() {
  local -n v="$1"
  if [ -z "$v" ]; then v="$2 $3"; return; fi
  local w=${v% *} c=${v#* }
  [ "$2" -lt "$w" ] && w=$2
  [ "$3" -lt "$c" ] && c=$3
  v="$w $c"
}
show() { local w=${1% *} c=${1#* }; printf '%s (%s)' "$(ms $w)" "$(ms $c)"; }
# B/A of the wall times, then of the CPU times.
cell() { printf '%s/%s' "$(ratio ${2% *} ${1% *})" "$(ratio ${2#* } ${1#* })"; }
for p in "${progs[@]}"; do
  name="$(basename "$p" .zyl)"
  # A program of one file (std modules only): its copy is built, each warm
  # round's text the original's (kept aside: hello's own file is the copy).
  src="$tmp/src/$name.zyl"
  orig="$tmp/orig.zyl"
  cp "$p" "$orig"
  [ "$p" -ef "$src" ] || cp "$p" "$src"
  for s in A B; do
    mkdir -p "$tmp/warm$s"
    ZYL_CACHE_DIR="$tmp/warm$s" side $s build "$src" -o "$tmp/out" >/dev/null 2>&1
  done
  fa="" fb="" wa="" wb=""
  for ((k = 0; k < ROUNDS; k++)); do
    for s in A B; do
      rm -rf "$tmp/fresh"
      keep "f${s,}" $(us $s "$tmp/fresh" "$src")
      { cat "$orig"; printf '\n# round %s %s %s\n' "$k" "$s" "$RANDOM"; } >"$src"
      keep "w${s,}" $(us $s "$tmp/warm$s" "$src")
    done
  done
  printf '%-10s %15s %15s %9s %15s %15s %9s\n' "$name" "$(show "$fa")" "$(show "$fb")" "$(cell "$fa" "$fb")" \
    "$(show "$wa")" "$(show "$wb")" "$(cell "$wa" "$wb")"
done
