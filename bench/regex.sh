#!/usr/bin/env bash
# std.regex: `regex.find_all` of a pattern with alternation and classes over
# a generated ASCII text of 100 MB, against `grep -E -o ... | wc -l` over the
# same file (both must count the same matches), and the pathological
# `(a*)*b` searched in 10^5 and 10^6 "a" characters. Each figure is the best
# of three runs.
# Aims: find_all within 1.5x of grep; `(a*)*b` linear (ten times the input,
# at most ten times the time) and under a second for 10^6.
# Then the library workloads over a generated text of TEXT_MB megabytes
# (words, e-mail addresses, dates): `find_all` of a word-boundary pattern
# and of an alternation, `captures` on every line, `replace` with groups;
# side by side with Go's regexp and C's <regex.h>, each printing the same
# bytes (best of three for zyl and Go, one run for C), as ratios of time
# and peak memory; then the fields of every line of an access log, and of
# one whose paths are partly outside ASCII.
# Usage: bench/regex.sh [ZYL_EXE] [MEGABYTES] [TEXT_MB]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-100}"
TEXT_MB="${3:-6}"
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
    text := "{a[3]}{"a".repeat(n)}"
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
    line="$("$tmp/patho" "$1" "$2" "$3" "$4")"
    [ "${line% *}" = "true" ] || { echo "regex: $2 found a match in $1 a's"; exit 1; }
    local t="${line#* }"
    if [ -z "$ms" ] || [ "$t" -lt "$ms" ]; then ms="$t"; fi
  done
  echo "$ms"
}
# `(a*)*b` runs on the automata, `^(a*)*b` on the automata for assertions;
# `(a*)*(?i)b` may take a character outside ASCII (`(?i)b` could), so after
# an `é` the automata give up at once and the Pike VM alone runs.
for c in '(a*)*b:' '^(a*)*b:' '(a*)*(?i)b:é'; do
  p="${c%%:*}" pre="${c#*:}"
  small="$(patho_ms 100000 "$p" 100 "$pre")"
  large="$(patho_ms 1000000 "$p" 10 "$pre")"
  echo "$p on ${pre}a..., no match (time per search):"
  awk -v t="$small" 'BEGIN { printf "  10^5 a\x27s: %.2f ms\n", t / 100 }'
  awk -v t="$large" 'BEGIN { printf "  10^6 a\x27s: %.2f ms\n", t / 10 }'
  awk -v a="$large" -v b="$small" 'BEGIN { printf "  ratio:    %.1fx the time for 10x the input\n", (b > 0 ? (a / 10) / (b / 100) : 0) }'
done

# ---- Library workloads against Go and C ----
python3 "$ROOT/bench/regex/gen.py" "$tmp/lines.txt" "$TEXT_MB"
"$EXE" build "$ROOT/bench/regex/work.zyl" -o "$tmp/work"
cp "$ROOT/bench/regex/work.go" "$tmp/work.go"
(cd "$tmp" && go build -o work_go work.go)
gcc -O2 -o "$tmp/work_c" "$ROOT/bench/regex/work.c"

echo "library workloads over $TEXT_MB MB: seconds, peak MB, and zyl's ratios (time, memory)"
printf '  %-9s %7s %7s %7s %7s %7s %7s   %-13s %-13s\n' workload zyl go c zyl_MB go_MB c_MB zyl/Go zyl/C
# One row: MODE over INPUT by the three programs, which must print the same.
row() {
  local mode="$1" input="$2"
  best3 zyl "$tmp/work" "$mode" "$input"
  zs="$best_s" zk="$best_kb"
  best3 go "$tmp/work_go" "$mode" "$input"
  gs="$best_s" gk="$best_kb"
  measure c env LC_ALL=C "$tmp/work_c" "$mode" "$input"
  cs="$secs" ck="$peak_kb"
  cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "regex $mode: zyl and Go print different results"; exit 1; }
  cmp -s "$tmp/zyl.out" "$tmp/c.out" || { echo "regex $mode: zyl and C print different results"; exit 1; }
  awk -v m="$mode" -v zs="$zs" -v gs="$gs" -v cs="$cs" -v zk="$zk" -v gk="$gk" -v ck="$ck" 'BEGIN {
    printf "  %-9s %7.2f %7.2f %7.2f %7.1f %7.1f %7.1f   %5.2fx %5.2fx %5.2fx %5.2fx\n", m, zs, gs, cs,
      zk / 1024, gk / 1024, ck / 1024, (gs > 0 ? zs / gs : 0), zk / gk, (cs > 0 ? zs / cs : 0), zk / ck }'
}

for mode in words alt captures replace; do
  row "$mode" "$tmp/lines.txt"
done

# The same three on an access log of LOG_LINES lines (bench/logs/gen.awk),
# each line's fields taken by one pattern of six groups.
awk -v lines="${LOG_LINES:-500000}" -f "$ROOT/bench/logs/gen.awk" >"$tmp/log.txt"
row logs "$tmp/log.txt"
# Every fourth item page's path outside ASCII, the fields by a pattern
# anchored at both ends.
sed '0~4s|/api/items/|/api/éléments/|' "$tmp/log.txt" >"$tmp/wide.txt"
row fields "$tmp/wide.txt"
