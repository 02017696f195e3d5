#!/usr/bin/env bash
# std.regex: `regex.find_all` of a pattern with alternation and classes over
# a generated ASCII text of 100 MB, against `grep -E -o ... | wc -l` over the
# same file (both must count the same matches), and the pathological
# `(a*)*b` searched in 10^5 and 10^6 "a" characters. Each figure is the best
# of three runs.
# Aims: find_all within 1.5x of grep; `(a*)*b` linear (ten times the input,
# at most ten times the time) and under a second for 10^6.
# Usage: bench/regex.sh [ZYL_EXE] [MEGABYTES]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-100}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
PATTERN='[A-Z][a-z]+ing|[0-9]+-[0-9]+'

python3 - "$tmp/text.txt" "$MB" <<'PY'
import random, sys
random.seed(7)
words = ["the", "Running", "of", "data", "Singing", "and", "123-45", "regex", "Bringing", "x", "linear",
         "2024-05-01", "matching", "Thing", "time", "zyl", "42", "automaton", "Waiting", "state"]
size = int(sys.argv[2]) * 1000 * 1000
out, n = [], 0
while n < size:
    line = " ".join(random.choice(words) for _ in range(12)) + ".\n"
    out.append(line)
    n += len(line)
with open(sys.argv[1], "w") as f:
    f.write("".join(out)[:size])
PY

cat >"$tmp/find.zyl" <<'ZYL'
use std.regex

fn main()
    a := env.args()
    text := fs.read_text(a[0]) else ""
    r := regex.compile(a[1]) else return
    print(r.find_all(text).len())
ZYL

cat >"$tmp/patho.zyl" <<'ZYL'
use std.regex

fn main()
    a := env.args()
    n := a[0].to_int() else 0
    text := "a".repeat(n)
    r := regex.compile(a[1]) else return
    t0 := time.now_ms()
    mut missing := true
    for i in 0..(a[2].to_int() else 1)
        missing = missing and r.find(text) == none
    print("{missing} {time.now_ms() - t0}")
ZYL

"$EXE" build "$tmp/find.zyl" -o "$tmp/find"
"$EXE" build "$tmp/patho.zyl" -o "$tmp/patho"

. "$ROOT/bench/measure.sh"

# best NAME CMD...: the least wall time of three runs in $best.
best() {
  local name="$1"
  shift
  best=""
  for _ in 1 2 3; do
    measure "$name" "$@"
    if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$secs"; fi
  done
}

best zyl "$tmp/find" "$tmp/text.txt" "$PATTERN"
zs="$best" zcount="$(cat "$out")" zpeak="$peak_kb"
best grep bash -c "LC_ALL=C grep -E -o '$PATTERN' '$tmp/text.txt' | wc -l"
gs="$best" gcount="$(tr -d ' ' <"$out")"
[ "$zcount" = "$gcount" ] || { echo "regex: zyl counts $zcount matches, grep $gcount"; exit 1; }
echo "find_all of $PATTERN over $MB MB: $zcount matches"
echo "  zyl:      $zs s (peak $((zpeak / 1024)) MB)"
echo "  grep -E:  $gs s"
awk -v a="$zs" -v b="$gs" 'BEGIN { printf "  ratio:    %.2fx the time of grep\n", (b > 0 ? a / b : 0) }'

# REPS searches, as the program measures them, best of three.
patho_ms() {
  local ms=""
  for _ in 1 2 3; do
    local line
    line="$("$tmp/patho" "$1" "$2" "$3")"
    [ "${line% *}" = "true" ] || { echo "regex: $2 found a match in $1 a's"; exit 1; }
    local t="${line#* }"
    if [ -z "$ms" ] || [ "$t" -lt "$ms" ]; then ms="$t"; fi
  done
  echo "$ms"
}
# `(a*)*b` runs on the automata; `^(a*)*b` has an assertion, so the Pike VM
# alone runs it.
for p in '(a*)*b' '^(a*)*b'; do
  small="$(patho_ms 100000 "$p" 100)"
  large="$(patho_ms 1000000 "$p" 10)"
  echo "$p, no match (time per search):"
  awk -v t="$small" 'BEGIN { printf "  10^5 a\x27s: %.2f ms\n", t / 100 }'
  awk -v t="$large" 'BEGIN { printf "  10^6 a\x27s: %.2f ms\n", t / 10 }'
  awk -v a="$large" -v b="$small" 'BEGIN { printf "  ratio:    %.1fx the time for 10x the input\n", (b > 0 ? (a / 10) / (b / 100) : 0) }'
done
