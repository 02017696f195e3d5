#!/usr/bin/env bash
# Formatter speed: generates a 100,000-line program (structs, enums,
# functions with bindings, loops, calls, comments, long lines that break)
# and its double, and reports the lines per second of `zyl fmt --stdout`
# beside `zyl parse` of the same files, with the time and peak memory of
# each. Then `zyl fmt --check` of a file whose formatted text differs from
# it in ten lines spread over its 100,000: time and peak memory.
# Aims: fmt at least half the parse rate; twice the input at most twice the
# time and memory; the check under a second, memory linear in the input.
# Usage: bench/fmt.sh [ZYL_EXE] [LINES]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
LINES="${2:-100000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$ROOT/bench/measure.sh"

# gen N OUT: at least N lines, 24 lines a block.
gen() {
  python3 - "$1" >"$2" <<'PY'
import sys
n = -(-int(sys.argv[1]) // 24)
out = []
for i in range(n):
    out.append(f"""# block {i}
struct Item{i}
    name str
    weight float
    count int

enum Kind{i}
    Small(size int)
    Large(size int, extra float)

fn total{i}(items List[Item{i}], scale float) float
    mut sum := 0.0  # running
    for it in items
        sum += it.weight*it.count.to_float() * scale
    mask := 0xFF_FF + 0b1010 + (1_000_000 & 255)
    xs := [1, 2, 3, 4, 5,]
    m := {{"a": 1, "b": 2}}
    mut k := 0
    while k < xs.len() and not done(k)
        k += 1
    report(format_the_report_line(items, scale, "total of the block {i}"), describe(sum, mask, k, xs))
    return sum + xs[1 ..].len().to_float()

LIMIT{i} := {i}
""")
sys.stdout.write("".join(out))
PY
}

gen "$LINES" "$tmp/one.zyl"
gen $((LINES * 2)) "$tmp/two.zyl"
lines1=$(wc -l <"$tmp/one.zyl")
lines2=$(wc -l <"$tmp/two.zyl")

best() {  # best NAME CMD...: the best of three runs into secs and peak_kb
  local b_secs="" b_kb=""
  for _ in 1 2 3; do
    measure "$@"
    if [ -z "$b_secs" ] || awk -v a="$secs" -v b="$b_secs" 'BEGIN{exit !(a<b)}'; then b_secs=$secs; fi
    if [ -z "$b_kb" ] || [ "$peak_kb" -lt "$b_kb" ]; then b_kb=$peak_kb; fi
  done
  secs=$b_secs peak_kb=$b_kb
}

rate() { awk -v l="$1" -v s="$2" 'BEGIN{ if (s < 0.001) s = 0.001; printf "%d", l / s }'; }

"$EXE" fmt --stdout "$tmp/one.zyl" >/dev/null 2>"$tmp/warm.err" || { cat "$tmp/warm.err" >&2; exit 1; }
best fmt1 "$EXE" fmt --stdout "$tmp/one.zyl"; f1s=$secs f1k=$peak_kb
best fmt2 "$EXE" fmt --stdout "$tmp/two.zyl"; f2s=$secs f2k=$peak_kb
best parse1 "$EXE" parse "$tmp/one.zyl"; p1s=$secs p1k=$peak_kb
best parse2 "$EXE" parse "$tmp/two.zyl"; p2s=$secs p2k=$peak_kb
echo "(wall times, best of three; the machine's load shows in them)"
echo "fmt --stdout: $lines1 lines in ${f1s} s = $(rate "$lines1" "$f1s") lines/s, peak ${f1k} KB"
echo "fmt --stdout: $lines2 lines in ${f2s} s = $(rate "$lines2" "$f2s") lines/s, peak ${f2k} KB"
echo "parse:        $lines1 lines in ${p1s} s = $(rate "$lines1" "$p1s") lines/s, peak ${p1k} KB"
echo "parse:        $lines2 lines in ${p2s} s = $(rate "$lines2" "$p2s") lines/s, peak ${p2k} KB"
awk -v f="$f1s" -v p="$p1s" -v f2="$f2s" -v k1="$f1k" -v k2="$f2k" 'BEGIN{
  if (f < 0.001) f = 0.001; if (p < 0.001) p = 0.001;
  printf "fmt rate / parse rate: %.2f (aim: at least 0.5)\n", p / f;
  printf "double input: %.2fx the time, %.2fx the memory (aim: at most 2)\n", f2 / f, k2 / k1 }'

# The check: the formatted text with ten lines put out of layout.
"$EXE" fmt --stdout "$tmp/one.zyl" >"$tmp/canon.zyl"
clines=$(wc -l <"$tmp/canon.zyl")
# The first `k += 1` of each tenth of the file gets two spaces too many.
awk -v n="$clines" 'BEGIN { step = int(n / 10) }
  { t = int((NR - 1) / step)
    if (t < 10 && !(t in done) && $0 ~ /^        k \+= 1$/) { sub(/k \+= 1/, "k  +=  1"); done[t] = 1 }
    print }' "$tmp/canon.zyl" >"$tmp/check.zyl"
changed=$(diff "$tmp/canon.zyl" "$tmp/check.zyl" | grep -c '^<' || true)
status=0
/usr/bin/time -f "%e %M" -o "$tmp/check.time" "$EXE" fmt --check "$tmp/check.zyl" >"$tmp/check.out" 2>"$tmp/check.err" || status=$?
read -r csecs ckb < <(tail -n 1 "$tmp/check.time")
hunks=$(grep -c '^@@' "$tmp/check.out" || true)
echo "fmt --check: $clines lines, $changed out of layout: ${csecs} s, peak ${ckb} KB, $hunks hunk(s), status $status (aim: under 1 s)"
