#!/usr/bin/env bash
# std.regex compiled in a loop, as programs ported from Python (re.compile
# or re.search per line; the re module caches patterns) and Go
# (regexp.MustCompile per request) do: `match` compiles a pattern with
# groups and tests one subject per round, `lines` compiles a word-boundary
# pattern and an alternation for every line and counts their matches. Go
# and Python twins print the same bytes; rounds interleave zyl, Go and
# Python and each figure is the best of ROUNDS (3), with zyl's ratios.
# Usage: bench/regex_compile.sh [ZYL_EXE] [N] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-100000}"
ROUNDS="${3:-3}"
LINES="${4:-200000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

"$EXE" build "$ROOT/bench/regex/compile.zyl" -o "$tmp/compile"
"$EXE" build "$ROOT/bench/regex/once.zyl" -o "$tmp/once"
cp "$ROOT/bench/regex/compile.go" "$ROOT/bench/regex/once.go" "$tmp/"
(cd "$tmp" && go build -o compile_go compile.go && go build -o once_go once.go)
python3 "$ROOT/bench/regex/once_gen.py" "$tmp/lines.txt" "$LINES"

. "$ROOT/bench/measure.sh"

# less A B: the smaller of two wall times, A when B is empty.
less() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }

echo "regex compiled in every round, $N rounds (once: compiled once, $LINES lines): best of $ROUNDS in seconds, and zyl's ratios"
printf '  %-6s %7s %7s %7s   %-7s %-7s\n' mode zyl go python zyl/Go zyl/Py
for mode in match lines once; do
  if [ "$mode" = once ]; then
    zyl=("$tmp/once" "$tmp/lines.txt") go=("$tmp/once_go" "$tmp/lines.txt")
    py=(python3 "$ROOT/bench/regex/once.py" "$tmp/lines.txt")
  else
    zyl=("$tmp/compile" "$mode" "$N") go=("$tmp/compile_go" "$mode" "$N")
    py=(python3 "$ROOT/bench/regex/compile.py" "$mode" "$N")
  fi
  zs="" gs="" ps=""
  for _ in $(seq "$ROUNDS"); do
    measure zyl "${zyl[@]}"
    zs="$(less "$secs" "$zs")"
    measure go "${go[@]}"
    gs="$(less "$secs" "$gs")"
    measure py "${py[@]}"
    ps="$(less "$secs" "$ps")"
    cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "regex $mode: zyl and Go print different results"; exit 1; }
    cmp -s "$tmp/zyl.out" "$tmp/py.out" || { echo "regex $mode: zyl and Python print different results"; exit 1; }
  done
  awk -v m="$mode" -v zs="$zs" -v gs="$gs" -v ps="$ps" 'BEGIN {
    printf "  %-6s %7.2f %7.2f %7.2f   %5.2fx  %5.2fx\n", m, zs, gs, ps, (gs > 0 ? zs / gs : 0), (ps > 0 ? zs / ps : 0) }'
done
